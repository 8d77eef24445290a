#pragma once

#include "bridge/KvMap.h"

#include <QString>

// The configuration asset "assets/configs/config.toml", read once at start-up for the REST
// base URL.
class AppConfig {
public:
    // Parses the asset; fails with "Error loading TOML file: " followed by the cause.
    static void load();
    static void loadTomlConfig(const QString &path);
    // Network.APIURL of the asset; empty until loaded.
    static QString apiUrl();

private:
    static KvMap _tomlConfig;
};
