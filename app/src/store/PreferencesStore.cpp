#include "store/PreferencesStore.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// The reason of a failed write: the system's own words ("No space left on device") where Qt's
// save file has only "Unknown error".
QString systemReason(const QSaveFile &file) {
    const int code = errno;
    if (code != 0 && (file.errorString().isEmpty() || file.errorString() == QLatin1String("Unknown error")))
        return QString::fromLocal8Bit(std::strerror(code));
    return file.errorString();
}

// Writes the whole store; returns the reason of a failure or an empty text.
QString writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // Unbuffered: a write that does not fit (a full disk, a file-size limit) fails in write()
    // with the system's reason, instead of in commit() as an unknown error.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    errno = 0;
    if (file.write(content) != content.size()) {
        const QString reason = systemReason(file);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return systemReason(file);
    return QString();
}

} // namespace

PreferencesStore::PreferencesStore(QString path) : _path(std::move(path)), _writer(new QThreadPool()) {
    _writer->setMaxThreadCount(1); // writes land in the order of the changes
}

PreferencesStore::~PreferencesStore() {
    _writer->waitForDone();
    delete _writer;
}

QString PreferencesStore::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("preferences.json"));
}

void PreferencesStore::load() {
    _values.clear();
    _dropped.clear();
    QFile file(_path);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("cannot read %1: %2").arg(_path, file.errorString()).toStdString());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw std::runtime_error(QStringLiteral("damaged preferences file %1: %2")
                                     .arg(_path, parseError.errorString())
                                     .toStdString());
    if (!document.isObject())
        throw std::runtime_error(
            QStringLiteral("damaged preferences file %1: not an object").arg(_path).toStdString());
    const QJsonObject object = document.object();
    QHash<QString, QVariant> values;
    for (auto it = object.begin(); it != object.end(); ++it) {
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
    _values.insert(key, value);
    QJsonObject object;
    for (auto it = _values.cbegin(); it != _values.cend(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    const QByteArray content = QJsonDocument(object).toJson(QJsonDocument::Indented);
    const QString path = _path;
    QFuture<QString> write = QtConcurrent::run(_writer, writeFile, path, content);
    const QString error = co_await write;
    if (!error.isEmpty())
        throw std::runtime_error(
            QStringLiteral("cannot write preferences %1: %2").arg(path, error).toStdString());
}
