#include "logs/LogEntries.h"

#include "logs/LogLineParser.h"
#include "logs/LogLineScanner.h"
#include "logs/PageBuffer.h"

#include <QFile>
#include <QFuture>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace {

// Files below this size are read and checked in one piece.
constexpr qint64 kPieceBytes = qint64(8) << 20;
constexpr int kMaxPieces = 8;
// The shortest line that can hold the four texts: {"level":"","ts":"","msg":"","logger":""}.
constexpr qint64 kShortestLine = 41;

// Where one entry lies. `line` is the offset of its line in the file's bytes when the line is
// in the compact shape (see LogLineScanner), or ~index into the piece's decoded entries.
struct Span {
    qint64 line;
    std::uint32_t raw[4];
};

// raw[1..3] of a raw line (one that is not a well-formed entry), whose raw[0] is its length.
// No text of an entry reaches this length: the kEscaped bit and 2 GiB of text.
constexpr std::uint32_t kRawLine = 0xFFFFFFFFu;

// At most this many bytes of UTF-8 make `chars` characters.
qsizetype bytesFor(qsizetype chars) {
    return chars * 4 + 4;
}

// The bytes [start, start + length) decoded, cut to `maxChars` characters when it is >= 0;
// only about as many bytes as the cut needs are decoded.
QString decodeCut(const char *start, qsizetype length, bool escaped, qsizetype maxChars) {
    if (maxChars >= 0 && length > bytesFor(maxChars))
        length = bytesFor(maxChars);
    QString text =
        escaped ? LogLineParser::decodeText(QByteArrayView(start, length)) : QString::fromUtf8(start, length);
    if (maxChars >= 0 && text.size() > maxChars) {
        text.truncate(maxChars);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        text.append(QChar(0x2026));
    }
    return text;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs work(0) … work(count - 1), the first on this thread and the others on the pool at once.
template <typename Work> void inParallel(int count, const Work &work) {
    std::vector<QFuture<void>> others;
    others.reserve(size_t(std::max(count - 1, 0)));
    for (int k = 1; k < count; ++k)
        others.push_back(QtConcurrent::run([&work, k] { work(k); }));
    work(0);
    for (QFuture<void> &other : others)
        other.waitForFinished(); // runs the piece here when the pool has not started it
}

// Reads [from, from + size) of the open file into `into`; the number of bytes read (fewer when
// the file became shorter meanwhile), or -1 with the reason in `error`. Pieces of one file may
// be read at once on POSIX systems, where each read names its own offset.
qint64 readPiece(QFile &file, qint64 from, qint64 size, char *into, QString *error) {
    qint64 done = 0;
#if defined(Q_OS_UNIX)
    while (done < size) {
        const ssize_t got = ::pread(file.handle(), into + done, size_t(size - done), off_t(from + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
#else
    if (!file.seek(from)) {
        *error = file.errorString();
        return -1;
    }
    while (done < size) {
        const qint64 got = file.read(into + done, size - done);
        if (got < 0) {
            *error = file.errorString();
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
#endif
    return done;
}

#if defined(Q_OS_UNIX)
constexpr bool kParallelReads = true;
#else
constexpr bool kParallelReads = false;
#endif

} // namespace

struct LogEntries::Data {
    struct Piece {
        PageBuffer spans;
        qsizetype count = 0;
        qsizetype raw = 0;       // raw lines among the piece's entries
        QList<LogEntry> decoded; // the lines that only the full parser could read
        QString error;

        const Span &span(qsizetype k) const { return reinterpret_cast<const Span *>(spans.data())[k]; }
    };

    // Checks the lines in [begin, end) and records where their texts lie; with `lenient` a line
    // that is not an entry is recorded as a raw line instead of failing the piece.
    void scan(Piece &piece, const char *begin, const char *end, bool lenient) const;
    // Doubles the room for spans of the piece, which holds `capacity`.
    bool grow(Piece &piece, qsizetype capacity) const;
    // The piece holding entry `index` of the file (0 = its first line) and the entry's span.
    const Piece &locate(qsizetype index, const Span *&span) const;
    QString decode(const Piece &piece, const Span &span, int field, qsizetype maxChars = -1) const;

    PageBuffer bytes;
    std::vector<Piece> pieces;
};

bool LogEntries::Data::grow(Piece &piece, qsizetype capacity) const {
    PageBuffer larger(size_t(capacity) * 2 * sizeof(Span));
    if (larger.isNull())
        return false;
    std::memcpy(larger.data(), piece.spans.data(), size_t(capacity) * sizeof(Span));
    piece.spans = std::move(larger);
    return true;
}

void LogEntries::Data::scan(Piece &piece, const char *begin, const char *end, bool lenient) const {
    qsizetype capacity = qsizetype((end - begin) / kShortestLine + 2);
    piece.spans = PageBuffer(size_t(capacity) * sizeof(Span));
    if (piece.spans.isNull()) {
        piece.error = QStringLiteral("not enough memory to read the log file");
        return;
    }
    LogLineScanner scanner(end);
    LogLineParser parser;
    qsizetype count = 0;
    const char *p = begin;
    QString reason;
    while (p < end) {
        if (*p == '\n') {
            ++p;
            continue;
        }
        if (count == capacity) { // only raw lines can be shorter than the shortest entry
            if (!lenient) {
                piece.error = QStringLiteral("log line too short");
                return;
            }
            if (!grow(piece, capacity)) {
                piece.error = QStringLiteral("not enough memory to read the log file");
                return;
            }
            capacity *= 2;
        }
        Span &span = reinterpret_cast<Span *>(piece.spans.data())[count];
        const char *next = scanner.scan(p, span.raw);
        if (next != nullptr) {
            span.line = p - bytes.data();
        } else {
            const char *nl = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
            const char *lineEnd = nl != nullptr ? nl : end;
            next = nl != nullptr ? nl + 1 : end;
            LogEntry entry;
            if (parser.parse(QByteArrayView(p, lineEnd - p), entry, reason)) {
                span.line = ~qint64(piece.decoded.size());
                piece.decoded.append(std::move(entry));
            } else if (!lenient) {
                piece.error = reason;
                return;
            } else {
                const char *last = lineEnd;
                while (last > p && isSpace(last[-1]))
                    --last;
                if (last == p) { // nothing but white space
                    p = next;
                    continue;
                }
                span.line = p - bytes.data();
                span.raw[0] = std::uint32_t(std::min<qint64>(last - p, kRawLine - 1));
                span.raw[1] = span.raw[2] = span.raw[3] = kRawLine;
                ++piece.raw;
            }
        }
        ++count;
        p = next;
    }
    piece.count = count;
}

LogEntries LogEntries::readFile(const QString &path, QString *error, Mode mode) {
    if (!QFile::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return {};
    }
    const qint64 size = file.size();
    if (size == 0)
        return {};

    auto data = std::make_shared<Data>();
    data->bytes = PageBuffer(size_t(size));
    if (data->bytes.isNull()) {
        *error = QStringLiteral("not enough memory to read the log file");
        return {};
    }
    const int pieces = int(
        std::clamp<qint64>(std::min<qint64>(size / kPieceBytes, QThread::idealThreadCount()), 1, kMaxPieces));

    // Read the pieces (at once where the system allows); a piece read short (the file shrank)
    // ends the bytes there.
    const int reads = kParallelReads ? pieces : 1;
    std::vector<qint64> got(size_t(reads), 0);
    std::vector<QString> readErrors(static_cast<size_t>(reads));
    const auto read = [&](int k) {
        const qint64 from = size * k / reads;
        const qint64 to = size * (k + 1) / reads;
        got[size_t(k)] = readPiece(file, from, to - from, data->bytes.data() + from, &readErrors[size_t(k)]);
    };
    inParallel(reads, read);
    qint64 length = 0;
    for (int k = 0; k < reads; ++k) {
        if (got[size_t(k)] < 0) {
            *error = readErrors[size_t(k)];
            return {};
        }
        const qint64 from = size * k / reads;
        length = from + got[size_t(k)];
        if (length < size * (k + 1) / reads)
            break;
    }
    file.close();

    // Trim white space at both ends; then split into pieces at line breaks and check them at once.
    const char *begin = data->bytes.data();
    const char *end = begin + length;
    while (begin < end && isSpace(*begin))
        ++begin;
    while (end > begin && isSpace(end[-1]))
        --end;
    std::vector<const char *> cuts(size_t(pieces) + 1, end);
    cuts[0] = begin;
    for (int k = 1; k < pieces; ++k) {
        const char *from = std::max(begin + (end - begin) * k / pieces, cuts[size_t(k) - 1]);
        const char *nl = static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
        cuts[size_t(k)] = nl != nullptr ? nl + 1 : end;
    }
    data->pieces.resize(size_t(pieces));
    inParallel(pieces, [&](int k) {
        data->scan(data->pieces[size_t(k)], cuts[size_t(k)], cuts[size_t(k) + 1], mode == Mode::Lenient);
    });

    LogEntries entries;
    for (const Data::Piece &piece : data->pieces) {
        if (!piece.error.isEmpty()) {
            *error = piece.error; // the first malformed line of the file
            return {};
        }
        entries._size += piece.count;
        entries._unreadable += piece.raw;
    }
    entries._data = std::move(data);
    return entries;
}

const LogEntries::Data::Piece &LogEntries::Data::locate(qsizetype index, const Span *&span) const {
    const Piece *piece = pieces.data();
    while (index >= piece->count) {
        index -= piece->count;
        ++piece;
    }
    span = &piece->span(index);
    return *piece;
}

QString LogEntries::Data::decode(const Piece &piece, const Span &span, int field, qsizetype maxChars) const {
    if (span.line < 0) {
        const LogEntry &entry = piece.decoded.at(~span.line);
        const QString &whole = field == 0   ? entry.level
                               : field == 1 ? entry.ts
                               : field == 2 ? entry.msg
                                            : entry.logger;
        if (maxChars < 0 || whole.size() <= maxChars)
            return whole;
        QString cut = whole.left(maxChars);
        if (!cut.isEmpty() && cut.back().isHighSurrogate())
            cut.chop(1);
        return cut + QChar(0x2026);
    }
    if (span.raw[1] == kRawLine) {
        if (field != 2)
            return QString();
        QString text = decodeCut(bytes.data() + span.line, qsizetype(span.raw[0]), false, maxChars);
        for (QChar &c : text)
            if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
                c != QLatin1Char('\r'))
                c = QChar(QChar::ReplacementCharacter);
        return text;
    }
    std::int64_t at[4];
    LogLineScanner::offsets(span.raw, at);
    const char *start = bytes.data() + span.line + at[field];
    const qsizetype length = qsizetype(span.raw[field] & ~LogLineScanner::kEscaped);
    return decodeCut(start, length, (span.raw[field] & LogLineScanner::kEscaped) != 0, maxChars);
}

QString LogEntries::text(qsizetype i, int field, qsizetype maxChars) const {
    const Span *span = nullptr;
    const Data::Piece &piece = _data->locate(_size - 1 - i, span); // entry 0 is the last line
    return _data->decode(piece, *span, field, maxChars);
}

bool LogEntries::isRaw(qsizetype i) const {
    const Span *span = nullptr;
    _data->locate(_size - 1 - i, span);
    return span->line >= 0 && span->raw[1] == kRawLine;
}

LogEntry LogEntries::at(qsizetype i) const {
    const Span *span = nullptr;
    const Data::Piece &piece = _data->locate(_size - 1 - i, span);
    LogEntry entry;
    entry.level = _data->decode(piece, *span, 0);
    entry.ts = _data->decode(piece, *span, 1);
    entry.msg = _data->decode(piece, *span, 2);
    entry.logger = _data->decode(piece, *span, 3);
    return entry;
}

QList<LogEntry> LogEntries::toList() const {
    QList<LogEntry> list;
    list.reserve(_size);
    for (qsizetype i = 0; i < _size; ++i)
        list.append(at(i));
    return list;
}
