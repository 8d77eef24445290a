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
// `unreachableLatency`.
class Locators {
public:
    static constexpr long long unreachableLatency = 9999;
    static constexpr auto pingTimeout = std::chrono::seconds(5);

    static Outcome check(const std::string &endpoint, std::vector<LocatorLatency> &out);
};

} // namespace nodecore
