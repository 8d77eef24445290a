#pragma once

#include "services/LocaleStore.h"

#include <QHash>

// A language store that keeps its entries in memory for the current run.
class MemoryLocaleStore : public LocaleStore {
public:
    std::optional<QString> text(const QString &key) const override;
    QCoro::Task<bool> setText(QString key, QString value) override;

private:
    QHash<QString, QString> _entries;
};
