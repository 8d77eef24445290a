#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

class QThreadPool;

// A flat key/value store of texts and booleans kept in one JSON file. Reads come from memory;
// every change rewrites the file atomically (a crash leaves the previous file) on a background
// thread, one write after the other in the order of the changes.
class PreferencesStore {
public:
    // The file could not be read (no permission, a folder in its place, an input error):
    // nothing is known of what it holds.
    struct Unreadable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };
    // The file was read and is not what this store writes.
    struct Damaged : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    explicit PreferencesStore(QString path);
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore &) = delete;
    PreferencesStore &operator=(const PreferencesStore &) = delete;

    // The store's file in the user's application-support folder.
    static QString defaultPath();
    // Moves a damaged file at `path` aside as "<path>.damaged" (replacing an older one), so a new
    // store can start there and the old content stays for the member; the new name. Throws
    // std::runtime_error when it cannot be moved.
    static QString setAside(const QString &path);

    // Reads the file (a missing file is an empty store). Throws Unreadable when the file cannot
    // be read, Damaged when it is not what this store writes: a JSON object. A key whose value is neither a
    // text nor a boolean is left out alone (named in droppedKeys()); the next change writes the file without
    // it.
    void load();
    // The keys the last load left out, in the file's order.
    QStringList droppedKeys() const { return _dropped; }

    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    bool containsKey(const QString &key) const { return _values.contains(key); }

    // The value is visible to readers at once; the task completes when the file holds it, and
    // throws std::runtime_error when the file could not be written (the old file stays).
    QCoro::Task<> setString(QString key, QString value);
    QCoro::Task<> setBool(QString key, bool value);

    QString path() const { return _path; }

private:
    QCoro::Task<> _set(QString key, QVariant value);

    QString _path;
    QHash<QString, QVariant> _values;
    QStringList _dropped;
    QThreadPool *_writer;
};
