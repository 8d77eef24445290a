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

    // Reads a log file: white space trimmed at both ends, split at "\n", empty lines dropped,
    // every other line a JSON object whose "level", "ts", "msg" and "logger" are texts. A
    // missing file gives an empty list. When the file cannot be read or a line is not such an
    // object, gives an empty list and the reason in `error`. Large files are read and checked
    // in pieces on the worker threads at once.
    static LogEntries readFile(const QString &path, QString *error);

    qsizetype size() const { return _size; }
    qsizetype count() const { return _size; }
    bool isEmpty() const { return _size == 0; }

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
    QString text(qsizetype i, int field) const;

    std::shared_ptr<const Data> _data;
    qsizetype _size = 0;
};

Q_DECLARE_METATYPE(LogEntries)
