#pragma once

// The client's QML modules are static plugins: a program that shows the client's views (the
// client, the tests, the snapshot tools) includes this header once, in one of its own sources.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(HalvoKitPlugin)
Q_IMPORT_QML_PLUGIN(HalvoBridgePlugin)
Q_IMPORT_QML_PLUGIN(HalvoServicesPlugin)
Q_IMPORT_QML_PLUGIN(HalvoHomePlugin)
Q_IMPORT_QML_PLUGIN(HalvoSettingPlugin)
Q_IMPORT_QML_PLUGIN(HalvoLogsPlugin)
Q_IMPORT_QML_PLUGIN(HalvoBindingPlugin)
Q_IMPORT_QML_PLUGIN(HalvoTestnetPlugin)
Q_IMPORT_QML_PLUGIN(HalvoShellPlugin)
Q_IMPORT_QML_PLUGIN(HalvoAppPlugin)
