/*
 * Reads and writes the three desktop choices through the preferences helper, each with its own
 * default. A read returns that default when no store is open or the key holds no value. The writes
 * are coroutines that do nothing without a store and log a failed write instead of passing the
 * error on.
 */
#include "services/DesktopSettings.h"

#include "store/PreferencesHelper.h"

#include <QDebug>

#include <exception>

namespace DesktopSettings {

namespace {

bool readBool(const QString &key, bool fallback) {
    if (PreferencesHelper::prefs() == nullptr)
        return fallback;
    return PreferencesHelper::getBool(key).value_or(fallback);
}

QCoro::Task<> storeBool(QString key, bool value) {
    if (PreferencesHelper::prefs() == nullptr)
        co_return;
    try {
        co_await PreferencesHelper::setBool(key, value);
    } catch (const std::exception &error) {
        qDebug().noquote() << "preference not stored:" << key << error.what();
    }
}

} // namespace

bool resumeAtLaunch() {
    return readBool(resumeKey, true);
}

bool notificationsOn() {
    return readBool(notificationsKey, true);
}

// Off by default, unlike the other two choices.
bool memberLeftEarning() {
    return readBool(earningKey, false);
}

QCoro::Task<> setResumeAtLaunch(bool on) {
    co_await storeBool(resumeKey, on);
}

QCoro::Task<> setNotificationsOn(bool on) {
    co_await storeBool(notificationsKey, on);
}

QCoro::Task<> setMemberLeftEarning(bool on) {
    co_await storeBool(earningKey, on);
}

} // namespace DesktopSettings
