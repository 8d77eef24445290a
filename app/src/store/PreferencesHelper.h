#pragma once

#include "store/PreferencesStore.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// The client's preferences: texts and booleans such as "langCode", "userCode", "copyFileStatus",
// "autoLocatorDataKey" or "openT41", in one store opened once at start-up.
class PreferencesHelper {
public:
    // Opens the store; throws std::runtime_error when it is already open or its file is damaged.
    static void init();
    static void init(const QString &path);
    // The opened store (null before init), for pages that keep their own keys in it.
    static PreferencesStore *prefs() { return _prefs.get(); }

    static std::optional<QString> getString(const QString &key);
    static QCoro::Task<> setString(QString key, QString value);
    static std::optional<bool> getBool(const QString &key);
    static QCoro::Task<> setBool(QString key, bool value);

    // Closes the store so that init may open it again (tests and a store recreated at start-up).
    static void close();

private:
    static PreferencesStore &opened();
    static std::unique_ptr<PreferencesStore> _prefs;
};
