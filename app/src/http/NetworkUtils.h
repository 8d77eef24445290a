#pragma once

#include "http/HttpExchange.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

// The computer's public IP address, learnt from the ordered list of IP-echo services: each is
// asked in turn with a short time-out until one answers with an address.
class NetworkUtils {
public:
    // The address, or "Unknown" when no service gave one.
    static QCoro::Task<QString> getUserIP();
    // One client for all attempts of a lookup; standard certificate verification.
    static HttpClient getHttpClient();
    // The address in one answer body, or nothing.
    static std::optional<QString> _extractIPFromResponse(const QString &body);

    // Per-service wait (3 s) and the pause after a failed service (100 ms).
    static void setAttemptTimeout(std::chrono::milliseconds timeout);
    static void setPause(std::chrono::milliseconds pause);
};
