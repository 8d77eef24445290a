#pragma once

#include "store/TableHistory.h"

#include <QByteArray>

#include <optional>

// The binary form of a TableHistory record as stored in the box: the type byte 32 (custom type
// 0), then ten values without field numbers, each a tag byte and its payload:
// null 0; integer 1 + IEEE-754 double (8 bytes, little-endian); boolean 3 + one byte;
// text 4 + UTF-8 byte count (uint32, little-endian) + the bytes.
// Order: hId, time, size, status, oldPath, newPath, freeStatus, spare1, spare2, spare3; the
// spare values are written as null and read past.
class TableHistoryAdapter {
public:
    static constexpr int typeId = 0;

    static QByteArray write(const TableHistory &record);
    // The record, or nothing when the bytes are not a record of this type.
    static std::optional<TableHistory> read(const QByteArray &bytes);
};
