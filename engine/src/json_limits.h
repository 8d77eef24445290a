#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nodecore {

// Bounds on a JSON text that comes from outside the engine (a server's reply, a request, a file
// another program may have written). The depth is the one the client's own parser refuses
// beyond, so a value the engine keeps can always be copied, compared and written without the
// recursion of those operations running out of stack. The count of values bounds the memory a
// parsed text may take (each value costs several times the byte or two it takes in the text).
constexpr std::size_t maxJsonDepth = 1024;
constexpr std::size_t maxJsonValues = 1'000'000;

// True when `text` nests arrays and objects no deeper than `maxDepth` and holds no more than
// `maxValues` values. Reads the text once, without recursion; says nothing about whether it is
// valid JSON (the parser decides that).
bool withinJsonBounds(std::string_view text, std::size_t maxDepth = maxJsonDepth,
                      std::size_t maxValues = maxJsonValues);

// Parses outside text: a discarded value when it is not JSON or goes beyond the bounds.
template <class Json = nlohmann::json> Json parseOutsideJson(std::string_view text) {
    if (!withinJsonBounds(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

// A whole number taken from outside JSON, when it is one and `T` holds it: a float with no
// fraction counts, a number beyond the range of `T` (1e300, 2^64 - 1 for a signed type) does
// not, so no conversion out of range ever happens.
template <class T, class Json> std::optional<T> wholeNumber(const Json &value) {
    using Limits = std::numeric_limits<T>;
    if (value.is_number_unsigned()) {
        const auto n = value.template get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(Limits::max()))
            return std::nullopt;
        return static_cast<T>(n);
    }
    if (value.is_number_integer()) {
        const auto n = value.template get<std::int64_t>();
        if (n < static_cast<std::int64_t>(Limits::min()) ||
            (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(Limits::max())))
            return std::nullopt;
        return static_cast<T>(n);
    }
    if (value.is_number_float()) {
        const double d = value.template get<double>();
        // 2^digits is the first value past the range; the lowest is exact as a double.
        if (!std::isfinite(d) || std::trunc(d) != d || d < static_cast<double>(Limits::min()) ||
            d >= std::ldexp(1.0, Limits::digits))
            return std::nullopt;
        return static_cast<T>(d);
    }
    return std::nullopt;
}

} // namespace nodecore
