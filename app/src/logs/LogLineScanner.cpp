#include "LogLineScanner.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define HALVO_SCAN_SSE2 1
#endif

namespace {

bool special(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

// The first quote, backslash or control character in [p, end), or `end`.
inline const char *findSpecial(const char *p, const char *end) {
#ifdef HALVO_SCAN_SSE2
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        // A byte is a control character when min(byte, 0x1F) is the byte itself.
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                         _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
        const unsigned mask = unsigned(_mm_movemask_epi8(hit));
        if (mask != 0) {
#if defined(_MSC_VER) && !defined(__clang__)
            unsigned long first = 0;
            _BitScanForward(&first, mask);
            return p + first;
#else
            return p + __builtin_ctz(mask);
#endif
        }
        p += 16;
    }
#endif
    while (p < end && !special(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The closing quote of the text whose body starts at `p`, or null when the body holds a control
// character or a malformed escape, or is not closed before `end`. Marks `raw` when it has escapes.
inline const char *textEnd(const char *p, const char *end, std::uint32_t &raw) {
    for (;;) {
        p = findSpecial(p, end);
        if (p >= end || *p != '\\')
            return p < end && *p == '"' ? p : nullptr;
        raw = LogLineScanner::kEscaped;
        if (end - p < 2)
            return nullptr;
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            p += 2;
            break;
        case 'u':
            if (end - p < 6 || !isHex(p[2]) || !isHex(p[3]) || !isHex(p[4]) || !isHex(p[5]))
                return nullptr;
            p += 6;
            break;
        default:
            return nullptr;
        }
    }
}

template <std::size_t N> inline bool at(const char *p, const char *end, const char (&text)[N]) {
    return std::size_t(end - p) >= N - 1 && std::memcmp(p, text, N - 1) == 0;
}

// One text and the separator after it; advances `p` to the next text's body.
template <std::size_t N>
inline bool field(const char *&p, const char *end, std::uint32_t &raw, const char (&separator)[N]) {
    raw = 0;
    const char *close = textEnd(p, end, raw);
    if (close == nullptr || close - p >= std::ptrdiff_t(LogLineScanner::kEscaped) ||
        !at(close, end, separator))
        return false;
    raw |= std::uint32_t(close - p);
    p = close + (N - 1);
    return true;
}

} // namespace

const char *LogLineScanner::scan(const char *p, const char *end, std::uint32_t raw[4]) {
    if (!at(p, end, "{\"level\":\""))
        return nullptr;
    p += kLevelAt;
    if (!field(p, end, raw[0], "\",\"ts\":\"") || !field(p, end, raw[1], "\",\"msg\":\"") ||
        !field(p, end, raw[2], "\",\"logger\":\"") || !field(p, end, raw[3], "\"}"))
        return nullptr;
    if (p < end && *p == '\r')
        ++p;
    if (p == end)
        return p;
    return *p == '\n' ? p + 1 : nullptr;
}
