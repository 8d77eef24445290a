/*
 * Scans the text once with a depth counter and a value counter, and tracks string state so
 * brackets and separators inside strings count for nothing.
 */
#include "json_limits.h"

namespace nodecore {

bool withinJsonBounds(std::string_view text, std::size_t maxDepth, std::size_t maxValues) {
    std::size_t depth = 0;
    std::size_t values = 1; // the top-level value; each separator and opening adds one
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > maxDepth)
                return false;
            // For example, [1,2] counts 3: one for the top-level value, one for the opening and
            // one for the comma.
            ++values;
            break;
        case ']':
        case '}':
            // A stray closer never takes the unsigned depth below zero.
            if (depth > 0)
                --depth;
            break;
        case ',':
        case ':':
            ++values;
            break;
        default:
            continue;
        }
        if (values > maxValues)
            return false;
    }
    return true;
}

} // namespace nodecore
