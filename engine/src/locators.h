#pragma once

#include "outcome.h"

#include <chrono>
#include <string>
#include <vector>

namespace nodecore {

struct LocatorLatency {
    std::string locator;
    long long timeout = 0; // milliseconds
};

// Measures the network's access points: fetches their list from `endpoint` (the REST call
// of the access-point list) and times one real request to each ("<locator>/ping"), all at
// once. An access point that does not answer, or answers with an error, is reported with
// `unreachableLatency`. Each access point has `limit` to answer; as they are timed together, a
// whole check lasts about the list fetch plus one `limit`, however many do not answer.
class Locators {
public:
    static constexpr long long unreachableLatency = 9999;
    static constexpr auto pingTimeout = std::chrono::milliseconds(5000);
    static constexpr auto minPingTimeout = std::chrono::milliseconds(100);
    static constexpr auto maxPingTimeout = std::chrono::milliseconds(60000);

    static Outcome check(const std::string &endpoint, std::vector<LocatorLatency> &out,
                         std::chrono::milliseconds limit = pingTimeout);
};

} // namespace nodecore
