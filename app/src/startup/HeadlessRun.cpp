/*
 * Runs the node without a window: it claims the single-instance socket, checks the configuration,
 * serves socket commands through an InstanceCommands object, and starts the node from a detached
 * coroutine while the Qt event loop runs. The coroutine brings up the bridge, marks the commands
 * ready, then starts the node with the queued start. A failure in that coroutine or in the
 * configuration check is recorded in `failure`, which outranks the event loop's own exit code. The
 * socket handler captures the commands object by reference, so it is cleared before that object
 * leaves scope.
 */
#include "startup/HeadlessRun.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/KvMap.h"
#include "core/AppInfo.h"
#include "core/AssetPaths.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "pages/setting/storage/MigrationRecovery.h"
#include "services/LangTranslations.h"
#include "startup/AppStart.h"
#include "startup/AppWiring.h"
#include "startup/ExitPath.h"
#include "startup/InstanceCommands.h"
#include "startup/LaunchBeforeCommand.h"
#include "startup/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QPointer>

#include <cstdio>
#include <exception>

namespace {

// Each message gets a program-name prefix and is flushed at once, so the command line sees it even
// if the process ends right after.
void say(const QString &line) {
    std::fprintf(stderr, "halvo_network: %s\n", qPrintable(line));
    std::fflush(stderr);
}

// The start-up steps of the window's run (folders, version, logs, bridge, poller), then the
// node's start. A failing step ends the run with `*failure` set.
QCoro::Task<> bringUp(QPointer<InstanceCommands> commands, int *failure) {
    try {
        co_await BridgeMgr::init();
    } catch (const std::exception &error) {
        say(QStringLiteral("cannot start: %1; ending with status 1").arg(QString::fromUtf8(error.what())));
        *failure = 1;
        // Asking the exit path to end makes `app.exec()` return; `*failure` set above then becomes
        // the exit status.
        if (ExitPath *path = ExitPath::current())
            path->request();
        co_return;
    }
    // The commands object may already be destroyed if the run ended while the bridge was starting.
    if (!commands)
        co_return;
    detach(MigrationRecovery::clearStorage(), nullptr, QStringLiteral("clearStorage"));
    // Releases any "status", "start", "stop" or "bind" request already waiting in `waitReady`.
    commands->setReady();
    say(QStringLiteral("running headless (pid %1); starting the node")
            .arg(QCoreApplication::applicationPid()));
    // No socket is passed, so no {"waiting": …} line is written; the reply's message is printed
    // below instead.
    const InstanceCommands::Reply reply = co_await commands->startOrStop(true);
    // When the exit path began during the start, its outcome is not reported.
    if (ExitPath *path = ExitPath::current(); path != nullptr && path->requested())
        co_return;
    say(QString::fromStdString(reply.value("message", std::string())));
}

} // namespace

namespace HeadlessRun {

QString configurationProblem() {
    // Any exception from parsing or from the damage check becomes the returned reason; an empty
    // map counts as a problem too.
    const QString asset = AssetPaths::asset(QStringLiteral("configs/config.toml"));
    try {
        if (KvMap::parseFile(asset).isEmpty())
            return QStringLiteral("%1 holds no settings").arg(asset);
        // The node's own file follows the window's rule: a damaged one is kept as ".damaged"
        // and rebuilt when the bridge loads it. Only a file that cannot be read at all stops here.
        if (const QString own = DaemonBridge::nodeConfigPath(); QFileInfo::exists(own))
            DaemonBridge::nodeConfigDamage(own);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

int exec(int &argc, char **argv) {
    // No display is needed, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application must exist before the instance lock, translations and wiring below.
    QGuiApplication app(argc, argv);
    AppInfo::nameApplication();
    app.setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    // A non-negative value means this launch is not the running instance; it ends with that
    // status.
    if (const int handed = instance.claimForLaunch(); handed >= 0)
        return handed;

    LangTranslations::instance();
    AppWiring::install();
    try {
        LaunchBeforeCommand::setUp();
    } catch (const std::exception &error) {
        say(QStringLiteral("set-up: %1").arg(QString::fromUtf8(error.what())));
    }
    int failure = 0;
    int code = 0;
    {
        // The exit path lives only for this block, so it is gone before the final clean-up below.
        ExitPath exitPath(app);
        if (const QString problem = configurationProblem(); !problem.isEmpty()) {
            say(QStringLiteral("the node configuration cannot be read: %1").arg(problem));
            failure = 1;
        } else {
            InstanceCommands commands(QStringLiteral("headless"));
            // Only from here on do requests on the socket reach the commands object.
            instance.setHandler([&commands](QLocalSocket *socket, nlohmann::ordered_json request) {
                commands.handle(socket, std::move(request));
            });
            detach(bringUp(QPointer<InstanceCommands>(&commands), &failure), nullptr,
                   QStringLiteral("headless start"));
            code = app.exec();
            // Cleared before `commands` is destroyed at the end of the block, so no later request
            // reaches a dead object.
            instance.setHandler({});
        }
    }
    AppStart::finish();
    ServiceRegistry::clear();
    // A failed start-up step wins over the event loop's exit code.
    return failure != 0 ? failure : code;
}

} // namespace HeadlessRun
