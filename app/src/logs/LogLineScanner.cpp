/*
 * Checks a log line against one fixed compact shape and measures its four texts, finding the only
 * bytes that matter inside a JSON text (quote, backslash and control character) through a 64-bit
 * mask for each 64-byte window. scan() matches the fixed separators and calls textEnd() for each
 * text. textEnd() hops from special byte to special byte through next(), which reuses the mask
 * while the position stays inside the current window and calls load() otherwise. The window is
 * kept across calls, so it is reused only when lines are scanned forward in order.
 */
#include "logs/LogLineScanner.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define HALVO_SCAN_SSE2 1
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace {

constexpr std::ptrdiff_t kWindow = 64;

inline bool special(unsigned char c) {
    return c == '"' || c == '\\' || c < 0x20;
}

inline int lowestBit(std::uint64_t mask) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanForward64(&index, mask);
    return int(index);
#else
    return __builtin_ctzll(mask);
#endif
}

#ifdef HALVO_SCAN_SSE2
// Sixteen bytes give 16 mask bits, with bit i set when p[i] is special; movemask gathers the
// compare results one bit per byte.
inline std::uint64_t specials16(const char *p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // A byte is a control character when min(byte, 0x1F) is the byte itself.
    const __m128i hit = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
        _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v));
    return std::uint64_t(unsigned(_mm_movemask_epi8(hit)));
}
#endif

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

template <std::size_t N> inline bool at(const char *p, const char *end, const char (&text)[N]) {
    return std::size_t(end - p) >= N - 1 && std::memcmp(p, text, N - 1) == 0;
}

} // namespace

void LogLineScanner::load(const char *from) {
    _window = from;
    // Full windows use four 16-byte SSE2 loads. The tail of the buffer, and every window without
    // SSE2, is checked byte by byte so that no read passes _end.
    if (_end - from >= kWindow) {
#ifdef HALVO_SCAN_SSE2
        _mask = specials16(from) | specials16(from + 16) << 16 | specials16(from + 32) << 32 |
                specials16(from + 48) << 48;
        return;
#endif
    }
    _mask = 0;
    const std::ptrdiff_t n = std::min<std::ptrdiff_t>(_end - from, kWindow);
    for (std::ptrdiff_t i = 0; i < n; ++i)
        if (special(static_cast<unsigned char>(from[i])))
            _mask |= std::uint64_t(1) << i;
}

const char *LogLineScanner::next(const char *from) {
    for (;;) {
        if (from < _window || from - _window >= kWindow) {
            if (from >= _end)
                return _end;
            load(from);
        }
        // Bits below the current position are cleared; for example, starting 5 bytes into the
        // window keeps bits 5 to 63.
        const std::uint64_t mask = _mask & (~std::uint64_t(0) << (from - _window));
        if (mask != 0)
            return _window + lowestBit(mask);
        // When no special byte is left in this window, the search goes on at the next window's
        // start, which load() then reads.
        from = _window + kWindow;
    }
}

const char *LogLineScanner::textEnd(const char *p, std::uint32_t &raw) {
    raw = 0;
    for (;;) {
        p = next(p);
        if (p >= _end)
            return nullptr;
        if (*p == '"')
            return p;
        if (*p != '\\')
            return nullptr; // a control character
        // Any backslash marks the whole text as escaped, so its decoding is left to the full
        // rules.
        raw = kEscaped;
        if (_end - p < 2)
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
            if (_end - p < 6 || !isHex(p[2]) || !isHex(p[3]) || !isHex(p[4]) || !isHex(p[5]))
                return nullptr;
            p += 6;
            break;
        default:
            return nullptr;
        }
    }
}

const char *LogLineScanner::scan(const char *p, std::uint32_t raw[4]) {
    if (!at(p, _end, "{\"level\":\""))
        return nullptr;
    p += kLevelAt;
    const auto field = [this, &p](std::uint32_t &length, const auto &separator) {
        const char *close = textEnd(p, length);
        // Lengths reaching kEscaped are refused so that the flag bit never overlaps a real length,
        // and the separator must follow the closing quote directly.
        if (close == nullptr || close - p >= std::ptrdiff_t(kEscaped) || !at(close, _end, separator))
            return false;
        length |= std::uint32_t(close - p);
        // sizeof counts the literal's terminating zero, hence minus one; for example, the ts
        // separator is 8 bytes, the same as kTsGap.
        p = close + (sizeof(separator) - 1);
        return true;
    };
    if (!field(raw[0], "\",\"ts\":\"") || !field(raw[1], "\",\"msg\":\"") ||
        !field(raw[2], "\",\"logger\":\"") || !field(raw[3], "\"}"))
        return nullptr;
    if (p < _end && *p == '\r')
        ++p;
    if (p == _end)
        return p;
    return *p == '\n' ? p + 1 : nullptr;
}
