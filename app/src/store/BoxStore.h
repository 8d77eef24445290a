#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QString>

class QObject;
class QThread;

// Named boxes of keyed byte values in one SQLite database ("boxes.sqlite" in its folder). All
// database work runs on one background thread of its own, in the order it was asked for; a
// write's future finishes once the value is committed to disk.
class BoxStore {
public:
    explicit BoxStore(QString folder);
    ~BoxStore();
    BoxStore(const BoxStore &) = delete;
    BoxStore &operator=(const BoxStore &) = delete;

    // Creates the folder and opens the database; throws std::runtime_error on failure.
    // Waits for the database thread (start-up only).
    void open();
    // Registers the box and returns its stored values by key; throws on failure.
    QHash<QString, QByteArray> openBox(const QString &box);
    // Stores (or replaces) one value; the future's text is empty on success, else the reason.
    QFuture<QString> put(const QString &box, const QString &key, const QByteArray &value);

    QString databasePath() const;

private:
    // Runs `work` on the database thread; the future carries its result.
    template <typename T, typename Work> QFuture<T> _onThread(Work work);

    QString _folder;
    QString _connection;
    QThread *_thread;
    QObject *_worker;
    bool _open = false;
};
