#pragma once

// A node's first start against a local network started here, for the tests that drive the
// client's bridges and the real engine: frequent heartbeats, the client's assets written by the
// network (its addresses), no node configuration from an earlier run, and the node's storage
// (under the working directory) in a folder of its own that goes away afterwards. start() is
// called from initTestCase and fails it (QVERIFY) at the first step that does not happen.
#include "bridge/BridgeMgr.h"

#include "DevnetProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class FirstStartFixture {
public:
    void start() {
        // The network hears from the node every 300 ms: online time, rewards and a return after
        // an outage show quickly.
        qputenv("HALVO_ENGINE_HEARTBEAT_MS", "300");
        QVERIFY2(devnet.start(), qPrintable(devnet.errorText()));
        QVERIFY(_assets.isValid());
        QVERIFY2(devnet.emitAssets(_assets.path()), qPrintable(devnet.errorText()));
        qputenv("HALVO_ASSETS_DIR", QFile::encodeName(_assets.path()));
        QVERIFY(QDir(QDir(BridgeMgr::initAppDocDir()).filePath(".halvoedge")).removeRecursively());
        QVERIFY(_work.isValid());
        QVERIFY(QDir::setCurrent(_work.path()));
    }
    void stop() { devnet.stop(); }

    DevnetProcess devnet;

private:
    QTemporaryDir _assets;
    QTemporaryDir _work;
};
