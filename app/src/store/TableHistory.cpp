#include "store/TableHistory.h"

// Formats a record for logs; status prints as true or false, and the spare fields are left out.
QString TableHistory::toString() const {
    return QStringLiteral("TableHistory{hId: %1, time: %2, size: %3, oldPath: %4, newPath: %5, status: %6, "
                          "freeStatus: %7}")
        .arg(hId, time, size, oldPath, newPath, status ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(freeStatus);
}
