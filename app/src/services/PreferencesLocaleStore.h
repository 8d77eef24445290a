#pragma once

#include "services/LocaleStore.h"

// Keeps the language choice in the preferences store, so it survives a restart.
class PreferencesLocaleStore : public LocaleStore {
public:
    std::optional<QString> text(const QString &key) const override;
    QCoro::Task<bool> setText(QString key, QString value) override;
};
