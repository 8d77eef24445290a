#pragma once

#include "logs/LogEntry.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <iterator>
#include <memory>

// The entries of one log file, newest first: entry 0 is the file's last line. Holds the file's
// bytes once and, per entry, where its four texts lie in them; a text becomes a QString only
// when asked for. A file of hundreds of megabytes thus opens without building millions of
// strings, and a view decodes only the rows it shows. Immutable once read, cheap to copy (the
// copies share the bytes) and safe to read from any thread.
class LogEntries {
public:
    LogEntries() = default;

    // How a line that is not a well-formed entry is taken: Strict fails the whole read, Lenient
    // keeps the line as a raw entry (isRaw) and goes on, so a half-written last line or a
    // stretch of junk costs only those lines.
    enum class Mode { Strict, Lenient };

    // Reads a log file: white space trimmed at both ends, split at "\n", empty lines dropped,
    // every other line a JSON object whose "level", "ts", "msg" and "logger" are texts. A
    // missing file gives an empty list. When the file cannot be read or a line is not such an
    // object, gives an empty list and the reason in `error`. Large files are read and checked
    // in pieces on the worker threads at once.
    // In Lenient mode only a file that cannot be read at all gives an error; lines that are
    // blank apart from white space are dropped.
    static LogEntries readFile(const QString &path, QString *error, Mode mode = Mode::Strict);

    qsizetype size() const { return _size; }
    qsizetype count() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    // The number of raw entries (lines that are not well-formed entries; Lenient reads only).
    qsizetype unreadable() const { return _unreadable; }
    // Entry `i` is a raw line: its level, ts and logger are empty and its message is the line.
    bool isRaw(qsizetype i) const;
    // One text of entry `i` (`field`: 0 level, 1 ts, 2 msg, 3 logger; for a raw entry the msg is
    // the line), cut to at most `maxChars` characters when `maxChars` >= 0; only the bytes
    // needed are decoded, so a line of megabytes costs no more than its first screenful.
    // Control characters other than tab and line breaks are shown as U+FFFD in raw lines.
    QString text(qsizetype i, int field, qsizetype maxChars) const;

    // Entry `i` (0 = newest) decoded; `i` must be in range.
    LogEntry at(qsizetype i) const;
    LogEntry operator[](qsizetype i) const { return at(i); }
    LogEntry first() const { return at(0); }
    LogEntry last() const { return at(_size - 1); }
    // One text of entry `i`, decoded alone.
    QString level(qsizetype i) const { return text(i, 0); }
    QString ts(qsizetype i) const { return text(i, 1); }
    QString msg(qsizetype i) const { return text(i, 2); }
    QString logger(qsizetype i) const { return text(i, 3); }
    // Every entry decoded, newest first.
    QList<LogEntry> toList() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = LogEntry;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = LogEntry;

        const_iterator() = default;
        LogEntry operator*() const { return _list->at(_index); }
        const_iterator &operator++() {
            ++_index;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++_index;
            return before;
        }
        bool operator==(const const_iterator &other) const { return _index == other._index; }

    private:
        friend class LogEntries;
        const_iterator(const LogEntries *list, qsizetype index) : _list(list), _index(index) {}
        const LogEntries *_list = nullptr;
        qsizetype _index = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, _size); }

private:
    struct Data;
    // `field`: 0 level, 1 ts, 2 msg, 3 logger.
    QString text(qsizetype i, int field) const { return text(i, field, -1); }

    std::shared_ptr<const Data> _data;
    qsizetype _size = 0;
    qsizetype _unreadable = 0;
};

Q_DECLARE_METATYPE(LogEntries)
