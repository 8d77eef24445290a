#include "bridge/MinerBridge.h"
#include "core/ServiceRegistry.h"
#include "startup/AppStart.h"
#include "startup/AppWiring.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QDebug>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>

#include "startup/QmlPlugins.h"

int main(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("halvo_network %s\n", HALVO_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    AppStart::prepare(app);

    StateMyApp root;
    // Back in the foreground, the node information is refreshed at once.
    QObject::connect(&root, &StateMyApp::applicationResumed, [] {
        if (auto *miner = ServiceRegistry::find<MinerBridge>())
            miner->activate();
    });
    root.start();
    const int code = app.exec();
    AppStart::finish();
    return code;
}
