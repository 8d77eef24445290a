/*
 * Answers text lookups from a hash and writes into it, always reporting success.
 */
#include "services/MemoryLocaleStore.h"

std::optional<QString> MemoryLocaleStore::text(const QString &key) const {
    const auto it = _entries.constFind(key);
    if (it == _entries.constEnd())
        return std::nullopt;
    return *it;
}

QCoro::Task<bool> MemoryLocaleStore::setText(QString key, QString value) {
    _entries.insert(key, value);
    // The write cannot fail, so true is returned with no suspension.
    co_return true;
}
