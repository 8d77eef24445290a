/*
 * Holds one process-wide PreferencesStore behind static calls: reads give nothing while no store
 * is open, writes throw instead, and close lets init open a store again.
 */
#include "store/PreferencesHelper.h"

#include <stdexcept>

std::unique_ptr<PreferencesStore> PreferencesHelper::_prefs;

void PreferencesHelper::init() {
    init(PreferencesStore::defaultPath());
}

// The store is loaded before it is installed, so a load that throws leaves _prefs null and init
// can be tried again, for example after setAside.
void PreferencesHelper::init(const QString &path) {
    if (_prefs)
        throw std::runtime_error("the preferences store is already open");
    auto store = std::make_unique<PreferencesStore>(path);
    store->load();
    _prefs = std::move(store);
}

void PreferencesHelper::close() {
    _prefs.reset();
}

PreferencesStore &PreferencesHelper::opened() {
    if (!_prefs)
        throw std::runtime_error("the preferences store is not open");
    return *_prefs;
}

std::optional<QString> PreferencesHelper::getString(const QString &key) {
    return _prefs ? _prefs->getString(key) : std::nullopt;
}

std::optional<bool> PreferencesHelper::getBool(const QString &key) {
    return _prefs ? _prefs->getBool(key) : std::nullopt;
}

QCoro::Task<> PreferencesHelper::setString(QString key, QString value) {
    co_await opened().setString(std::move(key), std::move(value));
}

QCoro::Task<> PreferencesHelper::setBool(QString key, bool value) {
    co_await opened().setBool(std::move(key), value);
}
