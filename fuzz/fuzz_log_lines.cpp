// The client's log line reading, differential: the fast path (LogLineScanner, which places the
// four texts of a line in the writers' compact shape without decoding) and the full parser
// (LogLineParser) must agree on every line the fast path takes. The input is a block of lines,
// walked the way the log reader walks a file.

#include "FuzzSupport.h"

#include "logs/LogEntry.h"
#include "logs/LogLineParser.h"
#include "logs/LogLineScanner.h"

#include <cstring>

namespace {

QString field(const char *line, const std::uint32_t raw[4], const std::int64_t at[4], int i) {
    const char *start = line + at[i];
    const qsizetype length = qsizetype(raw[i] & ~LogLineScanner::kEscaped);
    return (raw[i] & LogLineScanner::kEscaped) ? LogLineParser::decodeText(QByteArrayView(start, length))
                                               : QString::fromUtf8(start, length);
}

// True when every text survives UTF-8 (a lone surrogate, written as an escape, does not).
bool encodable(const LogEntry &e) {
    for (const QString *s : {&e.level, &e.ts, &e.msg, &e.logger})
        if (QString::fromUtf8(s->toUtf8()) != *s)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const char *begin = reinterpret_cast<const char *>(data);
    const char *end = begin + size;
    LogLineScanner scanner(end);
    LogLineParser parser;
    QString reason;
    const char *p = begin;
    while (p < end) {
        if (*p == '\n') {
            ++p;
            continue;
        }
        const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = nl != nullptr ? nl : end;
        std::uint32_t raw[4] = {};
        const char *next = scanner.scan(p, raw);
        LogEntry parsed;
        const bool ok = parser.parse(QByteArrayView(p, lineEnd - p), parsed, reason);
        if (next != nullptr) {
            FUZZ_CHECK(next == (nl != nullptr ? nl + 1 : end),
                       "the fast path ends the line at its line break");
            FUZZ_CHECK(ok, "a line the fast path takes is an entry for the full parser");
            std::int64_t at[4];
            LogLineScanner::offsets(raw, at);
            FUZZ_CHECK(at[3] + std::int64_t(raw[3] & ~LogLineScanner::kEscaped) < lineEnd - p,
                       "the texts lie inside the line");
            FUZZ_CHECK(field(p, raw, at, 0) == parsed.level, "the same level");
            FUZZ_CHECK(field(p, raw, at, 1) == parsed.ts, "the same time");
            FUZZ_CHECK(field(p, raw, at, 2) == parsed.msg, "the same message");
            FUZZ_CHECK(field(p, raw, at, 3) == parsed.logger, "the same logger");
        }
        if (ok && encodable(parsed)) {
            // What the parser took is written back in the compact shape, which both read again.
            const QByteArray line = parsed.toJsonLine();
            LogEntry again;
            FUZZ_CHECK(parser.parse(QByteArrayView(line), again, reason), "a written line is read back");
            FUZZ_CHECK(again.msg == parsed.msg && again.ts == parsed.ts && again.logger == parsed.logger,
                       "a written line reads back the same");
            std::uint32_t raw2[4] = {};
            const char *lineEnd2 = line.constData() + line.size();
            if (LogLineScanner::scan(line.constData(), lineEnd2, raw2) != nullptr) {
                std::int64_t at2[4];
                LogLineScanner::offsets(raw2, at2);
                FUZZ_CHECK(field(line.constData(), raw2, at2, 2) == again.msg,
                           "the fast path reads it the same");
            }
        }
        p = nl != nullptr ? nl + 1 : end;
    }
    return 0;
}
