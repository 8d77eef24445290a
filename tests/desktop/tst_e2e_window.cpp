// The window as a member meets it, with the whole client in this process against a local
// network (which offers banners and a newer release): the launch shows one dialog at a time
// (the banner dialog first, the update dialog once it is closed, and no desktop notification of
// the new version while the window is seen); on a desktop without a system tray (the offscreen
// platform has none) closing the window minimises it, says how to quit, and "status" tells the
// truth; and an opener that fails says so.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "kit/DialogHost.h"
#include "kit/DialogKind.h"
#include "kit/DialogTipHelper.h"
#include "kit/UrlLauncher.h"
#include "pages/home/notices/AdDialogHelper.h"
#include "services/AppInfoManager.h"
#include "services/NodeNotifier.h"
#include "services/RailPage.h"
#include "services/UpdateAppDialog.h"
#include "startup/AppStart.h"
#include "startup/InstanceCommands.h"
#include "startup/StateMyApp.h"

#include "DevnetProcess.h"
#include "QmlTree.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

class TestE2eWindow : public QObject {
    Q_OBJECT

    DevnetProcess _devnet;
    QTemporaryDir _assets;
    std::unique_ptr<StateMyApp> _app;
    // What opened in the window's overlay, and the notifications, from the launch on.
    std::unique_ptr<QSignalSpy> _opened;
    std::unique_ptr<QSignalSpy> _notified;
    QStringList _openedHosted; // the file of each hosted view that opened

    int openedHosted(const QString &source) const { return int(_openedHosted.count(source)); }

    int openedCount(DialogKind::Kind kind) const {
        int count = 0;
        for (const QList<QVariant> &args : *_opened)
            if (args.at(1).value<DialogKind::Kind>() == kind)
                ++count;
        return count;
    }
    // The last line of a "status" answered by the run's commands, through a local socket.
    QJsonObject status(InstanceCommands &commands);

private slots:
    void initTestCase();
    void cleanupTestCase();
    void launchShowsOneDialogAtATime();
    void closeWithoutTrayMinimises();
    void failedOpenIsReported();
};

void TestE2eWindow::initTestCase() {
    QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
    QVERIFY(_assets.isValid());
    QVERIFY2(_devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), _assets.path()),
             qPrintable(_devnet.errorText()));
    qputenv("HALVO_ASSETS_DIR", _assets.path().toUtf8());

    AppStart::prepare(*qApp);
    _opened = std::make_unique<QSignalSpy>(DialogHost::instance(), &DialogHost::opened);
    connect(DialogHost::instance(), &DialogHost::opened, this, [this](int id) {
        _openedHosted << DialogHost::instance()->props(id).value(QStringLiteral("source")).toString();
    });
    _app = std::make_unique<StateMyApp>();
    _app->start();
    QVERIFY(_app->window());
    QVERIFY(_app->notifier());
    _notified = std::make_unique<QSignalSpy>(_app->notifier(), &NodeNotifier::notified);
    QTRY_VERIFY_WITH_TIMEOUT(_app->startupFinished(), 30000);
    QTRY_VERIFY(QmlTree::find(_app->window()->contentItem(), QStringLiteral("IndexPage")));
}

void TestE2eWindow::cleanupTestCase() {
    DialogHost::instance()->closeAll();
    _notified.reset();
    _app.reset();
    _devnet.stop();
    AppStart::finish();
}

void TestE2eWindow::launchShowsOneDialogAtATime() {
    // The first tick fetches the banners and asks for the newest version at the same time.
    QTRY_VERIFY_WITH_TIMEOUT(AdDialogHelper::dialogOpen(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(AppInfoManager::instance().hasNewVersion(), 30000);
    // The version's answer is in and the banner dialog is open: the update dialog waits.
    QTRY_VERIFY_WITH_TIMEOUT(!AppInfoManager::instance().isAsking(), 30000);
    QCoreApplication::processEvents();
    QCOMPARE(openedHosted(UpdateAppDialog::source), 0);
    QCOMPARE(DialogHost::instance()->count(), 1);
    // The member sees the window: the update dialog will say it, no notification as well.
    QVERIFY(!_notified->contains({QVariant::fromValue(NodeNotifier::NewVersion)}));

    const int banner = AdDialogHelper::dialogId();
    DialogHost::instance()->act(banner, QStringLiteral("close:false"));
    QTRY_VERIFY_WITH_TIMEOUT(!DialogHost::instance()->isOpen(banner), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(openedHosted(UpdateAppDialog::source), 1, 10000);
    QCOMPARE(DialogHost::instance()->count(), 1);
    QVERIFY(!_notified->contains({QVariant::fromValue(NodeNotifier::NewVersion)}));
    DialogHost::instance()->closeAll();
}

QJsonObject TestE2eWindow::status(InstanceCommands &commands) {
    QLocalServer server;
    const QString name = QStringLiteral("halvo-window-test-%1").arg(QCoreApplication::applicationPid());
    QLocalServer::removeServer(name);
    if (!server.listen(name))
        return {};
    QLocalSocket caller;
    caller.connectToServer(name);
    if (!server.waitForNewConnection(10000))
        return {};
    commands.handle(server.nextPendingConnection(), {{"cmd", "status"}});
    QByteArray text;
    QJsonObject last;
    QTest::qWaitFor(
        [&] {
            text += caller.readAll();
            for (const QByteArray &line : text.split('\n')) {
                const QJsonObject reply = QJsonDocument::fromJson(line).object();
                if (reply.value(QLatin1String("end")).toBool())
                    last = reply;
            }
            return !last.isEmpty();
        },
        30000);
    return last;
}

void TestE2eWindow::closeWithoutTrayMinimises() {
    QVERIFY2(!QSystemTrayIcon::isSystemTrayAvailable(), "this display has a system tray");
    QQuickWindow *window = _app->window();
    InstanceCommands commands(QStringLiteral("windowed"));
    commands.setWindowState([this] { return _app->windowState(); });
    commands.setReady();
    QCOMPARE(status(commands).value(QLatin1String("window")).toString(), QStringLiteral("shown"));

    const int confirmsBefore = openedCount(DialogKind::ConfirmTip);
    window->close();
    // Minimised, not hidden: the desktop's task list still has it.
    QTRY_VERIFY(window->windowStates() & Qt::WindowMinimized);
    QVERIFY(window->isVisible());
    QCOMPARE(_app->windowState(), QStringLiteral("minimised"));
    const QJsonObject minimised = status(commands);
    QCOMPARE(minimised.value(QLatin1String("window")).toString(), QStringLiteral("minimised"));
    QVERIFY(!minimised.value(QLatin1String("windowShown")).toBool());
    QVERIFY2(
        minimised.value(QLatin1String("message")).toString().contains(QStringLiteral("window minimised")),
        qPrintable(minimised.value(QLatin1String("message")).toString()));
    // The window says why, and how to quit, for when the member brings it back.
    QCOMPARE(openedCount(DialogKind::ConfirmTip), confirmsBefore + 1);

    // Brought back, closed again: minimised again, the explanation not repeated.
    _app->showWindow();
    QTRY_VERIFY(!(window->windowStates() & Qt::WindowMinimized));
    QCOMPARE(_app->windowState(), QStringLiteral("shown"));
    window->close();
    QTRY_VERIFY(window->windowStates() & Qt::WindowMinimized);
    QCOMPARE(openedCount(DialogKind::ConfirmTip), confirmsBefore + 1);
    _app->showWindow();
    DialogHost::instance()->closeAll();
}

void TestE2eWindow::failedOpenIsReported() {
    // No program here opens a folder: the log folder's button says so.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    qputenv("PATH", empty.path().toUtf8());
    qunsetenv("BROWSER");
    DialogTipHelper::instance()->close();
    QObject *index = _app->window()->findChild<QObject *>(QStringLiteral("indexPageState"));
    QVERIFY(index);
    QMetaObject::invokeMethod(index, "onRailClick", Q_ARG(int, RailPage::Logs));
    QQuickItem *button = nullptr;
    QTRY_VERIFY((button = QmlTree::find(_app->window()->contentItem(), QStringLiteral("openLogFolder"))) &&
                QmlTree::shown(button));
    // The page knows the log folder once the run's first log file is there.
    QObject *page = _app->window()->findChild<QObject *>(QStringLiteral("statePageLogs"));
    QVERIFY(page);
    QVERIFY(QTest::qWaitFor(
        [page] {
            QMetaObject::invokeMethod(page, "refresh");
            QTest::qWait(200);
            return !page->property("logDir").toString().isEmpty();
        },
        20000));
    QMetaObject::invokeMethod(button, "clicked");
    qputenv("PATH", path);
    QTRY_VERIFY(DialogTipHelper::instance()->showing());
    QCOMPARE(DialogTipHelper::instance()->title(), QStringLiteral("Unable to Open Folder"));
    QCOMPARE(DialogTipHelper::instance()->msg(),
             QDir::toNativeSeparators(page->property("logDir").toString()));
    DialogTipHelper::instance()->close();
}

QTEST_MAIN(TestE2eWindow)
#include "tst_e2e_window.moc"
