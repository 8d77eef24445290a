#include "AppWiring.h"
#include "HiveUtils.h"
#include "LaunchBeforeCommand.h"
#include "MinerBridge.h"
#include "StateMyApp.h"

#include <QApplication>
#include <QDebug>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>

Q_IMPORT_QML_PLUGIN(HalvoPlugin)

int main(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("halvo_network %s\n", HALVO_VERSION);
            return 0;
        }
    }

    QApplication app(argc, argv);
    StateMyApp::configureApplication(app);
    AppWiring::install();

    try {
        LaunchBeforeCommand::setUp();
    } catch (const std::exception &error) {
        qDebug().noquote() << "setUp : " << error.what();
    }

    StateMyApp root;
    // Back in the foreground, the node information is refreshed at once.
    QObject::connect(&root, &StateMyApp::applicationResumed, [] {
        if (MinerBridge *miner = AppWiring::minerBridge())
            miner->activate();
    });
    root.start();
    const int code = app.exec();
    // The history store waits on the thread pool when it closes: close it while the
    // application, and so the pool, still exists.
    HiveUtils::close();
    return code;
}
