#pragma once

#include <QLoggingCategory>

// The client's named loggers. Their INFO and WARNING records are collected by the log manager
// into the daily log files; their debug lines go to the console only.
Q_DECLARE_LOGGING_CATEGORY(lcDaemonBridge)
Q_DECLARE_LOGGING_CATEGORY(lcMinerBridge)
Q_DECLARE_LOGGING_CATEGORY(lcMinerInfo)
