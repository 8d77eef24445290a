/*
 * Keeps the client's folder paths and version in static members and runs the startup sequence. The
 * path getters fill their cache from the folder helpers without touching the disk. init first
 * creates both folders and stores what the creating helpers return, so a failed mkpath stops init
 * with a BridgeError before any later step runs. The plug-in steps are plain function pointers set
 * beforehand, and a null one is skipped. The daemon bridge is looked up in the service registry
 * rather than owned here.
 */
#include "bridge/BridgeMgr.h"

#include "core/ServiceRegistry.h"

#include "bridge/BridgeError.h"
#include "bridge/DaemonBridge.h"
#include "core/AppFolders.h"
#include "core/AppInfo.h"
#include "logs/FolderUtils.h"

#include <QDir>
#include <QFileInfo>

// An empty value means "not read yet". A folder helper that returned an empty path would therefore
// be asked again on every call.
QString BridgeMgr::_appDocPath;
QString BridgeMgr::_appStorageDocPath;
QString BridgeMgr::_appVersion;
// Null by default. init and initVersionInfo check each step for null before calling it.
BridgeMgr::LogManagerStep BridgeMgr::_logManagerStep = nullptr;
BridgeMgr::MinerBridgeStep BridgeMgr::_minerBridgeStep = nullptr;
BridgeMgr::VersionStep BridgeMgr::_versionStep = nullptr;

namespace {

// The app data and app storage directories are named in one place, with the other folders.
QString appDataDir() {
    return FolderUtils::appDocDir();
}

QString appStorageDir() {
    return AppFolders::appStorageDir();
}

// mkpath also succeeds on an existing directory, so only a real failure throws. The file check
// only picks the clearer message when a plain file occupies the path.
QString created(const QString &path) {
    if (!QDir().mkpath(path)) {
        const QFileInfo info(path);
        if (info.exists() && !info.isDir())
            throw BridgeError(
                QStringLiteral("cannot create the folder %1: a file of that name is in the way").arg(path));
        throw BridgeError(QStringLiteral("cannot create the folder %1").arg(path));
    }
    return path;
}

} // namespace

QString BridgeMgr::initAppDocDir() {
    return created(appDataDir());
}

QString BridgeMgr::initAppDocDir2() {
    return created(appStorageDir());
}

QString BridgeMgr::appDocPath() {
    if (_appDocPath.isEmpty())
        _appDocPath = appDataDir();
    return _appDocPath;
}

QString BridgeMgr::appStorageDocPath() {
    if (_appStorageDocPath.isEmpty())
        _appStorageDocPath = appStorageDir();
    return _appStorageDocPath;
}

// The first call reads the version through initVersionInfo, which also passes it to the version
// step. A call made before init therefore notifies that step too.
QString BridgeMgr::appVersion() {
    if (_appVersion.isEmpty())
        initVersionInfo();
    return _appVersion;
}

void BridgeMgr::initVersionInfo() {
    _appVersion = AppInfo::version();
    if (_versionStep != nullptr)
        _versionStep(_appVersion);
}

DaemonBridge &BridgeMgr::dBridge() {
    // Lives until the exit path, which stops the channel before it empties the registry.
    return ServiceRegistry::instance<DaemonBridge>();
}

void BridgeMgr::setLogManagerStep(LogManagerStep step) {
    _logManagerStep = step;
}

void BridgeMgr::setMinerBridgeStep(MinerBridgeStep step) {
    _minerBridgeStep = step;
}

void BridgeMgr::setVersionStep(VersionStep step) {
    _versionStep = step;
}

// The order matters: the folders exist before any step runs, and the poller step receives the
// bridge only after the bridge's own init has finished. A throw from any step or from
// dBridge().init() leaves this task, and the later steps do not run.
QCoro::Task<> BridgeMgr::init() {
    _appDocPath = initAppDocDir();
    _appStorageDocPath = initAppDocDir2();
    initVersionInfo();
    if (_logManagerStep != nullptr)
        co_await _logManagerStep();
    co_await dBridge().init();
    if (_minerBridgeStep != nullptr)
        co_await _minerBridgeStep(&dBridge());
}
