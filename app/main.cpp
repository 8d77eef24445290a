#include "bridge/MinerBridge.h"
#include "core/ServiceRegistry.h"
#include "startup/AppStart.h"
#include "startup/AppWiring.h"
#include "startup/ExitPath.h"
#include "startup/StateMyApp.h"
#include "startup/TestNodeDriver.h"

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
    // The tray's Exit, a quit from the desktop, SIGTERM/SIGINT and a lost display all end
    // the program here.
    ExitPath exitPath(app);

    int code = 0;
    {
        StateMyApp root;
        // Back in the foreground, the node information is refreshed at once.
        QObject::connect(&root, &StateMyApp::applicationResumed, [] {
            if (auto *miner = ServiceRegistry::find<MinerBridge>())
                miner->activate();
        });
        root.start();
        TestNodeDriver::armFromEnvironment(root);
        code = app.exec();
    }
    AppStart::finish();
    // The registered services go while the application still exists, not with the
    // registry's static storage at process end.
    ServiceRegistry::clear();
    return code;
}
