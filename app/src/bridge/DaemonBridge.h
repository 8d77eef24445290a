#pragma once

#include "bridge/DaemonCfgs.h"
#include "bridge/DaemonRunResult.h"
#include "bridge/EngineResults.h"
#include "bridge/NodeState.h"
#include "ffi/NativeL2.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

// The client's one road to the node daemon: builds every engine request, retries and verifies
// the start and the stop, keeps the last daemon state and polls it every 5 seconds, announces
// it through its node state, and owns the node configuration. Lives on the event loop; one instance
// for the run (BridgeMgr::dBridge), tests make their own over a channel of their choice.
class DaemonBridge : public QObject {
    Q_OBJECT
public:
    explicit DaemonBridge(NativeL2 &native = NativeL2::instance(), QObject *parent = nullptr);
    ~DaemonBridge() override;

    // The node state this bridge feeds: every applied state and the IP error. A bridge feeds an
    // object of its own until it is given another (the run's bridge feeds NodeState::instance()).
    NodeState &nodeState() { return *_state; }
    const NodeState &nodeState() const { return *_state; }
    void setNodeState(NodeState *state) { _state = state != nullptr ? state : &_ownState; }
    // Pause after a failed attempt and before each verification round (1 s in the product).
    void setRetryDelay(std::chrono::milliseconds delay) { _retryDelay = delay; }
    // Period of the state poll (5 s in the product).
    void setStatePollInterval(std::chrono::milliseconds interval);

    // The daemon's repository: the app data directory joined with ".halvoedge".
    static QString edgeHomeDir();
    // The engine's own log file in the application log directory.
    static QString edgeLogPath();
    // Where installers are downloaded: the documents folder followed by "/downloadFile".
    static QString downloadDir();
    // The installer of `version` in downloadDir: "<version>_halvo.exe" on Windows,
    // "<version>_halvo.deb" elsewhere. "" when the version is not made of digits and dots only
    // (it comes from the network and must not steer the path).
    static QString installerPath(const QString &version);
    // The copy of the default configuration in the app data directory.
    static QString halvoL2ConfigPath();
    // Replaces the file at `path` with the default configuration asset's bytes.
    static void copyAssetToFileSystem(const QString &path);
    // The node's own configuration file (in the daemon's repository).
    static QString nodeConfigPath();
    // Why the node's own configuration file at `path` is damaged (not TOML, no section
    // Network), or empty when it reads as a configuration. A damaged file is what loading
    // repairs: it is kept as "<path>.damaged" and a rebuilt one takes its place. Throws
    // BridgeError when the file cannot be read at all; `parsed`, when given, receives the file.
    static QString nodeConfigDamage(const QString &path, std::optional<KvMap> *parsed = nullptr);

    // The node configuration; fails with a BridgeError before the first load.
    DaemonCfgs &cfgs();
    bool hasCfgs() const { return _cfgs != nullptr; }
    bool isChecking() const { return _isChecking; }
    bool isActivated() const { return _stateTimer != nullptr; }

    // Loads the configuration, starts the state poll, checks once and, while the node has no
    // id, sends the configuration. A second call fails with "daemon bridge already been
    // activated" (after reloading the configuration).
    QCoro::Task<> init();
    // Copies the asset, lays the node's own configuration over it and replaces `cfgs`. A
    // failure leaves the empty configuration.
    QCoro::Task<> loadDaemonConfig();
    // True once after a load found the node's own configuration damaged: the file was kept
    // beside it as "config.toml.damaged" and rebuilt from the asset and what could be read.
    bool takeConfigRepairNotice();

    QCoro::Task<DaemonRunResult> startDaemon();
    QCoro::Task<DaemonRunResult> stopDaemon();
    // The "state" reply text; a reply with code 0 is applied (running, online).
    QCoro::Task<QString> daemonState();
    // The requests below fail with a BridgeError when the engine's reply cannot be read (not a
    // JSON object with a numeric code); downloadProgress, downloadCancel and sign never do.
    QCoro::Task<EngineReply> restart();
    // ok() when the engine stored the configuration. The caller reloads after that.
    QCoro::Task<EngineReply> writeDaemonCfgs();
    // The node's signature of `hash`; an unreadable reply comes back as such.
    QCoro::Task<SignResult> sign(QString hash);
    QCoro::Task<LocatorsResult> checkLocators(QString endpoint);
    // Asks the engine to download content `cid` into `filePath` from the configured access
    // point; ok() when the download runs. The download goes on in the engine after the reply.
    QCoro::Task<EngineReply> downloadFile(QString cid, QString filePath);
    // The state of the download into `filePath`.
    QCoro::Task<DownloadProgress> downloadProgress(QString filePath);
    // True when the engine stopped a download of that path.
    QCoro::Task<bool> downloadCancel(QString filePath);
    QCoro::Task<FreeUpState> stateFreeUpDisk();
    QCoro::Task<FreeUpState> stateFreeUpDiskResp();
    QCoro::Task<FreeUpState> reqFreeUpDisk(qint64 size);

    // Applies a state to the node state.
    void updateEdgeExeState(bool running, bool online);

signals:
    // A load rebuilt a damaged node configuration (see takeConfigRepairNotice).
    void configRepaired();

private:
    // Up to `count` attempts a second apart, until one succeeds or answers `settledCode` (0: none).
    QCoro::Task<QString> _retryJsonCall(QString request, int count, int settledCode = 0);
    QCoro::Task<bool> _verifyDaemonRunning();
    QCoro::Task<bool> _verifyDaemonStopped();
    QCoro::Task<> _checkEdgeExeState();
    QCoro::Task<> _setConfig();
    // The decoded reply; a BridgeError when it cannot be read.
    QCoro::Task<EngineReply> _decodedCall(QString request);
    void _repairNodeConfig(const QString &path, const QString &damage, KvMap &defaults);

    NativeL2 &_native;
    NodeState _ownState;
    NodeState *_state = &_ownState;
    std::shared_ptr<DaemonCfgs> _cfgs;
    QTimer *_stateTimer = nullptr;
    bool _isChecking = false;
    bool _configRepaired = false;
    std::chrono::milliseconds _retryDelay{1000};
    std::chrono::milliseconds _statePollInterval{5000};
};
