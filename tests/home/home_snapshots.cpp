// Renders the home page into PNG files for a person to look at (not a test; run by hand):
//   build/bin/home_snapshots OUT_DIR
// It starts a local network and the whole client on it (offscreen), in a throw-away home
// folder, and saves: the dashboard stopped and running in English and Chinese, each rail page,
// the error sheet and the IP-limit sheet. HALVO_ASSETS_DIR may name an assets folder with more
// pictures; the network's addresses are laid over a copy of it.
#include "RunBridges.h"
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/AssetPaths.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "pages/home/StateNodeStatusCard.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/GlobalService.h"
#include "services/LocaleController.h"
#include "shell/IndexPageState.h"
#include "startup/AppStart.h"
#include "startup/StateMyApp.h"

#include "DevnetProcess.h"
#include "QmlTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

#include "startup/QmlPlugins.h"

namespace {

// A nested event loop is run instead of sleeping, so timers, QML animations and coroutine replies
// keep moving during the pause.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// done() is polled every 50 ms until it holds or more than ms milliseconds have passed; on timeout
// the function returns false. Only the start-up wait below checks that result, so a slow step
// still yields a picture of whatever state was reached.
bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        waitMs(50);
    }
    return true;
}

} // namespace

// The environment is changed before QApplication exists, so folder lookups made from then on land
// inside the temporary home.
int main(int argc, char *argv[]) {
    // Nothing of a real home folder is read or written.
    QTemporaryDir home;
    for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(name, home.path().toUtf8());
    // XDG_RUNTIME_DIR gets a run subfolder, created on the next line.
    qputenv("XDG_RUNTIME_DIR", QDir(home.path()).filePath("run").toUtf8());
    QDir().mkpath(QDir(home.path()).filePath("run"));
    QDir::setCurrent(home.path());
    // A platform given by the caller is kept, so the shots can also be taken on a visible display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    // The default folder, home-shots, resolves against the current directory. That directory is
    // already the temporary home, so pictures saved there are removed with it when main returns.
    const QString out =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("home-shots")).absolutePath();
    QDir().mkpath(out);
    // HALVO_BIN_DIR defaults to the program's own folder unless already set.
    if (qEnvironmentVariableIsEmpty("HALVO_BIN_DIR"))
        qputenv("HALVO_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());

    DevnetProcess devnet;
    if (!devnet.start()) {
        std::fprintf(stderr, "devnet: %s\n", qPrintable(devnet.errorText()));
        return 1;
    }
    const QString assets = QDir(home.path()).filePath("assets");
    // The assets are copied into the temporary home only once the local network has started, and
    // HALVO_ASSETS_DIR then points at the copy.
    devnet.clientAssets(AssetPaths::assetsDir(), assets);
    qputenv("HALVO_ASSETS_DIR", assets.toUtf8());

    AppStart::prepare(app);
    StateMyApp root;
    root.start();
    // A missing window, or start-up not finishing within 30 s, ends the run with status 1 and no
    // pictures.
    if (root.window() == nullptr || !waitFor([&] { return root.startupFinished(); }, 30000))
        return 1;
    QQuickWindow *window = root.window();
    QQuickItem *scene = window->contentItem();
    // Each shot first waits 700 ms so transitions and late bindings settle, then saves name.png
    // under out.
    auto shot = [&](const QString &name) {
        waitMs(700);
        const QString path = QDir(out).filePath(name + ".png");
        window->grabWindow().save(path);
        std::printf("saved %s\n", qPrintable(path));
    };
    auto language = [&](bool chinese) {
        LocaleController::instance()->setLanguage(chinese ? "zh" : "en", chinese ? "CN" : "US");
        waitMs(300);
    };
    auto pageState = [&] {
        return QmlTree::find(scene, "IndexPage")->findChild<IndexPageState *>("indexPageState");
    };
    auto cardState = [&] {
        QQuickItem *card = QmlTree::find(scene, "NodeStatusCard");
        return card != nullptr ? card->findChild<StateNodeStatusCard *>("stateNodeStatusCard") : nullptr;
    };

    waitFor([&] { return QmlTree::find(scene, "NodeStatusCard") != nullptr; }, 10000);
    shot("home_stopped_en");
    language(true);
    shot("home_stopped_zh");
    language(false);

    // Start goes through the card's logic rather than a click. The starting shot is taken 300 ms
    // later, before the node is online.
    cardState()->_onAction(StateNodeStatusCard::Start);
    waitMs(300);
    shot("home_starting_en");
    GlobalService &global = GlobalService::instance();
    waitFor([&] { return NodeState::instance().online() && !global.nodeId().isEmpty(); }, 30000);
    // The running shots wait for a node id and a positive total income, then 6 s more.
    waitFor([&] { return runMinerInfo() && runMinerInfo()->totalIncome > 0; }, 30000);
    waitMs(6000); // today's reward grows once
    shot("home_running_en");
    language(true);
    shot("home_running_zh");

    // Each pair is a rail index and a file name. After each language pass the rail returns to
    // index 0, the dashboard.
    const QList<QPair<int, QString>> pages{
        {1, "page_token"}, {2, "page_log"}, {6, "page_t4"}, {3, "page_setting"}};
    for (bool chinese : {false, true}) {
        language(chinese);
        for (const auto &[index, name] : pages) {
            pageState()->onRailClick(index);
            shot(name + (chinese ? "_zh" : "_en"));
        }
        pageState()->onRailClick(0);
    }

    for (bool chinese : {false, true}) {
        language(chinese);
        // The error sheet is fed a made-up start-up error: code -992 with its mapped message and
        // the translated startupError title.
        DialogCommonErrorHelper::instance()->showBottomSheet(
            {{"error", QCoreApplication::translate("StateNodeStatusCard", "startupError")},
             {"code", -992},
             {"msg", ErrorCode::getErrorMessage(-992)}});
        shot(chinese ? "error_sheet_zh" : "error_sheet_en");
        DialogHost::instance()->closeAll();
        DialogIP5ErrorHelper::instance()->showBottomSheet();
        shot(chinese ? "ip_sheet_zh" : "ip_sheet_en");
        DialogHost::instance()->closeAll();
    }

    language(false);
    // Stop is sent the same way. The last shot waits until the node is neither running nor busy,
    // for at most 30 s.
    cardState()->_onAction(StateNodeStatusCard::Stop);
    waitFor([&] { return !NodeState::instance().running() && !NodeState::instance().busy(); }, 30000);
    shot("home_stopped_after_en");
    devnet.stop();
    AppStart::finish();
    return 0;
}
