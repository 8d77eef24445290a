/*
 * Encodes and decodes a TableHistory as a type byte followed by ten tagged values. write emits the
 * fields in a fixed order with the spares as nulls; read walks the bytes with a bounds-checked
 * Reader, requires exactly ten values and no trailing bytes, then converts each slot with asText,
 * asBool or asInt and rejects the whole record on any mismatch.
 */
#include "store/TableHistoryAdapter.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <variant>

namespace {

enum Tag : quint8 { kNull = 0, kInt = 1, kDouble = 2, kBool = 3, kText = 4 };

void writeText(QByteArray &out, const QString &text) {
    if (text.isNull()) {
        out += char(kNull);
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    out += char(kText);
    char length[4];
    // The length counts UTF-8 bytes, not characters: "é" gives 2.
    qToLittleEndian<quint32>(quint32(utf8.size()), length);
    out.append(length, 4);
    out += utf8;
}

void writeInt(QByteArray &out, int value) {
    out += char(kInt);
    char bytes[8];
    // Integers are stored as an 8-byte double under the integer tag; freeStatus 2 is written as
    // the double 2.0.
    qToLittleEndian<double>(double(value), bytes);
    out.append(bytes, 8);
}

void writeBool(QByteArray &out, bool value) {
    out += char(kBool);
    out += char(value ? 1 : 0);
}

using Value = std::variant<std::monostate, double, bool, QString>;

class Reader {
public:
    explicit Reader(const QByteArray &bytes)
        : _p(bytes.constData()), _end(bytes.constData() + bytes.size()) {}

    bool atEnd() const { return _p == _end; }
    bool byte(quint8 &out) {
        if (_p >= _end)
            return false;
        out = quint8(*_p++);
        return true;
    }
    bool value(Value &out) {
        quint8 tag = 0;
        if (!byte(tag))
            return false;
        switch (tag) {
        case kNull:
            out = std::monostate{};
            return true;
        case kInt:
        // Both numeric tags carry a double; kDouble is accepted on read although write never emits
        // it.
        case kDouble: {
            if (_end - _p < 8)
                return false;
            out = qFromLittleEndian<double>(_p);
            _p += 8;
            return true;
        }
        case kBool: {
            quint8 b = 0;
            if (!byte(b))
                return false;
            out = b != 0;
            return true;
        }
        case kText: {
            if (_end - _p < 4)
                return false;
            const quint32 length = qFromLittleEndian<quint32>(_p);
            _p += 4;
            // Compared in 64 bits so a huge declared length cannot wrap the check; a declared
            // length of 10 with 6 bytes left fails.
            if (quint64(_end - _p) < length)
                return false;
            out = QString::fromUtf8(_p, qsizetype(length));
            _p += length;
            return true;
        }
        default:
            return false;
        }
    }

private:
    const char *_p;
    const char *_end;
};

bool asText(const Value &v, QString &out) {
    if (std::holds_alternative<std::monostate>(v)) {
        out = QString();
        return true;
    }
    if (const QString *text = std::get_if<QString>(&v)) {
        out = *text;
        return true;
    }
    return false;
}

// Accepts only whole finite numbers within ±2e9, which fit in int: 3.0 gives 3, while 2.5 or NaN
// reject the record; null yields whenNull.
bool asInt(const Value &v, int &out, int whenNull) {
    if (std::holds_alternative<std::monostate>(v)) {
        out = whenNull;
        return true;
    }
    const double *number = std::get_if<double>(&v);
    if (number == nullptr || !std::isfinite(*number) || std::trunc(*number) != *number ||
        std::abs(*number) > 2e9)
        return false;
    out = int(*number);
    return true;
}

bool asBool(const Value &v, bool &out) {
    if (std::holds_alternative<std::monostate>(v)) {
        out = false;
        return true;
    }
    const bool *b = std::get_if<bool>(&v);
    if (b == nullptr)
        return false;
    out = *b;
    return true;
}

} // namespace

QByteArray TableHistoryAdapter::write(const TableHistory &record) {
    QByteArray out;
    // The type byte is typeId + 32, so 32 for typeId 0.
    out += char(typeId + 32);
    writeText(out, record.hId);
    writeText(out, record.time);
    writeText(out, record.size);
    writeBool(out, record.status);
    writeText(out, record.oldPath);
    writeText(out, record.newPath);
    writeInt(out, record.freeStatus);
    out += char(kNull); // spare1
    out += char(kNull); // spare2
    out += char(kNull); // spare3
    return out;
}

std::optional<TableHistory> TableHistoryAdapter::read(const QByteArray &bytes) {
    Reader reader(bytes);
    quint8 type = 0;
    if (!reader.byte(type) || type != typeId + 32)
        return std::nullopt;
    // The spare slots are read and bounds-checked like the rest, but their values are not kept.
    Value values[10];
    for (Value &value : values) {
        if (!reader.value(value))
            return std::nullopt;
    }
    // Trailing bytes mean a different layout, so they reject the record instead of being ignored.
    if (!reader.atEnd())
        return std::nullopt;
    TableHistory record;
    if (!asText(values[0], record.hId) || !asText(values[1], record.time) ||
        !asText(values[2], record.size) || !asBool(values[3], record.status) ||
        !asText(values[4], record.oldPath) || !asText(values[5], record.newPath) ||
        !asInt(values[6], record.freeStatus, 1))
        return std::nullopt;
    // The spares come back as empty texts and 0 whatever the bytes held.
    record.spare1 = QStringLiteral("");
    record.spare2 = QStringLiteral("");
    record.spare3 = 0;
    return record;
}
