#pragma once

#include <QCoroTask>
#include <QString>

class DaemonBridge;

// The static holder of the client's bridges and folders. `init` runs once after the first
// frame: folders, version, log manager, daemon bridge, node-info poller, strictly in that
// order; a failing step ends it and the error reaches the caller.
class BridgeMgr {
public:
    // The steps that belong to the application logs and to the node-info poller are plugged
    // in by those parts; a step left unset is skipped.
    using LogManagerStep = QCoro::Task<> (*)();
    using MinerBridgeStep = QCoro::Task<> (*)(DaemonBridge *bridge);
    // Receives the program's version once it has been read (the update manager).
    using VersionStep = void (*)(const QString &version);

    static QCoro::Task<> init();
    // Reads the program's version from the build's package information.
    static void initVersionInfo();

    // The app data directory: the user's application-data folder joined with "halvoL2".
    static QString appDocPath();
    // The app storage directory: the working directory joined with "halvoL2" (the base of a
    // relative storage path). Taken once and kept for the run.
    static QString appStorageDocPath();
    static QString appVersion();
    static DaemonBridge &dBridge();

    // Return the app data / app storage directory, creating the folder when missing.
    static QString initAppDocDir();
    static QString initAppDocDir2();

    static void setLogManagerStep(LogManagerStep step);
    static void setMinerBridgeStep(MinerBridgeStep step);
    static void setVersionStep(VersionStep step);

private:
    static QString _appDocPath;
    static QString _appStorageDocPath;
    static QString _appVersion;
    static LogManagerStep _logManagerStep;
    static MinerBridgeStep _minerBridgeStep;
    static VersionStep _versionStep;
};
