/*
 * Parses one log line as a JSON object in a single pass over its bytes, filling a LogEntry's four
 * texts and skipping the values of any other keys without building them. The state is the cursor
 * _p, the end _end and the error target _error; parse sets all three before any other member runs,
 * and fail writes its reason through _error. A text without escapes becomes a QString straight
 * from its bytes, level and logger reusing the last equal string. A text with escapes goes through
 * unescape into a scratch buffer. decodeText runs the same unescaping over bytes whose position is
 * already known.
 */
#include "logs/LogLineParser.h"

#include <cstring>

namespace {

// The depth limit for skipped values. A skipped value nested deeper than this fails with "nested
// too deeply", which bounds the recursion of skipValue.
constexpr int kMaxDepth = 64;

// This accepts only JSON white space: unlike the isSpace in LogEntries, it does not skip form feed
// or vertical tab.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Encodes a code point as 1 to 4 UTF-8 bytes; U+00E9, for example, gives 0xC3 0xA9. Its one caller
// replaces surrogates with U+FFFD first.
void appendUtf8(std::string &out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Reuses `cached` when it already holds these bytes (ASCII names such as "INFO").
void assignShared(QString &target, QString &cached, const char *data, qsizetype size) {
    // The cache is reused only when every byte is ASCII and equals the cached character at the
    // same index. Any other byte forces a fresh UTF-8 decode, which then becomes the new cache, so
    // target shares the cached data instead of allocating.
    if (cached.size() == size) {
        const char16_t *c = reinterpret_cast<const char16_t *>(cached.constData());
        qsizetype i = 0;
        while (i < size && c[i] == char16_t(static_cast<unsigned char>(data[i])) &&
               static_cast<unsigned char>(data[i]) < 0x80)
            ++i;
        if (i == size) {
            target = cached;
            return;
        }
    }
    cached = QString::fromUtf8(data, size);
    target = cached;
}

} // namespace

bool LogLineParser::fail(const char *reason) {
    *_error = QString::fromLatin1(reason);
    return false;
}

void LogLineParser::skipSpace() {
    while (_p < _end && isSpace(*_p))
        ++_p;
}

bool LogLineParser::readString(QString *into, Field field) {
    // _p is just past the opening quote.
    const char *start = _p;
    // This is the fast path: it scans for the closing quote and stops early at a backslash or
    // control character, which both need the slow path below.
    while (_p < _end) {
        const unsigned char c = static_cast<unsigned char>(*_p);
        if (c == '"' || c == '\\' || c < 0x20)
            break;
        ++_p;
    }
    if (_p >= _end)
        return fail("unterminated text");
    if (*_p == '"') {
        if (into != nullptr) {
            // Level and logger repeat from line to line, so they go through the parser's caches.
            // When into is null, as for a skipped key or value, nothing is decoded at all.
            if (field == Field::Level)
                assignShared(*into, _lastLevel, start, _p - start);
            else if (field == Field::Logger)
                assignShared(*into, _lastLogger, start, _p - start);
            else
                *into = QString::fromUtf8(start, _p - start);
        }
        ++_p;
        return true;
    }
    // Escapes (or a control character, which JSON forbids inside texts).
    _scratch.assign(start, _p - start);
    const char *reason = nullptr;
    const char *close = unescape(_p, _end, _scratch, reason);
    if (close == nullptr)
        return fail(reason);
    // unescape returns end when the bytes run out before any closing quote.
    if (close == _end)
        return fail("unterminated text");
    _p = close + 1;
    if (into != nullptr)
        *into = QString::fromUtf8(_scratch.data(), qsizetype(_scratch.size()));
    return true;
}

// Decodes JSON escapes from p into out until an unescaped quote. It returns a pointer to that
// quote, end when the bytes run out, or null with reason set on a control character or a bad
// escape.
const char *LogLineParser::unescape(const char *p, const char *end, std::string &out, const char *&reason) {
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"')
            return p;
        if (c < 0x20) {
            reason = "control character in text";
            return nullptr;
        }
        if (c != '\\') {
            out += char(c);
            ++p;
            continue;
        }
        // A backslash as the last byte has nothing to escape.
        if (++p >= end) {
            reason = "unterminated escape";
            return nullptr;
        }
        const char e = *p++;
        switch (e) {
        case '"':
            out += '"';
            break;
        case '\\':
            out += '\\';
            break;
        case '/':
            out += '/';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'u': {
            const auto hex4 = [&p, end](char32_t &value) {
                if (end - p < 4)
                    return false;
                value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int h = hexValue(p[i]);
                    if (h < 0)
                        return false;
                    value = value * 16 + char32_t(h);
                }
                p += 4;
                return true;
            };
            char32_t cp = 0;
            if (!hex4(cp)) {
                reason = "bad \\u escape";
                return nullptr;
            }
            if (cp >= 0xD800 && cp < 0xDC00 && end - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                const char *save = p;
                p += 2;
                char32_t low = 0;
                if (hex4(low) && low >= 0xDC00 && low < 0xE000)
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                else
                    p = save;
            }
            if (cp >= 0xD800 && cp < 0xE000)
                cp = 0xFFFD; // a lone surrogate cannot be written as UTF-8
            appendUtf8(out, cp);
            break;
        }
        default:
            reason = "bad escape";
            return nullptr;
        }
    }
    return end;
}

// No error is reported here. On a bad escape or control character the text decoded up to that
// point is returned, and decoding also stops at an unescaped quote.
QString LogLineParser::decodeText(QByteArrayView raw) {
    std::string text;
    text.reserve(size_t(raw.size()));
    const char *reason = nullptr;
    unescape(raw.data(), raw.data() + raw.size(), text, reason);
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Only the literal's own bytes are checked. Whatever follows is left to the caller, so "truex"
// fails later at the check for a comma or closing bracket.
bool LogLineParser::skipLiteral(const char *word) {
    const size_t n = std::strlen(word);
    if (size_t(_end - _p) < n || std::memcmp(_p, word, n) != 0)
        return fail("bad value");
    _p += n;
    return true;
}

// Follows JSON's number grammar: an optional minus, then 0 or digits without a leading zero, then
// an optional fraction and exponent that each need at least one digit. "-" and "1." fail here. In
// "01" only the 0 is taken, and the caller rejects the 1 that is left.
bool LogLineParser::skipNumber() {
    const char *start = _p;
    if (_p < _end && *_p == '-')
        ++_p;
    if (_p >= _end)
        return fail("bad number");
    if (*_p == '0') {
        ++_p;
    } else if (*_p >= '1' && *_p <= '9') {
        while (_p < _end && *_p >= '0' && *_p <= '9')
            ++_p;
    } else {
        return fail("bad number");
    }
    if (_p < _end && *_p == '.') {
        ++_p;
        const char *digits = _p;
        while (_p < _end && *_p >= '0' && *_p <= '9')
            ++_p;
        if (_p == digits)
            return fail("bad number");
    }
    if (_p < _end && (*_p == 'e' || *_p == 'E')) {
        ++_p;
        if (_p < _end && (*_p == '+' || *_p == '-'))
            ++_p;
        const char *digits = _p;
        while (_p < _end && *_p >= '0' && *_p <= '9')
            ++_p;
        if (_p == digits)
            return fail("bad number");
    }
    return _p > start;
}

// Skips one value of any kind without storing it, recursing into arrays and objects. Keys inside
// are still read by readString, so their escapes and control characters are checked.
bool LogLineParser::skipValue(int depth) {
    if (depth > kMaxDepth)
        return fail("nested too deeply");
    skipSpace();
    if (_p >= _end)
        return fail("missing value");
    switch (*_p) {
    case '"':
        ++_p;
        return readString(nullptr, Field::None);
    case '{':
    case '[': {
        const char close = *_p == '{' ? '}' : ']';
        const bool object = close == '}';
        ++_p;
        skipSpace();
        // This handles an empty container. A trailing comma, as in [1,], fails because the next
        // skipValue meets ']' and tries it as a number.
        if (_p < _end && *_p == close) {
            ++_p;
            return true;
        }
        for (;;) {
            if (object) {
                skipSpace();
                if (_p >= _end || *_p != '"')
                    return fail("expected a key");
                ++_p;
                if (!readString(nullptr, Field::None))
                    return false;
                skipSpace();
                if (_p >= _end || *_p != ':')
                    return fail("expected ':'");
                ++_p;
            }
            if (!skipValue(depth + 1))
                return false;
            skipSpace();
            if (_p < _end && *_p == ',') {
                ++_p;
                continue;
            }
            if (_p < _end && *_p == close) {
                ++_p;
                return true;
            }
            return fail("expected ',' or a closing bracket");
        }
    }
    case 't':
        return skipLiteral("true");
    case 'f':
        return skipLiteral("false");
    case 'n':
        return skipLiteral("null");
    // Any other character is tried as a number, so an unexpected one fails as "bad number".
    default:
        return skipNumber();
    }
}

// Fills out and returns true, or returns false with the reason in error, in which case out may be
// partly filled. Keys may come in any order and unknown keys are skipped. A repeated key among the
// four overwrites its earlier value.
bool LogLineParser::parse(QByteArrayView line, LogEntry &out, QString &error) {
    _p = line.data();
    _end = _p + line.size();
    _error = &error;
    // A UTF-8 byte order mark is not JSON; neither is anything but an object here.
    skipSpace();
    if (_p >= _end || *_p != '{')
        return fail("log line is not a JSON object");
    ++_p;
    // Holds one bit per field found, at the field's Field value, and is compared with all at the
    // end.
    unsigned seen = 0;
    skipSpace();
    if (_p < _end && *_p == '}') {
        ++_p;
    } else {
        for (;;) {
            skipSpace();
            if (_p >= _end || *_p != '"')
                return fail("expected a key");
            ++_p;
            // Keys are compared as raw bytes; the four names never need escapes.
            const char *key = _p;
            while (_p < _end && *_p != '"' && *_p != '\\')
                ++_p;
            Field field = Field::None;
            QString *target = nullptr;
            // A key that contains an escape is never one of the four. It is reread from its start
            // by readString, which checks its escapes, and is then treated as an unknown key.
            if (_p < _end && *_p == '"') {
                const QByteArrayView name(key, _p - key);
                if (name == "level") {
                    field = Field::Level;
                    target = &out.level;
                } else if (name == "ts") {
                    field = Field::Ts;
                    target = &out.ts;
                } else if (name == "msg") {
                    field = Field::Msg;
                    target = &out.msg;
                } else if (name == "logger") {
                    field = Field::Logger;
                    target = &out.logger;
                }
                ++_p;
            } else {
                _p = key;
                if (!readString(nullptr, Field::None))
                    return false;
            }
            skipSpace();
            if (_p >= _end || *_p != ':')
                return fail("expected ':'");
            ++_p;
            skipSpace();
            if (target != nullptr) {
                // Each of the four fields must be a text. Any other value fails at once, with the
                // same wording that fromJson uses.
                if (_p >= _end || *_p != '"') {
                    static const char *const names[] = {"", "level", "ts", "msg", "logger"};
                    *_error = QStringLiteral("log line: \"%1\" is not a text")
                                  .arg(QLatin1String(names[unsigned(field)]));
                    return false;
                }
                ++_p;
                if (!readString(target, field))
                    return false;
                seen |= 1u << unsigned(field);
            } else if (!skipValue(1)) {
                return false;
            }
            skipSpace();
            if (_p < _end && *_p == ',') {
                ++_p;
                continue;
            }
            if (_p < _end && *_p == '}') {
                ++_p;
                break;
            }
            return fail("expected ',' or '}'");
        }
    }
    skipSpace();
    // Only white space may follow the closing brace.
    if (_p != _end)
        return fail("text after the JSON object");
    constexpr unsigned all = (1u << unsigned(Field::Level)) | (1u << unsigned(Field::Ts)) |
                             (1u << unsigned(Field::Msg)) | (1u << unsigned(Field::Logger));
    // When several fields are missing, only the first in the order level, ts, msg, logger is
    // named.
    if (seen != all) {
        const char *missing = !(seen & (1u << unsigned(Field::Level))) ? "level"
                              : !(seen & (1u << unsigned(Field::Ts)))  ? "ts"
                              : !(seen & (1u << unsigned(Field::Msg))) ? "msg"
                                                                       : "logger";
        *_error = QStringLiteral("log line: \"%1\" is missing").arg(QLatin1String(missing));
        return false;
    }
    return true;
}
