/*
 * Implements a keyed byte store over SQLite. Every use of the connection is confined to one worker
 * QObject living on the store's own QThread. Public calls post lambdas to that worker through
 * _onThread, which hands back the lambda's result in a QFuture fed by a shared QPromise. open and
 * openBox block on that future; put returns it to the caller. Queued calls run in the order they
 * were posted, so a put posted after open finds the connection already opened. Destruction closes
 * and removes the connection on the worker thread before stopping the thread.
 */
#include "store/BoxStore.h"

#include "core/OwnFiles.h"

#include <QDir>
#include <QPromise>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <memory>

#include <stdexcept>

namespace {

QString lastError(const QSqlQuery &query) {
    return query.lastError().text();
}

// Opens the connection and runs the three statements in order. The first error stops the sequence
// and is returned; an empty string means success.
QString openDatabase(const QString &connection, const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
    // FULL synchronisation is what lets a write's future finish only once the value is on disk.
    // Records are keyed by (box, key), so the same key in two boxes holds two independent values.
    const char *const statements[] = {
        "PRAGMA synchronous = FULL",
        "CREATE TABLE IF NOT EXISTS boxes (name TEXT PRIMARY KEY)",
        "CREATE TABLE IF NOT EXISTS records (box TEXT NOT NULL, key TEXT NOT NULL, value BLOB NOT NULL, "
        "PRIMARY KEY (box, key)) WITHOUT ROWID",
    };
    for (const char *statement : statements) {
        if (!query.exec(QString::fromLatin1(statement)))
            return lastError(query);
    }
    return QString();
}

struct BoxRows {
    QHash<QString, QByteArray> values;
    QString error;
};

BoxRows readBox(const QString &connection, const QString &box) {
    BoxRows rows;
    // Fetched without opening: openDatabase already opened this connection on this same thread.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery query(db);
    // OR IGNORE makes registering a box twice harmless.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO boxes (name) VALUES (?)"));
    query.addBindValue(box);
    if (!query.exec()) {
        rows.error = lastError(query);
        return rows;
    }
    query.prepare(QStringLiteral("SELECT key, value FROM records WHERE box = ?"));
    query.addBindValue(box);
    if (!query.exec()) {
        rows.error = lastError(query);
        return rows;
    }
    // A box with no records yields an empty hash, not an error.
    while (query.next())
        rows.values.insert(query.value(0).toString(), query.value(1).toByteArray());
    return rows;
}

QString writeValue(const QString &connection, const QString &box, const QString &key,
                   const QByteArray &value) {
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    // A put that arrives before a successful open reports this text instead of touching the
    // database.
    if (!db.isOpen())
        return QStringLiteral("the box store is not open");
    QSqlQuery query(db);
    // OR REPLACE overwrites the value already stored under the same box and key.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO records (box, key, value) VALUES (?, ?, ?)"));
    query.addBindValue(box);
    query.addBindValue(key);
    query.addBindValue(value);
    if (!query.exec())
        return lastError(query);
    return QString();
}

void closeDatabase(const QString &connection) {
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

template <typename T, typename Work> QFuture<T> BoxStore::_onThread(Work work) {
    // The promise is shared so that the queued lambda keeps it alive after this function returns;
    // start marks the future as running until finish.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    // Queued onto the worker, so `work` runs on the store's thread, after everything posted before
    // it.
    QMetaObject::invokeMethod(
        _worker,
        [promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

// The connection name is made unique with a UUID, so several stores can hold their own connections
// side by side.
BoxStore::BoxStore(QString folder)
    : _folder(std::move(folder)),
      _connection(QStringLiteral("boxes-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _thread(new QThread()), _worker(new QObject()) {
    // A database connection belongs to the thread that opened it: every query runs on this one.
    _thread->setObjectName(QStringLiteral("BoxStore"));
    // The worker is moved before the thread starts, so every call posted to it runs there.
    _worker->moveToThread(_thread);
    _thread->start();
}

BoxStore::~BoxStore() {
    if (_open) {
        // A blocking call on the store's own thread, not a future's wait: a store that ends with
        // the program (a static) outlives the application's thread pool, which a future's wait
        // would reach into.
        const QString connection = _connection;
        QMetaObject::invokeMethod(
            _worker, [connection] { closeDatabase(connection); }, Qt::BlockingQueuedConnection);
    }
    // The thread is stopped and joined before the worker it owns is deleted.
    _thread->quit();
    _thread->wait();
    delete _worker; // its thread has ended
    delete _thread;
}

QString BoxStore::databasePath() const {
    return QDir(_folder).filePath(QStringLiteral("boxes.sqlite"));
}

void BoxStore::open() {
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(_folder))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(_folder).toStdString());
    const QString connection = _connection;
    const QString path = databasePath();
    // SQLite follows a link at the database's name (and at its journal's): one planted there
    // goes before the database is opened, so the writes stay in our own file.
    for (const QString &suffix :
         {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        OwnFiles::dropLink(path + suffix);
    const QString error =
        _onThread<QString>([connection, path] { return openDatabase(connection, path); }).result();
    _open = true; // the connection exists either way and is removed on destruction
    if (!error.isEmpty())
        throw std::runtime_error(QStringLiteral("cannot open %1: %2").arg(path, error).toStdString());
}

QHash<QString, QByteArray> BoxStore::openBox(const QString &box) {
    const QString connection = _connection;
    // Blocks like open; an empty error means `values` holds every record of the box.
    BoxRows rows = _onThread<BoxRows>([connection, box] { return readBox(connection, box); }).result();
    if (!rows.error.isEmpty())
        throw std::runtime_error(QStringLiteral("cannot open box %1: %2").arg(box, rows.error).toStdString());
    return std::move(rows.values);
}

QFuture<QString> BoxStore::put(const QString &box, const QString &key, const QByteArray &value) {
    const QString connection = _connection;
    // Everything is captured by value, since the lambda runs later on the other thread.
    return _onThread<QString>(
        [connection, box, key, value] { return writeValue(connection, box, key, value); });
}
