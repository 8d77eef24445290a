#include "BoxStore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent>

#include <stdexcept>

namespace {

QString lastError(const QSqlQuery &query) {
    return query.lastError().text();
}

QString openDatabase(const QString &connection, const QString &path) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setDatabaseName(path);
    if (!db.open())
        return db.lastError().text();
    QSqlQuery query(db);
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
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    QSqlQuery query(db);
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
    while (query.next())
        rows.values.insert(query.value(0).toString(), query.value(1).toByteArray());
    return rows;
}

QString writeValue(const QString &connection, const QString &box, const QString &key,
                   const QByteArray &value) {
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.isOpen())
        return QStringLiteral("the box store is not open");
    QSqlQuery query(db);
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

BoxStore::BoxStore(QString folder)
    : _folder(std::move(folder)),
      _connection(QStringLiteral("boxes-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      _thread(new QThreadPool()) {
    // A connection belongs to the thread that opened it: one thread that never retires.
    _thread->setMaxThreadCount(1);
    _thread->setExpiryTimeout(-1);
}

BoxStore::~BoxStore() {
    if (_open)
        QtConcurrent::run(_thread, closeDatabase, _connection).waitForFinished();
    _thread->waitForDone();
    delete _thread;
}

QString BoxStore::databasePath() const {
    return QDir(_folder).filePath(QStringLiteral("boxes.sqlite"));
}

void BoxStore::open() {
    if (!QDir().mkpath(_folder))
        throw std::runtime_error(QStringLiteral("cannot create %1").arg(_folder).toStdString());
    const QString error = QtConcurrent::run(_thread, openDatabase, _connection, databasePath()).result();
    _open = true; // the connection exists either way and is removed on destruction
    if (!error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("cannot open %1: %2").arg(databasePath(), error).toStdString());
}

QHash<QString, QByteArray> BoxStore::openBox(const QString &box) {
    BoxRows rows = QtConcurrent::run(_thread, readBox, _connection, box).result();
    if (!rows.error.isEmpty())
        throw std::runtime_error(QStringLiteral("cannot open box %1: %2").arg(box, rows.error).toStdString());
    return std::move(rows.values);
}

QFuture<QString> BoxStore::put(const QString &box, const QString &key, const QByteArray &value) {
    return QtConcurrent::run(_thread, writeValue, _connection, box, key, value);
}
