/*
 * Lists the codes the engine reports: Ok is zero and each failure is a distinct negative value
 * from -975 to -999.
 */
#pragma once

// The engine's failure codes. The client maps each to a translated message.
namespace nodecore {

// An unscoped enum with int as its base, so each value converts implicitly to a plain integer.
enum Code : int {
    Ok = 0,
    RepoInUse = -975,
    DaemonStopFailed = -976,
    DaemonIsStopped = -977,
    DaemonStartFailed = -978,
    DaemonStarting = -979,
    DaemonAlreadyStarted = -980,
    StateFreeUpDiskError = -981,
    ReqFreeUpDiskError = -982,
    FreeUpDiskInProgress = -983,
    WebServerError = -984,
    EdgeNetworkError = -985,
    EdgeRestartFailed = -986,
    NewEdgeApiError = -987,
    DownloadFileFailed = -988,
    ConfigFilePermissionError = -989,
    ConfigLocalDiskLoadError = -990,
    ConfigStoragePathInvalid = -991,
    ConfigInvalid = -992,
    PrivateKeyError = -993,
    OpenPathError = -994,
    SignHashEmpty = -995,
    ResponseInvalid = -996,
    RequestInvalid = -997,
    RepoPathInvalid = -998,
    Untracked = -999,
};

} // namespace nodecore
