#pragma once

#include "logs/LogEntry.h"

#include <QByteArrayView>
#include <QString>

#include <string>

// Decodes one line of a log file: a JSON object whose "level", "ts", "msg" and "logger" are
// texts (other keys may hold any JSON value and are ignored). Built for files of hundreds of
// megabytes: a single pass over the bytes, texts without escapes converted directly, and the
// few distinct level and logger names shared between entries instead of copied.
// One parser per thread.
class LogLineParser {
public:
    // Fills `out`, or returns false with the reason in `error`.
    bool parse(QByteArrayView line, LogEntry &out, QString &error);
    // The text that the body of a well-formed JSON text (the bytes between its quotes) stands
    // for, escapes resolved exactly as parse() resolves them.
    static QString decodeText(QByteArrayView raw);

private:
    enum class Field { None, Level, Ts, Msg, Logger };

    bool fail(const char *reason);
    void skipSpace();
    bool readString(QString *into, Field field);
    // Appends the bytes of a text from `p` up to its closing quote to `out`, escapes resolved.
    // Returns the closing quote, `end` when there is none, or null with `reason` on bad input.
    static const char *unescape(const char *p, const char *end, std::string &out, const char *&reason);
    bool skipValue(int depth);
    bool skipNumber();
    bool skipLiteral(const char *word);

    const char *_p = nullptr;
    const char *_end = nullptr;
    QString *_error = nullptr;
    std::string _scratch;
    QString _lastLevel;
    QString _lastLogger;
};
