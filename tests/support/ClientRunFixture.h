#pragma once

// The whole client started in the test's process as main() starts it, against a local network
// whose addresses are laid over the client's assets; for the end-to-end tests that drive its
// window. start() and stop() are called from initTestCase and cleanupTestCase: start() fails
// the current test (QVERIFY) at the first step that does not happen.
#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "kit/DialogHost.h"
#include "startup/AppStart.h"
#include "startup/StateMyApp.h"

#include "DevnetProcess.h"
#include "QmlTree.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class ClientRunFixture {
public:
    // The network, the assets pointing at it, then the program up to its home page.
    void start() {
        QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
        // The client's assets with the local network's addresses laid over them.
        QVERIFY(_assets.isValid());
        QVERIFY2(devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), _assets.path()),
                 qPrintable(devnet.errorText()));
        qputenv("HALVO_ASSETS_DIR", _assets.path().toUtf8());

        // The program's own start, as main() does it.
        AppStart::prepare(*qApp);
        app = std::make_unique<StateMyApp>();
        app->start();
        QVERIFY(app->window());
        QTRY_VERIFY_WITH_TIMEOUT(app->startupFinished(), 30000);
        QTRY_VERIFY(QmlTree::find(scene(), QStringLiteral("IndexPage")));
    }

    // The node stopped if it runs, the program ended, then the network.
    void stop() {
        if (app && BridgeMgr::dBridge().nodeState().running()) {
            const auto stopping = BridgeMgr::dBridge().stopDaemon();
            QTRY_VERIFY_WITH_TIMEOUT(!BridgeMgr::dBridge().nodeState().running(), 20000);
        }
        DialogHost::instance()->closeAll();
        app.reset();
        devnet.stop();
        AppStart::finish();
    }

    QQuickItem *scene() const { return app->window()->contentItem(); }

    DevnetProcess devnet;
    std::unique_ptr<StateMyApp> app;

private:
    QTemporaryDir _assets;
};
