/*
 * Reads and writes the language choice through `PreferencesHelper`, answering nothing or false
 * while no preferences store is open.
 */
#include "services/PreferencesLocaleStore.h"

#include "store/PreferencesHelper.h"

#include <QDebug>

#include <exception>

std::optional<QString> PreferencesLocaleStore::text(const QString &key) const {
    if (PreferencesHelper::prefs() == nullptr)
        return std::nullopt;
    return PreferencesHelper::getString(key);
}

QCoro::Task<bool> PreferencesLocaleStore::setText(QString key, QString value) {
    if (PreferencesHelper::prefs() == nullptr)
        co_return false;
    try {
        // A failing write is printed and reported as false instead of being thrown to the caller.
        co_await PreferencesHelper::setString(key, value);
    } catch (const std::exception &error) {
        qDebug().noquote() << "language not stored:" << error.what();
        co_return false;
    }
    co_return true;
}
