/*
 * Keeps preferences as a hash of text and boolean QVariants mirrored in one JSON file. load fills
 * the hash or throws Unreadable or Damaged, and the getters read only the hash. Each set changes
 * the hash, serialises all of it and hands the file write to a one-thread pool, so writes land in
 * the order of the changes and the awaiting task learns the outcome.
 */
#include "store/PreferencesStore.h"

#include "core/OwnFiles.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>

#include <filesystem>
#include <stdexcept>

namespace {

// Writes the whole store; returns the reason of a failure or an empty text.
QString writeFile(const QString &path, const QByteArray &content) {
    // A first write may find no parent folder, so it is created here; OwnFiles::replace then gives
    // the failure reason or an empty text.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return OwnFiles::replace(path, content);
}

} // namespace

PreferencesStore::PreferencesStore(QString path) : _path(std::move(path)), _writer(new QThreadPool()) {
    _writer->setMaxThreadCount(1); // writes land in the order of the changes
}

PreferencesStore::~PreferencesStore() {
    // Lets queued writes finish before the pool is deleted, so destroying the store does not
    // abandon a write.
    _writer->waitForDone();
    delete _writer;
}

QString PreferencesStore::setAside(const QString &path) {
    const QString aside = path + QStringLiteral(".damaged");
    // Removes an older copy first, because QFile::rename will not overwrite an existing file.
    QFile::remove(aside);
    QFile file(path);
    if (!file.rename(aside))
        throw std::runtime_error(
            QStringLiteral("cannot keep %1 as %2: %3").arg(path, aside, file.errorString()).toStdString());
    return aside;
}

QString PreferencesStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

void PreferencesStore::load() {
    // Both are cleared first, so a load that throws leaves an empty store with no dropped keys.
    _values.clear();
    _dropped.clear();
    // Nothing there (or a link to nothing) is an empty store; its first write puts a file there.
    std::error_code error;
    // status follows links, so a dangling link also counts as not found; anything else, a folder
    // included, goes on to the open below and fails there.
    if (std::filesystem::status(std::filesystem::path(_path.toStdU16String()), error).type() ==
        std::filesystem::file_type::not_found)
        return;
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        throw Unreadable(QStringLiteral("cannot read %1: %2").arg(_path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    // readAll cannot tell a read error from an empty file, so the device's error decides.
    if (file.error() != QFileDevice::NoError)
        throw Unreadable(QStringLiteral("cannot read %1: %2").arg(_path, file.errorString()).toStdString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw Damaged(QStringLiteral("damaged preferences file %1: %2")
                          .arg(_path, parseError.errorString())
                          .toStdString());
    if (!document.isObject())
        throw Damaged(QStringLiteral("damaged preferences file %1: not an object").arg(_path).toStdString());
    const QJsonObject object = document.object();
    QHash<QString, QVariant> values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Numbers, nulls, arrays and objects are not kept; their keys go to _dropped, and because
        // _set writes only _values they disappear from the file at the next change.
        if (it->isString())
            values.insert(it.key(), it->toString());
        else if (it->isBool())
            values.insert(it.key(), it->toBool());
        else
            _dropped << it.key();
    }
    _values = std::move(values);
}

std::optional<QString> PreferencesStore::getString(const QString &key) const {
    const auto it = _values.constFind(key);
    // A boolean stored under the key reads as nothing here, not as text.
    if (it == _values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<bool> PreferencesStore::getBool(const QString &key) const {
    const auto it = _values.constFind(key);
    if (it == _values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

QCoro::Task<> PreferencesStore::setString(QString key, QString value) {
    co_await _set(std::move(key), QVariant(std::move(value)));
}

QCoro::Task<> PreferencesStore::setBool(QString key, bool value) {
    co_await _set(std::move(key), QVariant(value));
}

QCoro::Task<> PreferencesStore::_set(QString key, QVariant value) {
    // The value is in memory before the write starts and stays there even if the write fails.
    _values.insert(key, value);
    QJsonObject object;
    for (auto it = _values.cbegin(); it != _values.cend(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QByteArray content = QJsonDocument(object).toJson(QJsonDocument::Indented);
    const QString path = _path;
    // path and content are copies, so the worker thread reads nothing of this object while it
    // writes.
    QFuture<QString> write = QtConcurrent::run(_writer, writeFile, path, content);
    const QString error = co_await write;
    if (!error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("cannot write preferences %1: %2").arg(path, error).toStdString());
}
