#pragma once

// What the home page's tests share: a daemon bridge over the scripted engine, the node's own
// configuration file, and small chores.
#include "bridge/DaemonBridge.h"
#include "bridge/NodeState.h"
#include "ffi/IsolateCallAgent.h"
#include "ffi/NativeL2.h"
#include "services/GlobalService.h"

#include "RunTask.h"
#include "ScriptedEngine.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <chrono>
#include <stdexcept>

namespace HomeTestSupport {

using namespace std::chrono_literals;

// A daemon bridge over its own channel to the scripted engine, feeding the app-wide state.
struct ScriptedBridge {
    ScriptedEngine engine;
    IsolateCallAgent agent{ScriptedEngine::path()};
    NativeL2 native{&agent};
    DaemonBridge bridge{native};

    ScriptedBridge() {
        bridge.setRetryDelay(5ms);
        bridge.setNodeState(&NodeState::instance());
        runTask(bridge.loadDaemonConfig());
    }
    ~ScriptedBridge() { engine.reset(); }
};

inline QString nodeConfigPath() {
    return QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml"));
}

inline QCoro::Task<> finished() {
    co_return;
}

inline QCoro::Task<> failingChore() {
    throw std::runtime_error("a chore that fails");
    co_return;
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace HomeTestSupport
