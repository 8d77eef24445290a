#pragma once

#include <QString>

// One storage-folder migration. Texts may be null (a null text is stored as null).
struct TableHistory {
    QString hId;         // creation time in milliseconds since 1970 (UTC), in decimal; the record's key
    QString time;        // local time "yyyy-MM-dd HH:mm:ss"
    QString size;        // size of the files left behind, such as "1.5GB" or "0KB"
    QString oldPath;     // folder the data was moved from
    QString newPath;     // folder the data was moved to
    bool status = false; // true for a completed migration
    int freeStatus = 1;  // data left in the old folder: 1 there, 2 deleting, 0 deleted, 3 deletion failed
    QString spare1;
    QString spare2;
    int spare3 = 0;

    QString toString() const;
    bool operator==(const TableHistory &other) const = default;
};
