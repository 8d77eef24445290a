#pragma once

#include "bridge/EngineReply.h"

#include <QList>
#include <QString>

// The typed results of the engine's requests, each read from the reply's "data" once, in the
// bridge. Every result keeps its reply, so a caller can show the engine's code and message.

// One access point as the engine measured it: its address and the round trip in milliseconds
// (9999 for one that did not answer).
struct LocatorLatency {
    QString locator;
    qint64 timeout = 0;

    bool operator==(const LocatorLatency &) const = default;
};

// The answer to "checkLocators".
struct LocatorsResult {
    EngineReply reply;
    // The access points in the engine's order; empty unless the reply succeeded and its list
    // could be read.
    QList<LocatorLatency> locators;
    // Why the list of a successful reply could not be read (not a list, an entry without a text
    // "locator" or a whole "timeout"); empty when it was read.
    QString listError;

    static LocatorsResult from(const EngineReply &reply);
};

// The answer to "stateFreeUpDisk" and "reqFreeUpDisk": code 0 when a release may start (or has
// finished), otherwise the engine's refusal.
struct FreeUpState {
    EngineReply reply;
    // When the next release is allowed, in seconds since the epoch; 0 when the reply names no
    // such time.
    qint64 nextTime = 0;

    bool ok() const { return reply.ok(); }
    static FreeUpState from(const EngineReply &reply);
};

// The answer to "downloadProgress".
struct DownloadProgress {
    double totalSize = 0;
    double doneSize = 0;
    // "downloading", "done" or "failed"; "failed" as well when the engine knows no such download
    // or its reply cannot be read.
    QString status;
    // Why a download failed, when the engine said.
    QString error;

    bool failed() const { return status == QLatin1String("failed"); }
    static DownloadProgress from(const EngineReply &reply);
};

// The answer to "sign": the node's signature of a text.
struct SignResult {
    EngineReply reply;
    // Empty unless the reply succeeded.
    QString signature;

    static SignResult from(const EngineReply &reply);
};
