/*
 * Scans the text once, skips string contents, and tracks nesting depth and a value count. It
 * returns false as soon as either one passes its bound.
 */
#include "core/JsonBounds.h"

namespace JsonBounds {

bool within(QStringView text, qsizetype values, qsizetype depth) {
    qsizetype level = 0;
    qsizetype count = 1; // the top-level value
    bool inString = false;
    bool escaped = false;
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (inString) {
            // Inside a string only escapes and the closing quote matter, so brackets, commas and
            // colons in text are not counted.
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
            continue;
        }
        switch (c) {
        case u'"':
            inString = true;
            break;
        case u'[':
        case u'{':
            if (++level > depth)
                return false;
            ++count;
            break;
        case u']':
        case u'}':
            if (level > 0)
                --level;
            break;
        case u',':
        case u':':
            ++count;
            break;
        default:
            continue;
        }
        // Example: "[1,2]" counts 1 for the top value, 1 for the opening and 1 for the comma,
        // which makes 3.
        if (count > values)
            return false;
    }
    return true;
}

} // namespace JsonBounds
