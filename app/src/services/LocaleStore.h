#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// Where the language choice is kept across runs: the two text entries "langCode" and
// "countryCode". The preferences store serves this in the application; `MemoryLocaleStore`
// keeps the entries for one run only.
class LocaleStore {
public:
    virtual ~LocaleStore() = default;

    // The stored text of `key`, or nothing when the entry is absent.
    virtual std::optional<QString> text(const QString &key) const = 0;
    // Stores `value` under `key`; true once the entry is written.
    virtual QCoro::Task<bool> setText(QString key, QString value) = 0;
};
