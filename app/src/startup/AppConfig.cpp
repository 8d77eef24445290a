/*
 * Parses config.toml into a static map once and reads Network.APIURL from it.
 */
#include "startup/AppConfig.h"

#include "core/AssetPaths.h"

#include <stdexcept>

KvMap AppConfig::_tomlConfig;

void AppConfig::load() {
    loadTomlConfig(AssetPaths::asset(QStringLiteral("configs/config.toml")));
}

void AppConfig::loadTomlConfig(const QString &path) {
    try {
        // The map is replaced only when parsing succeeds; a failure keeps the previous one.
        _tomlConfig = KvMap::parseFile(path);
    } catch (const std::exception &error) {
        throw std::runtime_error(std::string("Error loading TOML file: ") + error.what());
    }
}

QString AppConfig::apiUrl() {
    const TomlSection *network = _tomlConfig.section("Network");
    const toml::node *url = network != nullptr ? network->find("APIURL") : nullptr;
    // A missing section or key, or a value that is not a string, gives an empty URL.
    if (url == nullptr || !url->is_string())
        return {};
    return QString::fromStdString(url->as_string()->get());
}
