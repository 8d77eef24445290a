// Boots the client as the program does (same wiring, same start-up, same window), drives it to
// named states and saves the window of each as a PNG, for a person to look at.
//
// Usage: client_shots OUT_DIR LANG [state...]
//   states: home-stopped, error-sheet, device-sheet, device-sheet-lookup, home-running,
//           access-points, settings-about, update-dialog, update-progress, logs
//   (default: all of them, in that order)
//   files:  OUT_DIR/<state>-<LANG>.png
// The language comes from "userlanguage.txt" in the working directory, as for the program;
// scripts/screenshot prepares it, a local network and the assets pointing at it.
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "core/ServiceRegistry.h"
#include "http/ClientAddresses.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogDeviceInfoHelper.h"
#include "kit/DialogHost.h"
#include "logs/LogEntry.h"
#include "logs/LogManager.h"
#include "pages/home/StateNodeStatusCard.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "pages/home/locators/LatencyDataProvider.h"
#include "services/AppInfoManager.h"
#include "services/GlobalService.h"
#include "services/UpdateAppDialog.h"
#include "startup/AppStart.h"
#include "startup/AppWiring.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QCoroTask>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <functional>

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

bool shootHomeStopped(QQuickWindow *window, const QString &path) {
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
    const bool ok = save(window, path);
    DialogHost::instance()->closeAll();
    waitMs(300);
    return ok;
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
    const bool ok = save(window, path);
    DialogHost::instance()->closeAll();
    holdIpEchoes(false);
    waitMs(300);
    return ok;
}

bool shootHomeRunning(QQuickWindow *window, const QString &path) {
    QObject *card = findByName(window, QStringLiteral("stateNodeStatusCard"));
    if (card == nullptr) {
        // Not a failure of the run: the other pictures are still wanted.
        say(QStringLiteral("the home page has no \"stateNodeStatusCard\" yet: home-running skipped"));
        return true;
    }
    GlobalService &global = GlobalService::instance();
    if (!(global.running() && global.online()))
        QMetaObject::invokeMethod(card, "_onAction",
                                  Q_ARG(StateNodeStatusCard::ActionKind, StateNodeStatusCard::Start));
    if (!waitFor([&] { return global.running() && global.online() && !global.loadingWaiting(); }, 60000)) {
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
    const bool ok = save(window, path);
    DialogHost::instance()->closeAll();
    waitMs(300);
    return ok;
}

// The settings page on its about pane, once the pane's first version check has answered.
bool shootSettingsAbout(QQuickWindow *window, const QString &path) {
    auto *index = findByName(window, QStringLiteral("indexPageState"));
    if (index == nullptr)
        return false;
    QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 3));
    waitMs(400);
    QObject *page = findByName(window, QStringLiteral("PageSettingPage"));
    QObject *logic = page != nullptr ? page->property("logic").value<QObject *>() : nullptr;
    if (logic == nullptr) {
        say(QStringLiteral("the settings page has no logic"));
        return false;
    }
    QMetaObject::invokeMethod(logic, "select", Q_ARG(int, 3));
    waitFor([] { return AppInfoManager::instance().hasNewVersion(); }, 10000);
    waitMs(400);
    // The automatic update dialog may have opened over the page meanwhile.
    DialogHost::instance()->closeAll();
    waitMs(400);
    return save(window, path);
}

// The update dialog as the automatic check opens it (550 high), over the dashboard.
bool shootUpdateDialog(QQuickWindow *window, const QString &path) {
    auto *index = findByName(window, QStringLiteral("indexPageState"));
    if (index != nullptr)
        QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, 0));
    detachForShots(AppInfoManager::instance().getNewVer());
    waitFor([] { return AppInfoManager::instance().hasNewVersion(); }, 10000);
    UpdateAppDialog::open(550);
    waitMs(600);
    const bool ok = save(window, path);
    DialogHost::instance()->closeAll();
    waitMs(300);
    return ok;
}

// The download's progress dialog over the update dialog, part-way.
bool shootUpdateProgress(QQuickWindow *window, const QString &path) {
    detachForShots(AppInfoManager::instance().getNewVer());
    waitFor([] { return AppInfoManager::instance().hasNewVersion(); }, 10000);
    UpdateAppDialog::open(550);
    DialogHost::instance()->open(DialogKind::DownloadProgress, {{QStringLiteral("progress"), 0.37}}, {});
    waitMs(900);
    const bool ok = save(window, path);
    DialogHost::instance()->closeAll();
    waitMs(300);
    return ok;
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
    const QStringList order{QStringLiteral("home-stopped"),    QStringLiteral("error-sheet"),
                            QStringLiteral("device-sheet"),    QStringLiteral("device-sheet-lookup"),
                            QStringLiteral("home-running"),    QStringLiteral("access-points"),
                            QStringLiteral("settings-about"),  QStringLiteral("update-dialog"),
                            QStringLiteral("update-progress"), QStringLiteral("logs")};
    if (wanted.isEmpty())
        wanted = order;
    for (const QString &state : wanted) {
        if (!order.contains(state)) {
            std::fprintf(stderr, "unknown state %s (known: %s)\n", qPrintable(state),
                         qPrintable(order.join(' ')));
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
    for (const QString &state : order) {
        if (!wanted.contains(state))
            continue;
        const QString path = QDir(out).filePath(state + QLatin1Char('-') + lang + QStringLiteral(".png"));
        bool ok = false;
        if (state == QLatin1String("home-stopped"))
            ok = shootHomeStopped(window, path);
        else if (state == QLatin1String("error-sheet"))
            ok = shootErrorSheet(window, path);
        else if (state == QLatin1String("device-sheet"))
            ok = shootDeviceSheet(window, path);
        else if (state == QLatin1String("device-sheet-lookup"))
            ok = shootDeviceSheetLookup(window, path);
        else if (state == QLatin1String("access-points"))
            ok = shootAccessPoints(window, path);
        else if (state == QLatin1String("settings-about"))
            ok = shootSettingsAbout(window, path);
        else if (state == QLatin1String("update-dialog"))
            ok = shootUpdateDialog(window, path);
        else if (state == QLatin1String("update-progress"))
            ok = shootUpdateProgress(window, path);
        else if (state == QLatin1String("logs"))
            ok = shootLogs(window, path);
        else
            ok = shootHomeRunning(window, path);
        failures += ok ? 0 : 1;
    }
    // The node is stopped so that the next run starts from the same place.
    root.exitApplication();
    AppStart::finish();
    return failures == 0 ? 0 : 3;
}
