// Boots the client as the program does (same wiring, same start-up, same window), drives it to
// named states and saves the window of each as a PNG, for a person to look at.
//
// Usage: client_shots OUT_DIR LANG [state...]
//   states: home-stopped, error-sheet, device-sheet, device-sheet-lookup, home-running,
//           home-crash-note,
//           settings-about, update-dialog, update-progress, logs, migration-progress,
//           settings-storage, free-up-dialog, migration-history, settings-network, access-points,
//           binding, binding-confirm, binding-bound, tip-warning, t4-intro, t4-eligible, t4-not-eligible,
//           home-notices, banner-dialog, notice-list,
//           feedback-menu, feedback-bug, feedback-kind-dialog, feedback-history,
//           tray-menu, no-tray-close, settings-desktop, settings-desktop-error, migration-done
//   (default: all of them, in that order)
//   files:  OUT_DIR/<state>-<LANG>.png
// The language comes from "userlanguage.txt" in the working directory, as for the program;
// scripts/screenshot prepares it, a local network and the assets pointing at it.
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/ServiceRegistry.h"
#include "http/ClientAddresses.h"
#include "kit/CustomToast.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "logs/LogEntry.h"
#include "logs/LogManager.h"
#include "pages/binding/BindingAsk.h"
#include "pages/binding/StateBindingWidget.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "pages/home/StateNodeStatusCard.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "pages/home/locators/LatencyDataProvider.h"
#include "pages/home/notices/AdDialogHelper.h"
#include "pages/home/notices/AdsController.h"
#include "pages/home/notices/DialogNoticeHelper.h"
#include "pages/setting/SettingDesktopState.h"
#include "pages/setting/feedback/PageFeedbackLogic.h"
#include "pages/setting/network/PageSettingWifiLogic.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "pages/setting/storage/ProgressDialogWidget.h"
#include "pages/setting/storage/StorageMigration.h"
#include "pages/testnet/StateT4Page.h"
#include "services/AppInfoManager.h"
#include "services/GlobalService.h"
#include "services/UpdateAppDialog.h"
#include "services/UpdateAppWidgetState.h"
#include "startup/AppStart.h"
#include "startup/AppWiring.h"
#include "startup/StateMyApp.h"
#include "store/HiveUtils.h"

#include <QApplication>
#include <QCoroTask>
#include <QCursor>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>
#include <optional>

#include "startup/QmlPlugins.h"

namespace {

void detachForShots(QCoro::Task<bool> task) {
    QCoro::connect(std::move(task), qApp, [](bool) {});
}

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds or `ms` have passed; true when it held.
bool waitFor(const std::function<bool()> &done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        waitMs(100);
    }
    return true;
}

void say(const QString &line) {
    std::fprintf(stderr, "client_shots: %s\n", qPrintable(line));
    std::fflush(stderr);
}

bool save(QQuickWindow *window, const QString &path) {
    // The pointer rests in the window's bottom-right corner, away from anything that answers
    // hovering (the chart's value bubble, tooltips), as a member's would while looking.
    QCursor::setPos(window->mapToGlobal(QPoint(window->width() - 2, window->height() - 2)));
    // Two frames after the change, so that every item has been drawn.
    window->update();
    waitMs(700);
    const QImage image = window->grabWindow();
    if (image.isNull() || !image.save(path)) {
        say(QStringLiteral("could not save ") + path);
        return false;
    }
    say(QStringLiteral("saved ") + path);
    return true;
}

QObject *findByName(QQuickWindow *window, const QString &name) {
    if (QObject *found = window->contentItem()->findChild<QObject *>(name))
        return found;
    return window->findChild<QObject *>(name);
}

bool openRail(QQuickWindow *window, int index) {
    QObject *state = findByName(window, QStringLiteral("indexPageState"));
    if (state == nullptr) {
        say(QStringLiteral("no \"indexPageState\""));
        return false;
    }
    QMetaObject::invokeMethod(state, "onRailClick", Q_ARG(int, index));
    waitMs(400);
    return true;
}

// The settings page (the rail's fourth entry) on the pane asked for; its logic, or nothing.
QObject *openSettingsPane(QQuickWindow *window, int pane) {
    if (!openRail(window, 3))
        return nullptr;
    QObject *page = findByName(window, QStringLiteral("PageSettingPage"));
    QObject *logic = page != nullptr ? page->property("logic").value<QObject *>() : nullptr;
    if (logic == nullptr) {
        say(QStringLiteral("the settings page has no logic"));
        return nullptr;
    }
    QMetaObject::invokeMethod(logic, "select", Q_ARG(int, pane));
    return logic;
}

// The picture of a dialog over the window; the dialogs are closed after it.
bool saveAndCloseDialogs(QQuickWindow *window, const QString &path) {
    const bool ok = save(window, path);
    DialogHost::instance()->closeAll();
    waitMs(300);
    return ok;
}

// The banner dialog opens over the home page at the first banner check of a run (about 2 s
// after the start): it is waited for and closed, so that it does not cover the page.
void dismissBannerDialog() {
    waitFor([] { return !AdDialogHelper::isFirstShow() || AdDialogHelper::dialogOpen(); }, 10000);
    waitFor([] { return AdDialogHelper::dialogOpen(); }, 1000);
    if (AdDialogHelper::dialogOpen())
        DialogHost::instance()->close(AdDialogHelper::dialogId());
    // The update dialog may have come first (when the banner check found nothing to show).
    if (const int update = DialogHost::instance()->topmostHosted(UpdateAppDialog::source))
        DialogHost::instance()->close(update);
    waitMs(300);
}

// The notice pictures are taken once the run's automatic update dialog (the version chore of a
// later tick, once the banner dialog is closed) has come and been closed, so that it covers none.
void dismissUpdatePrompt() {
    dismissBannerDialog();
    waitFor(
        [] {
            return !AppInfoManager::instance().autoPrompt() ||
                   DialogHost::instance()->topmostHosted(UpdateAppDialog::source) != 0;
        },
        40000);
    waitMs(300);
    if (const int update = DialogHost::instance()->topmostHosted(UpdateAppDialog::source))
        DialogHost::instance()->close(update);
    waitMs(300);
}

bool shootHomeStopped(QQuickWindow *window, const QString &path) {
    dismissBannerDialog();
    return save(window, path);
}

bool shootHomeCrashNote(QQuickWindow *window, const QString &path) {
    // The card the home page shows once after a run that died inside an engine call.
    if (auto *index = findByName(window, QStringLiteral("indexPageState")))
        QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 0));
    dismissBannerDialog();
    // The automatic update dialog may have opened over the page meanwhile.
    DialogHost::instance()->closeAll();
    waitMs(400);
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), QObject::tr("lastRunCrashedTitle")},
         {QStringLiteral("msg"), QObject::tr("lastRunCrashed").arg(QStringLiteral("startDaemon"))}},
        DialogTipHelper::Warning);
    waitMs(400);
    return save(window, path);
}

bool shootErrorSheet(QQuickWindow *window, const QString &path) {
    // The sheet a failed start shows: "a start is under way" from the error table.
    const int code = -979;
    DialogCommonErrorHelper *sheet = DialogCommonErrorHelper::instance();
    sheet->showBottomSheet(QVariantMap{{QStringLiteral("error"), QObject::tr("startupError")},
                                       {QStringLiteral("code"), code},
                                       {QStringLiteral("msg"), ErrorCode::getErrorMessage(code)}});
    waitMs(600);
    const bool ok = save(window, path);
    sheet->closeCommonErrorDialog();
    waitMs(300);
    return ok;
}

bool shootDeviceSheet(QQuickWindow *window, const QString &path) {
    // The sheet the "Current Device" tip opens: the device's facts, read as the member asks.
    DialogDeviceInfoHelper::instance()->showDeviceStatus(window->contentItem());
    waitMs(2500);
    return saveAndCloseDialogs(window, path);
}

// Asks the local network (the origin of the IP-echo services) to hold every answer of the
// IP-echo services for a minute, or, with `hold` false, to forget its faults.
bool holdIpEchoes(bool hold) {
    const QStringList services = ClientAddresses::current().ipEchoRandomURLs;
    if (services.isEmpty())
        return false;
    QUrl control(services.first());
    control.setPath(QStringLiteral("/control/faults"));
    QNetworkAccessManager network;
    QList<QNetworkReply *> replies;
    if (!hold) {
        replies << network.deleteResource(QNetworkRequest(control));
    } else {
        for (const QString &service : services) {
            QNetworkRequest request(control);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
            const QByteArray rule = QByteArrayLiteral("{\"path\": \"") + QUrl(service).path().toUtf8() +
                                    QByteArrayLiteral("\", \"kind\": \"hang\", \"delay_ms\": 60000}");
            replies << network.post(request, rule);
        }
    }
    bool ok = waitFor(
        [&] {
            for (QNetworkReply *reply : replies)
                if (!reply->isFinished())
                    return false;
            return true;
        },
        10000);
    for (QNetworkReply *reply : replies) {
        ok = ok && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
    }
    return ok;
}

bool shootDeviceSheetLookup(QQuickWindow *window, const QString &path) {
    // The sheet while the public IP is still being looked up: the IP-echo services are held.
    if (!holdIpEchoes(true)) {
        say(QStringLiteral("the local network did not take the IP-echo faults"));
        return false;
    }
    DialogDeviceInfoHelper::instance()->showDeviceStatus(window->contentItem());
    waitMs(1500);
    const bool ok = saveAndCloseDialogs(window, path);
    holdIpEchoes(false);
    return ok;
}

bool shootHomeRunning(QQuickWindow *window, const QString &path) {
    dismissBannerDialog();
    QObject *card = findByName(window, QStringLiteral("stateNodeStatusCard"));
    if (card == nullptr) {
        // Not a failure of the run: the other pictures are still wanted.
        say(QStringLiteral("the home page has no \"stateNodeStatusCard\" yet: home-running skipped"));
        return true;
    }
    if (!(NodeState::instance().running() && NodeState::instance().online()))
        QMetaObject::invokeMethod(card, "_onAction",
                                  Q_ARG(StateNodeStatusCard::ActionKind, StateNodeStatusCard::Start));
    if (!waitFor(
            [&] {
                return NodeState::instance().running() && NodeState::instance().online() &&
                       !NodeState::instance().busy();
            },
            60000)) {
        say(QStringLiteral("the node did not come online within 60 s"));
        DialogHost::instance()->closeAll();
    }
    // The rewards arrive with the first poll after the node id is known.
    const bool rewards = waitFor(
        [] {
            MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
            return miner != nullptr && !miner->nodeId.isEmpty() && miner->minerInfo.totalIncome > 0;
        },
        60000);
    if (!rewards)
        say(QStringLiteral("no rewards reported within 60 s; the picture shows what there is"));
    // Today's reward grows every 5 seconds: let it move once.
    waitMs(5500);
    // The automatic update dialog opens once its check answers, often during the waits above.
    DialogHost::instance()->closeAll();
    waitMs(400);
    return save(window, path);
}

// The access-point dialog over the dashboard, once a measurement has listed the local network's
// access points (green, yellow and red ones).
bool shootAccessPoints(QQuickWindow *window, const QString &path) {
    if (auto *index = findByName(window, QStringLiteral("indexPageState")))
        QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 0));
    waitMs(400);
    if (LatencyDataProvider::shared() == nullptr) {
        say(QStringLiteral("the home page has no latency pill: access-points skipped"));
        return false;
    }
    QCoro::connect(LatencyDataProvider::fetchShared(), qApp, [] {});
    if (!waitFor([] { return !LatencyDataProvider::shared()->currentTimeMap().isEmpty(); }, 20000))
        say(QStringLiteral("no measurement of the configured access point within 20 s"));
    auto *pill = qobject_cast<QQuickItem *>(findByName(window, QStringLiteral("homeLatency")));
    DialogLatencySelectHelper::showLatencyHelper(pill);
    waitMs(700);
    return saveAndCloseDialogs(window, path);
}

// The settings page on its about pane, once the pane's first version check has answered.
bool shootSettingsAbout(QQuickWindow *window, const QString &path) {
    if (openSettingsPane(window, 3) == nullptr)
        return false;
    waitFor([] { return AppInfoManager::instance().hasNewVersion(); }, 10000);
    waitMs(400);
    // The automatic update dialog may have opened over the page meanwhile.
    DialogHost::instance()->closeAll();
    waitMs(400);
    return path.isEmpty() || save(window, path);
}

// The about pane's desktop rows with start at login turned on (the entry written in the run's
// home), or with the autostart folder unusable (a file in its place) and the row's message.
bool shootSettingsDesktop(QQuickWindow *window, const QString &path, bool blocked) {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                               .filePath(QStringLiteral("autostart"));
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    if (blocked) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile blocker(folder);
        blocker.open(QIODevice::WriteOnly);
    }
    if (!shootSettingsAbout(window, QString()))
        return false;
    auto *rows = qobject_cast<SettingDesktopState *>(findByName(window, QStringLiteral("desktopState")));
    if (rows == nullptr) {
        say(QStringLiteral("the about pane has no desktop rows"));
        return false;
    }
    rows->setStartAtLogin(true);
    waitFor([rows] { return !rows->busy(); }, 5000);
    waitMs(400);
    const bool saved = save(window, path);
    // The next state starts without the entry.
    rows->setStartAtLogin(false);
    waitFor([rows] { return !rows->busy(); }, 5000);
    QFile::remove(folder);
    return saved;
}

// The tray's menu rendered as a picture (the virtual display has no tray): the icon in the node's
// state with its tooltip above the menu.
bool shootTrayMenu(StateMyApp &root, const QString &path) {
    root.refreshTrayStatus();
    QSystemTrayIcon *tray = root.tray();
    QMenu *menu = tray != nullptr ? tray->contextMenu() : nullptr;
    if (menu == nullptr) {
        say(QStringLiteral("no tray menu"));
        return false;
    }
    menu->ensurePolished();
    menu->adjustSize();
    const QPixmap items = menu->grab();
    const int width = qMax(items.width(), 360) + 24;
    QImage image(width, items.height() + 72, QImage::Format_ARGB32);
    image.fill(QColor(0x30, 0x30, 0x30));
    QPainter painter(&image);
    painter.drawPixmap(12, 10, tray->icon().pixmap(32, 32));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(14);
    painter.setFont(font);
    painter.drawText(QRect(54, 10, width - 60, 32), Qt::AlignVCenter, tray->toolTip());
    painter.drawPixmap(12, 56, items);
    painter.end();
    if (!image.save(path)) {
        say(QStringLiteral("could not save ") + path);
        return false;
    }
    say(QStringLiteral("saved ") + path);
    return true;
}

// Closing the window on a desktop without a system tray (the virtual display has none): the
// window is minimised rather than hidden, and tells how to quit; the picture is the window
// brought back with that note over the home page.
bool shootNoTrayClose(StateMyApp &root, const QString &path) {
    QQuickWindow *window = root.window();
    dismissBannerDialog();
    DialogHost::instance()->closeAll();
    window->close();
    if (!waitFor([&root] { return root.windowState() == QLatin1String("minimised"); }, 5000)) {
        say(QStringLiteral("closed without a tray, the window is ") + root.windowState());
        return false;
    }
    say(QStringLiteral("closed without a tray, the window is minimised"));
    root.showWindow();
    if (!waitFor([] { return DialogHost::instance()->topmost(DialogKind::ConfirmTip) != 0; }, 5000)) {
        say(QStringLiteral("no note on the missing tray"));
        return false;
    }
    return saveAndCloseDialogs(window, path);
}

// The states drawn from the application's root rather than from its window.
bool shootFromRoot(StateMyApp &root, const QString &state, const QString &path) {
    if (state == QLatin1String("no-tray-close"))
        return shootNoTrayClose(root, path);
    return shootTrayMenu(root, path);
}

// The settings page on its network pane: both groups on, limits typed, and the tip of an upload
// speed below its bound (the entry corrected to it).
bool shootSettingsNetwork(QQuickWindow *window, const QString &path) {
    if (openSettingsPane(window, 1) == nullptr)
        return false;
    waitMs(400);
    auto *network = ServiceRegistry::find<PageSettingWifiLogic>();
    if (network == nullptr) {
        say(QStringLiteral("the network pane has no logic"));
        return false;
    }
    DialogHost::instance()->closeAll();
    network->clearData(1, true);
    network->clearData(2, true);
    network->editEntry(PageSettingWifiState::DownStep, QStringLiteral("100"));
    network->editEntry(PageSettingWifiState::DownFlow, QStringLiteral("500"));
    network->focusEntry(PageSettingWifiState::UpStep);
    network->editEntry(PageSettingWifiState::UpStep, QStringLiteral("5"));
    network->inputHandle();
    waitMs(600);
    const bool ok = save(window, path);
    DialogTipHelper::instance()->close();
    network->setData();
    return ok;
}

// The update dialog as the automatic check opens it (550 high), once the version is checked.
void openUpdateDialog() {
    detachForShots(AppInfoManager::instance().getNewVer());
    waitFor([] { return AppInfoManager::instance().hasNewVersion(); }, 10000);
    UpdateAppDialog::open(550);
}

// The update dialog over the dashboard.
bool shootUpdateDialog(QQuickWindow *window, const QString &path) {
    auto *index = findByName(window, QStringLiteral("indexPageState"));
    if (index != nullptr)
        QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 0));
    openUpdateDialog();
    waitMs(600);
    return saveAndCloseDialogs(window, path);
}

// The download's progress dialog over the update dialog, part-way.
bool shootUpdateProgress(QQuickWindow *window, const QString &path) {
    openUpdateDialog();
    DialogHost::instance()->open(DialogKind::Hosted,
                                 {{QStringLiteral("source"), UpdateAppWidgetState::progressSource},
                                  {QStringLiteral("progress"), 0.37}},
                                 {});
    waitMs(900);
    return saveAndCloseDialogs(window, path);
}

// The logs page: a log folder with the engine's edge.log (lower-case levels, a few warnings and
// errors, and the half-written last line a crash leaves) and two of the client's daily files,
// shown by pressing the rail's Logs entry.
bool shootLogs(QQuickWindow *window, const QString &path) {
    QObject *index = findByName(window, QStringLiteral("indexPageState"));
    if (index == nullptr) {
        say(QStringLiteral("no \"indexPageState\": logs skipped"));
        return false;
    }
    const QDir dir(LogManager::getLogDir());
    dir.mkpath(QStringLiteral("."));
    const QDateTime now = QDateTime::currentDateTime();
    const auto stamp = [&now](int secondsAgo, bool iso) {
        return now.addSecs(-secondsAgo)
            .toString(iso ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz+08:00")
                          : QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    };
    const QList<QPair<const char *, QString>> engine = {
        {"info", QStringLiteral("edge daemon starting, repo /home/member/.halvoedge")},
        {"info", QStringLiteral("node key loaded, node id e_4f1c2a9b7d3e")},
        {"info", QStringLiteral("connected to access point ap-sg-02 (latency 41 ms)")},
        {"warning", QStringLiteral("access point ap-hk-01 slow: 620 ms, trying the next one")},
        {"info", QStringLiteral("registered with scheduler, storage quota 200 GB")},
        {"info", QStringLiteral("uploaded block hv3f9a0c1b27e4d8 to peer 12D3KooWQ8x in 38 ms")},
        {"error", QStringLiteral("download of hv77c1e0a9 failed: connection reset by peer (retry 1/3)")},
        {"info", QStringLiteral("download of hv77c1e0a9 finished, 4.2 MB checked")},
        {"warning", QStringLiteral("free disk space below 10 GB on /home")},
        {"info", QStringLiteral("state poll answered: running=true online=true")},
    };
    QByteArray edge;
    for (int i = 0; i < engine.size(); ++i)
        edge += LogEntry(QString::fromLatin1(engine[i].first), QStringLiteral("edge"), engine[i].second,
                         stamp((engine.size() - i) * 47, true))
                    .toJsonLine() +
                '\n';
    edge += R"({"level":"info","ts":")" + stamp(3, true).toUtf8() + R"(","msg":"uploaded block hv51e2)";
    QFile edgeFile(dir.filePath(QStringLiteral("edge.log")));
    bool ok =
        edgeFile.open(QIODevice::WriteOnly | QIODevice::Truncate) && edgeFile.write(edge) == edge.size();
    edgeFile.close();
    for (int day = 0; day < 2; ++day) {
        QByteArray daily;
        daily += LogEntry(QStringLiteral("INFO"), QStringLiteral("DaemonBridge"),
                          QStringLiteral("startDaemon answered code 0"), stamp(86400 * day + 900, false))
                     .toJsonLine() +
                 '\n';
        daily += LogEntry(QStringLiteral("WARNING"), QStringLiteral("MinerInfo"),
                          QStringLiteral("income poll failed: code 1102, retrying in 60 s"),
                          stamp(86400 * day + 600, false))
                     .toJsonLine() +
                 '\n';
        QFile file(dir.filePath(now.addDays(-day).toString(QStringLiteral("yyyy-MM-dd"))));
        ok = ok && file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(daily) == daily.size();
    }
    if (!ok) {
        say(QStringLiteral("could not write the log folder"));
        return false;
    }
    QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 2)); // the rail's Logs entry
    waitMs(1200);
    const bool saved = save(window, path);
    QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 0));
    waitMs(300);
    return saved;
}

// migration-progress: the storage migration's dialog mid-copy, with the speed and the
// estimate showing (the dialog's own view, fed the figures of a running copy).
bool shootMigrationProgress(QQuickWindow *window, const QString &path) {
    // The automatic update dialog opens over the dashboard shortly after the start: it is let
    // open, then closed, and its fade is over before the picture.
    waitFor([] { return DialogHost::instance()->topmostHosted(UpdateAppDialog::source) != 0; }, 8000);
    DialogHost::instance()->closeAll();
    waitMs(800);
    const int id = DialogHost::instance()->open(
        DialogKind::Hosted,
        {{QStringLiteral("source"), ProgressDialogWidget::source},
         {QStringLiteral("status"), 1},
         {QStringLiteral("progress"), 0.42},
         {QStringLiteral("sizeGB"), QStringLiteral("12.34")},
         {QStringLiteral("oldPath"), QStringLiteral("/home/member/halvoStorage")},
         {QStringLiteral("targetPath"), QStringLiteral("/media/data disk/halvoStorage")},
         {QStringLiteral("speedText"), QStringLiteral("86.25 M/s")},
         {QStringLiteral("etaText"), QStringLiteral("1.41 分钟")},
         {QStringLiteral("itemsLeft"), 5812}},
        {});
    waitMs(800);
    const bool saved = save(window, path);
    DialogHost::instance()->close(id);
    waitMs(300);
    return saved;
}

// The settings page on its storage pane, once the folder has been measured. Leaves it shown.
bool openStoragePane(QQuickWindow *window) {
    if (openSettingsPane(window, 0) == nullptr)
        return false;
    waitFor(
        [] {
            auto *storage = ServiceRegistry::find<PageSettingStorageLogic>();
            return storage != nullptr && !storage->pageState()->isLoading();
        },
        10000);
    waitMs(600);
    DialogHost::instance()->closeAll();
    return ServiceRegistry::find<PageSettingStorageLogic>() != nullptr;
}

bool shootSettingsStorage(QQuickWindow *window, const QString &path) {
    return openStoragePane(window) && save(window, path);
}

// The free-up dialog over the storage pane, with a size typed in.
bool shootFreeUpDialog(QQuickWindow *window, const QString &path) {
    if (!openStoragePane(window))
        return false;
    auto *storage = ServiceRegistry::find<PageSettingStorageLogic>();
    storage->_onShowFreeDialog();
    storage->pageState()->setReleaseText(QStringLiteral("1"));
    waitMs(500);
    const bool ok = save(window, path);
    storage->cancelFreeDialog();
    waitMs(300);
    return ok;
}

// The migration records: three migrations (a failed one with its partial copy, a successful one
// that left its old folder, one with nothing left).
bool shootMigrationHistory(QQuickWindow *window, const QString &path) {
    if (!openStoragePane(window))
        return false;
    const QString base = QDir::homePath();
    const struct {
        const char *hId, *time, *size;
        QString oldPath, newPath;
        bool status;
        int freeStatus;
    } records[] = {
        {"1714528800000", "2024-05-01 10:00:00", "0KB", base + "/halvoStorage", base + "/data/halvoStorage",
         true, 0},
        {"1714629600000", "2024-05-02 14:00:00", "8.42GB", base + "/data/halvoStorage",
         base + "/disk2/halvoStorage", true, 1},
        {"1714734000000", "2024-05-03 19:00:00", "12.00GB", base + "/disk2/halvoStorage",
         base + "/media/backup/very/long/folder/name/halvoStorage", false, 1},
    };
    for (const auto &r : records) {
        bool done = false;
        QCoro::connect(HiveUtils::historyCreate(QString::fromLatin1(r.hId), QString::fromLatin1(r.time),
                                                QString::fromLatin1(r.size), r.oldPath, r.newPath, r.status,
                                                r.freeStatus),
                       qApp, [&done] { done = true; });
        waitFor([&done] { return done; }, 5000);
    }
    auto *storage = ServiceRegistry::find<PageSettingStorageLogic>();
    storage->upData();
    storage->openHistory(true);
    waitMs(600);
    const bool ok = save(window, path);
    storage->openHistory(false);
    waitMs(300);
    return ok;
}

QCoro::Task<QString> pickedFolder(QString folder) {
    co_return folder;
}

// migration-done: the success sheet that ends a storage migration, after a real move of the
// node's storage into a new folder (the node stopped through the node-action sheet when it
// runs, the copy, the success link and the node's restart). Last: the storage stays moved.
bool shootMigrationDone(QQuickWindow *window, const QString &path) {
    if (!openStoragePane(window))
        return false;
    const QString parent = QDir(QDir::homePath()).filePath(QStringLiteral("second disk"));
    QDir().mkpath(parent);
    StorageMigration::setFolderPicker([parent] { return pickedFolder(parent); });
    ServiceRegistry::find<PageSettingStorageLogic>()->onChangePath();
    if (const int sheet = DialogHost::instance()->topmost(DialogKind::ActionRun))
        DialogHost::instance()->act(sheet, QStringLiteral("confirm"));
    StorageMigration &migration = StorageMigration::instance();
    if (!waitFor([&] { return migration.progressDialog() != nullptr; }, 60000)) {
        say(QStringLiteral("the migration's dialog did not open within 60 s"));
        return false;
    }
    const int id = migration.progressDialog()->dialogId();
    DialogHost::instance()->act(id, QStringLiteral("start"));
    const bool copied = waitFor(
        [&] {
            ProgressDialogWidget *dialog = migration.progressDialog();
            return dialog != nullptr && dialog->status() == ProgressDialogWidget::Copied;
        },
        120000);
    if (!copied) {
        say(QStringLiteral("the copy did not complete within 120 s"));
        return false;
    }
    DialogHost::instance()->act(id, QStringLiteral("done"));
    if (!waitFor([] { return DialogHost::instance()->topmost(DialogKind::SuccessfullyFailure) != 0; },
                 90000)) {
        say(QStringLiteral("no success sheet within 90 s of the restart"));
        return false;
    }
    // The automatic update dialog may have opened meanwhile: only the sheet is left.
    if (const int update = DialogHost::instance()->topmostHosted(UpdateAppDialog::source))
        DialogHost::instance()->close(update);
    waitMs(600);
    return saveAndCloseDialogs(window, path);
}

// A request to the local network's control routes (the origin of its testnet activity service);
// the reply's "data", or nothing when the network did not answer with code 0.
std::optional<QJsonValue> devnetControl(const QByteArray &method, const QString &path,
                                        const QJsonObject &body = {}) {
    QUrl url(ClientAddresses::current().testnetActivityURL);
    url.setPath(path);
    url.setQuery(QString());
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply =
        network.sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    waitFor([reply] { return reply->isFinished(); }, 10000);
    std::optional<QJsonValue> data;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError) {
        const QJsonObject answer = QJsonDocument::fromJson(reply->readAll()).object();
        if (answer.value(QStringLiteral("code")).toInt(-1) == 0)
            data = answer.value(QStringLiteral("data"));
    }
    reply->deleteLater();
    if (!data)
        say(QStringLiteral("the local network refused ") + path);
    return data;
}

// The automatic update dialog opens once a run, soon after the start; it is let open and closed
// so that it does not cover a picture.
void dismissUpdateDialog() {
    waitFor([] { return AppInfoManager::instance().hasNewVersion(); }, 10000);
    waitMs(400);
    DialogHost::instance()->closeAll();
}

// ---- binding, binding-confirm, binding-bound ----

// The device unbound at the network and in the reward model, so the page shows its entry form.
void unbind() {
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    if (miner == nullptr || miner->minerInfo.account.isEmpty())
        return;
    devnetControl("POST", QStringLiteral("/control/bind"),
                  {{QStringLiteral("node_id"), miner->nodeId}, {QStringLiteral("code"), QString()}});
    miner->minerInfo.account.clear();
    miner->minerInfo.walletAddress.clear();
    miner->minerInfo.code.clear();
    miner->minerInfo.notify(QStringLiteral("account"));
}

// The binding page on its entry form, the field holding `text`.
StateBindingWidget *openBindingForm(QQuickWindow *window, const QString &text) {
    dismissUpdateDialog();
    unbind();
    if (!openRail(window, 0) || !openRail(window, 1))
        return nullptr;
    auto *state =
        qobject_cast<StateBindingWidget *>(findByName(window, QStringLiteral("stateBindingWidget")));
    QObject *field = findByName(window, QStringLiteral("codeField"));
    if (state == nullptr || field == nullptr) {
        say(QStringLiteral("the binding page has no entry form"));
        return nullptr;
    }
    field->setProperty("text", text);
    return state;
}

// A fresh code of the network typed in and Connect pressed; with the node stopped, the offer to
// start it accepted. True once the confirmation dialog shows the account.
bool connectFreshCode(QQuickWindow *window) {
    const std::optional<QJsonValue> issued =
        devnetControl("POST", QStringLiteral("/control/codes"),
                      {{QStringLiteral("user_id"), QStringLiteral("lin.mei@example.com")}});
    if (!issued)
        return false;
    StateBindingWidget *state =
        openBindingForm(window, issued->toObject().value(QStringLiteral("code")).toString());
    if (state == nullptr || !state->bindAccount())
        return false;
    DialogHost *host = DialogHost::instance();
    const bool shown = waitFor(
        [host] {
            if (const int offer = host->topmost(DialogKind::ConfirmTip))
                host->act(offer, QStringLiteral("confirm"));
            return host->topmostHosted(BindingAsk::source) != 0 ||
                   host->topmost(DialogKind::CommonError) != 0;
        },
        90000);
    if (!shown || host->topmostHosted(BindingAsk::source) == 0) {
        say(QStringLiteral("the binding attempt did not reach its confirmation"));
        host->closeAll();
        return false;
    }
    waitMs(500);
    return true;
}

bool shootBinding(QQuickWindow *window, const QString &path) {
    // The entry form as a member first sees it: the field empty, its hint showing.
    return openBindingForm(window, QString()) != nullptr && save(window, path);
}

bool shootBindingConfirm(QQuickWindow *window, const QString &path) {
    if (!connectFreshCode(window))
        return false;
    const bool ok = save(window, path);
    // Closed: nothing is bound.
    DialogHost::instance()->act(DialogHost::instance()->topmostHosted(BindingAsk::source),
                                QStringLiteral("close"));
    waitMs(300);
    return ok;
}

bool shootBindingBound(QQuickWindow *window, const QString &path) {
    if (!connectFreshCode(window))
        return false;
    DialogHost::instance()->act(DialogHost::instance()->topmostHosted(BindingAsk::source),
                                QStringLiteral("confirm"));
    if (!waitFor([window] { return findByName(window, QStringLiteral("BindingWidget")) != nullptr; },
                 30000)) {
        say(QStringLiteral("the page did not switch to the bound account"));
        DialogHost::instance()->closeAll();
        return false;
    }
    waitMs(400);
    const bool ok = save(window, path);
    unbind();
    openRail(window, 0);
    return ok;
}

// ---- tip-warning ----

bool shootTipWarning(QQuickWindow *window, const QString &path) {
    // Connect pressed with the field empty (the node started first when stopped): the warning
    // tip at the top right, over the binding page.
    StateBindingWidget *state = openBindingForm(window, QString());
    if (state == nullptr || !state->bindAccount())
        return false;
    DialogHost *host = DialogHost::instance();
    DialogTipHelper *tip = DialogTipHelper::instance();
    const bool shown = waitFor(
        [host, tip] {
            if (const int offer = host->topmost(DialogKind::ConfirmTip))
                host->act(offer, QStringLiteral("confirm"));
            return tip->showing();
        },
        90000);
    if (!shown) {
        say(QStringLiteral("Connect with an empty field showed no tip"));
        host->closeAll();
        return false;
    }
    waitMs(400);
    const bool ok = save(window, path);
    tip->close();
    return ok;
}

// ---- t4-intro, t4-eligible, t4-not-eligible ----

// The activity service's verdict for the network's public IP.
bool setActivityOpen(bool open) {
    const std::optional<QJsonValue> state = devnetControl("GET", QStringLiteral("/control/state"));
    if (!state)
        return false;
    QJsonArray allow;
    if (open)
        allow.append(state->toObject().value(QStringLiteral("public_ip")));
    return devnetControl("POST", QStringLiteral("/control/testnet"), {{QStringLiteral("allow"), allow}})
        .has_value();
}

// The fourth-testnet page opened anew, as in a run without a check yet, once it has its
// verdict and the stored location.
QObject *openTestnetPage(QQuickWindow *window) {
    dismissUpdateDialog();
    GlobalService::instance().t4Result = 0;
    if (!openRail(window, 0) || !openRail(window, 6))
        return nullptr;
    QObject *state = findByName(window, QStringLiteral("stateT4Page"));
    if (state == nullptr) {
        say(QStringLiteral("no \"stateT4Page\""));
        return nullptr;
    }
    if (!waitFor(
            [state] {
                return state->property("dataReady").toBool() && !state->property("ip").toString().isEmpty();
            },
            20000))
        say(QStringLiteral("the testnet page has no verdict or location within 20 s"));
    return state;
}

bool shootT4Intro(QQuickWindow *window, const QString &path) {
    const bool ok = setActivityOpen(true) && openTestnetPage(window) != nullptr && save(window, path);
    openRail(window, 0);
    return ok;
}

bool shootT4Verdict(QQuickWindow *window, const QString &path, bool open) {
    QObject *state = setActivityOpen(open) ? openTestnetPage(window) : nullptr;
    bool ok = state != nullptr;
    if (ok) {
        QMetaObject::invokeMethod(state, "check");
        const int verdict = open ? StateT4Page::Eligible : StateT4Page::NotEligible;
        ok = waitFor([state, verdict] { return state->property("shownView").toInt() == verdict; }, 15000);
        if (!ok)
            say(QStringLiteral("the check reached no verdict"));
    }
    ok = ok && save(window, path);
    // The next opening starts without a verdict again, the region open as at the network's start.
    GlobalService::instance().t4Result = 0;
    setActivityOpen(true);
    openRail(window, 0);
    return ok;
}
// ---- home-notices, banner-dialog, notice-list ----

// The notices the network serves, in both languages: a text a little wider than the strip's lane,
// so that it scrolls, then a picture notice.
bool serveNotices() {
    const QString base = QUrl(ClientAddresses::current().testnetActivityURL)
                             .adjusted(QUrl::RemovePath | QUrl::RemoveQuery)
                             .toString();
    const auto list = [&base](const QString &text, const char *lang) {
        return QJsonArray{
            QJsonObject{{QStringLiteral("id"), 21},
                        {QStringLiteral("desc"), text},
                        {QStringLiteral("redirect_url"), base + "/web/docs/" + lang + "/testnet4"},
                        {QStringLiteral("is_text"), true}},
            QJsonObject{{QStringLiteral("id"), 22},
                        {QStringLiteral("desc"), base + "/web/img/notice-1.png"},
                        {QStringLiteral("redirect_url"), base + "/web/"},
                        {QStringLiteral("is_text"), false}}};
    };
    return devnetControl(
               "POST", QStringLiteral("/control/ads"),
               {{QStringLiteral("notices_en"),
                 list(
                     QStringLiteral("The 4th testnet is open: bind your identity code on the binding page to "
                                    "claim QRX4 rewards for every online hour."),
                     "en")},
                {QStringLiteral("notices_cn"),
                 list(QStringLiteral("第四测试网已开放：在绑定页绑定身份码后，节点每在线一小时都可领取 QRX4 "
                                     "奖励，快来参与吧。"),
                      "cn")}})
        .has_value();
}

// The dashboard with the text notice in its strip (mid-scroll) and the bell lit: the notices are
// fetched as the tick's chore does, against lists the member has not seen yet.
bool shootHomeNotices(QQuickWindow *window, const QString &path) {
    dismissUpdatePrompt();
    if (!openRail(window, 0) || !serveNotices())
        return false;
    AdsController *ads = AdsController::instance();
    QCoro::connect(ads->getNotice(), qApp, [] {});
    if (!waitFor([ads] { return ads->showMarquee() && !ads->notices().isEmpty() && ads->hasNewNotice(); },
                 10000))
        say(QStringLiteral("the notices did not arrive or the bell did not light within 10 s"));
    // A few seconds of scrolling, so the text stands part-way along its lane.
    waitMs(4000);
    return save(window, path);
}

// The banner carousel over the dashboard, its pictures loaded and the dots below them.
bool shootBannerDialog(QQuickWindow *window, const QString &path) {
    dismissUpdatePrompt();
    AdsController *ads = AdsController::instance();
    if (!waitFor([ads] { return ads->banners().size() > 1; }, 10000)) {
        say(QStringLiteral("no banners were fetched: banner-dialog skipped"));
        return false;
    }
    QCoro::connect(AdDialogHelper::openAdsDialog(), qApp, [] {});
    if (!waitFor([] { return AdDialogHelper::dialogOpen(); }, 5000))
        return false;
    waitMs(1500); // the pictures arrive from the network
    const bool ok = save(window, path);
    DialogHost::instance()->close(AdDialogHelper::dialogId());
    waitMs(300);
    return ok;
}

// The notice list over the dashboard: the network's history, valid notices green and expired
// ones white.
bool shootNoticeList(QQuickWindow *window, const QString &path) {
    dismissUpdatePrompt();
    DialogNoticeHelper::showHelper();
    waitMs(1500);
    const bool ok = save(window, path);
    DialogNoticeHelper::closeDialog();
    waitMs(300);
    return ok;
}

// ---- feedback-menu, feedback-bug, feedback-kind-dialog, feedback-history ----

// The settings page on its help and feedback pane, at the view asked for. Leaves it shown.
PageFeedbackLogic *openFeedbackPane(QQuickWindow *window, int formType) {
    if (openSettingsPane(window, 2) == nullptr)
        return nullptr;
    waitMs(400);
    auto *feedback = ServiceRegistry::find<PageFeedbackLogic>();
    if (feedback == nullptr) {
        say(QStringLiteral("the feedback pane has no logic"));
        return nullptr;
    }
    DialogHost::instance()->closeAll();
    if (formType == 0)
        feedback->backToMenu();
    else
        feedback->openForm(formType);
    waitMs(400);
    return feedback;
}

// The network's address (the pictures come from its web pages).
QString networkBase() {
    return QUrl(ClientAddresses::current().helpDocURL(false)).adjusted(QUrl::RemovePath).toString();
}

// A filled form: two pictures uploaded, a third one on its way.
void fillFeedbackForm(PageFeedbackLogic *feedback) {
    PageFeedbackState *state = feedback->pageState();
    state->setTelegram(QStringLiteral("@halvo_member"));
    state->setDescription(
        QStringLiteral("The node stops every night around 02:00 and starts again only when I press Start."));
    const QString base = networkBase();
    QList<Picture> pictures{{base + QStringLiteral("/web/img/banner-1.png"), 0, 1},
                            {base + QStringLiteral("/web/img/banner-3.png"), 0, 1},
                            {QString(), -1, 0.45}};
    state->setPictures(pictures, {state->newPictureId(), state->newPictureId(), state->newPictureId()});
}

// The form emptied again, for the next state.
void clearFeedbackForm(PageFeedbackLogic *feedback) {
    PageFeedbackState *state = feedback->pageState();
    state->setTelegram(QString());
    state->setDescription(QString());
    state->resetPictures();
}

bool shootFeedbackMenu(QQuickWindow *window, const QString &path) {
    if (openFeedbackPane(window, 0) == nullptr)
        return false;
    waitMs(400);
    return save(window, path);
}

bool shootFeedbackBug(QQuickWindow *window, const QString &path) {
    PageFeedbackLogic *feedback = openFeedbackPane(window, 1);
    if (feedback == nullptr)
        return false;
    fillFeedbackForm(feedback);
    waitMs(1500); // the pictures load from the network
    const bool ok = save(window, path);
    clearFeedbackForm(feedback);
    return ok;
}

bool shootFeedbackKindDialog(QQuickWindow *window, const QString &path) {
    PageFeedbackLogic *feedback = openFeedbackPane(window, 2);
    if (feedback == nullptr)
        return false;
    fillFeedbackForm(feedback);
    QObject *dialog = findByName(window, QStringLiteral("FeedbackKindDialog"));
    if (dialog == nullptr) {
        say(QStringLiteral("no kind dialog"));
        return false;
    }
    QMetaObject::invokeMethod(dialog, "open");
    waitMs(1200);
    const bool ok = save(window, path);
    QMetaObject::invokeMethod(dialog, "close");
    clearFeedbackForm(feedback);
    waitMs(300);
    return ok;
}

bool shootFeedbackHistory(QQuickWindow *window, const QString &path) {
    PageFeedbackLogic *feedback = openFeedbackPane(window, 1);
    if (feedback == nullptr)
        return false;
    const QString base = networkBase();
    const QString pics =
        QStringLiteral("[\"%1/web/img/banner-1.png\",\"%1/web/img/banner-2.png\"]").arg(base);
    auto record = [](const QString &description, int state, double reward, const QString &updated,
                     const QString &pictures) {
        return QJsonObject{{QStringLiteral("feedback_type"), 3},
                           {QStringLiteral("description"), description},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("reward_type"), QString()},
                           {QStringLiteral("reward"), reward},
                           {QStringLiteral("updated_at"), updated},
                           {QStringLiteral("node_id"), QStringLiteral("e_7f3a9c21d4b86e05")},
                           {QStringLiteral("email"), QStringLiteral("member@example.org")},
                           {QStringLiteral("telegram_id"), QStringLiteral("@halvo_member")},
                           {QStringLiteral("pics"), pictures}};
    };
    const QJsonArray records{record(QStringLiteral("The node stops every night around 02:00"), 2, 12.5,
                                    QStringLiteral("2024-05-08 09:30:00"), pics),
                             record(QStringLiteral("The latency pill shows 0 ms for every access point"), 1,
                                    0, QStringLiteral("2024-05-10 18:02:11"), QStringLiteral("[]")),
                             record(QStringLiteral("Storage migration stuck at 99%"), 3, 0,
                                    QStringLiteral("2024-04-28 07:45:00"), QStringLiteral("[]"))};
    // The network answers the history request with these records, as it would for a member
    // who has sent them; the pane asks again and shows them.
    const QByteArray body =
        QJsonDocument(QJsonObject{{QStringLiteral("code"), 0},
                                  {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), records}}}})
            .toJson(QJsonDocument::Compact);
    if (!devnetControl("POST", QStringLiteral("/control/faults"),
                       {{QStringLiteral("path"), QStringLiteral("/rest/api/v1/user/bugs/list")},
                        {QStringLiteral("body"), QString::fromUtf8(body)}}))
        return false;
    feedback->onUpData();
    const bool served =
        waitFor([&] { return feedback->pageState()->bugList().size() == records.size(); }, 10000);
    devnetControl("DELETE", QStringLiteral("/control/faults"));
    if (!served) {
        say(QStringLiteral("the history did not arrive"));
        return false;
    }
    feedback->openHistory();
    waitMs(500);
    QObject *history = findByName(window, QStringLiteral("FeedbackListPage"));
    if (history == nullptr) {
        say(QStringLiteral("no history view"));
        return false;
    }
    history->setProperty("expanded", QVariantMap{{QStringLiteral("0"), true}});
    waitMs(1500); // the thumbnails load from the network
    const bool ok = save(window, path);
    feedback->backToMenu();
    waitMs(300);
    return ok;
}

bool shootSettingsDesktopOn(QQuickWindow *window, const QString &path) {
    return shootSettingsDesktop(window, path, false);
}

bool shootSettingsDesktopBlocked(QQuickWindow *window, const QString &path) {
    return shootSettingsDesktop(window, path, true);
}

bool shootT4Eligible(QQuickWindow *window, const QString &path) {
    return shootT4Verdict(window, path, true);
}

bool shootT4NotEligible(QQuickWindow *window, const QString &path) {
    return shootT4Verdict(window, path, false);
}

// The states in the order they are taken, each with what drives the window to it and saves it
// (none for the tray's menu and the close without a tray, drawn from the application's root).
struct Shot {
    const char *state;
    bool (*shoot)(QQuickWindow *window, const QString &path);
};

const Shot kShots[] = {
    {"home-stopped", shootHomeStopped},
    {"error-sheet", shootErrorSheet},
    {"device-sheet", shootDeviceSheet},
    {"device-sheet-lookup", shootDeviceSheetLookup},
    {"home-running", shootHomeRunning},
    {"tray-menu", nullptr},
    {"no-tray-close", nullptr},
    {"settings-about", shootSettingsAbout},
    {"settings-desktop", shootSettingsDesktopOn},
    {"settings-desktop-error", shootSettingsDesktopBlocked},
    {"update-dialog", shootUpdateDialog},
    {"update-progress", shootUpdateProgress},
    {"logs", shootLogs},
    {"migration-progress", shootMigrationProgress},
    {"settings-storage", shootSettingsStorage},
    {"free-up-dialog", shootFreeUpDialog},
    {"migration-history", shootMigrationHistory},
    {"settings-network", shootSettingsNetwork},
    {"access-points", shootAccessPoints},
    {"home-crash-note", shootHomeCrashNote},
    // The binding page, the fourth-testnet page and the feedback pane, after the others.
    {"binding", shootBinding},
    {"binding-confirm", shootBindingConfirm},
    {"binding-bound", shootBindingBound},
    {"tip-warning", shootTipWarning},
    {"t4-intro", shootT4Intro},
    {"t4-eligible", shootT4Eligible},
    {"t4-not-eligible", shootT4NotEligible},
    {"feedback-menu", shootFeedbackMenu},
    {"feedback-bug", shootFeedbackBug},
    {"feedback-kind-dialog", shootFeedbackKindDialog},
    {"feedback-history", shootFeedbackHistory},
    // The network's notices on the dashboard, last: they change what the network serves.
    {"home-notices", shootHomeNotices},
    {"banner-dialog", shootBannerDialog},
    {"notice-list", shootNoticeList},
    // A real storage move, after all the others: the storage stays in its new folder.
    {"migration-done", shootMigrationDone},
};
} // namespace

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: client_shots OUT_DIR LANG [state...]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString lang = QString::fromLocal8Bit(argv[2]);
    QStringList wanted;
    for (int i = 3; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    const QStringList states = [] {
        QStringList names;
        for (const Shot &shot : kShots)
            names << QLatin1String(shot.state);
        return names;
    }();
    if (wanted.isEmpty())
        wanted = states;
    for (const QString &state : wanted) {
        if (!states.contains(state)) {
            std::fprintf(stderr, "unknown state %s (known: %s)\n", qPrintable(state),
                         qPrintable(states.join(' ')));
            return 2;
        }
    }
    QDir().mkpath(out);

    // The program's own start-up.
    QApplication app(argc, argv);
    AppStart::prepare(app);
    StateMyApp root;
    root.start();
    QQuickWindow *window = root.window();
    if (window == nullptr) {
        say(QStringLiteral("no window"));
        return 1;
    }
    if (!waitFor([&] { return root.startupFinished(); }, 30000)) {
        say(QStringLiteral("the home page did not appear within 30 s"));
        return 1;
    }
    waitMs(1500);

    int failures = 0;
    for (const QString &state : states) {
        if (!wanted.contains(state))
            continue;
        const QString path = QDir(out).filePath(state + QLatin1Char('-') + lang + QStringLiteral(".png"));
        const Shot &shot = kShots[states.indexOf(state)];
        const bool ok = shot.shoot != nullptr ? shot.shoot(window, path) : shootFromRoot(root, state, path);
        failures += ok ? 0 : 1;
    }
    // The node is stopped so that the next run starts from the same place.
    root.exitApplication();
    AppStart::finish();
    return failures == 0 ? 0 : 3;
}
