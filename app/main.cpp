#include "bridge/MinerBridge.h"
#include "core/AppInfo.h"
#include "core/ServiceRegistry.h"
#include "startup/AppStart.h"
#include "startup/AppWiring.h"
#include "startup/CommandLine.h"
#include "startup/ExitPath.h"
#include "startup/HeadlessRun.h"
#include "startup/InstanceCommands.h"
#include "startup/SingleInstance.h"
#include "startup/StateMyApp.h"
#include "startup/TestNodeDriver.h"

#include <QApplication>
#include <QDebug>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "startup/QmlPlugins.h"

int main(int argc, char *argv[]) {
    const CommandLine::Arguments arguments = CommandLine::parse(argc, argv);
    switch (arguments.mode) {
    case CommandLine::Arguments::Version:
        std::printf("halvo_network %s\n", qPrintable(AppInfo::version()));
        return 0;
    case CommandLine::Arguments::Help:
        std::printf("%s\n", qPrintable(CommandLine::usage()));
        return 0;
    case CommandLine::Arguments::Invalid:
        return CommandLine::usageError(arguments);
    case CommandLine::Arguments::Command: {
        QCoreApplication app(argc, argv);
        AppInfo::nameApplication();
        return CommandLine::run(arguments);
    }
    case CommandLine::Arguments::Headless:
        return HeadlessRun::exec(argc, argv);
    case CommandLine::Arguments::Window:
        break;
    }

    QApplication app(argc, argv);
    AppInfo::nameApplication();
    // One window per user and data folder: a second launch brings this one to the front.
    SingleInstance instance;
    if (const int handed = instance.claimForLaunch(); handed >= 0)
        return handed;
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
        // The command line and later launches reach this run through the instance's socket.
        InstanceCommands commands(QStringLiteral("windowed"));
        commands.setRaise([&root] { root.showWindow(); });
        commands.setWindowState([&root] { return root.windowState(); });
        QObject::connect(&root, &StateMyApp::startupFinishedChanged, &commands, &InstanceCommands::setReady);
        instance.setHandler([&commands](QLocalSocket *socket, nlohmann::ordered_json request) {
            commands.handle(socket, std::move(request));
        });
        root.start();
        if (root.window() == nullptr) {
            // Nothing to show and nothing to wait for: end rather than idle in the event loop
            // holding the instance.
            std::fputs("halvo_network: cannot start: the main window could not be created\n", stderr);
            code = 1;
        } else {
            TestNodeDriver::armFromEnvironment(root);
            code = app.exec();
        }
        instance.setHandler({});
    }
    AppStart::finish();
    // The registered services go while the application still exists, not with the
    // registry's static storage at process end.
    ServiceRegistry::clear();
    return code;
}
