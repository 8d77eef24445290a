/*
 * Stores small text files by plain name in one per-user folder: the documents folder on Windows
 * and the cache folder elsewhere. The file work runs on Qt's thread pool and is awaited. The
 * location map is one such file, kept as compact JSON. Names with separators, and the dot names,
 * are refused before any path is built.
 */
#include "http/FileStorageHelper.h"

#include "core/OwnFiles.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QtConcurrent>

namespace {

const QString kLocationFile = QStringLiteral("locationInfo.txt");

// Only a plain file name is accepted: the store never reaches outside its folder.
bool isPlainName(const QString &name) {
    // For example, "a/b.txt" and ".." are refused, while "locationInfo.txt" passes.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error) {
    // Creates the folder on the first write. OwnFiles::replace returns an error text, which is
    // empty on success.
    QDir().mkpath(QFileInfo(path).absolutePath());
    *error = OwnFiles::replace(path, bytes);
    return error->isEmpty();
}

std::optional<QString> readFile(const QString &path) {
    QFile file(path);
    // A missing or unreadable file gives nullopt, which stays distinct from an empty file, which
    // gives an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString FileStorageHelper::documentsDir() {
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
#else
    // Caches a member does not expect among their documents: the user's cache folder (XDG).
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
#endif
}

QCoro::Task<bool> FileStorageHelper::writeToFile(QString name, QString text) {
    if (!isPlainName(name)) {
        qWarning().noquote() << "FileStorageHelper: not a file name:" << name;
        co_return false;
    }
    const QString path = QDir(documentsDir()).filePath(name);
    const QByteArray bytes = text.toUtf8();
    // Path and bytes are captured by value, so the pool thread works on its own copies while the
    // coroutine is suspended.
    QFuture<std::pair<bool, QString>> job = QtConcurrent::run([path, bytes]() {
        QString why;
        const bool written = writeFile(path, bytes, &why);
        return std::make_pair(written, why);
    });
    // Resumes once the pool job finishes. The error text is only logged; callers receive just
    // false.
    const auto [ok, error] = co_await job;
    if (!ok)
        qWarning().noquote() << "FileStorageHelper: cannot write" << path << ":" << error;
    co_return ok;
}

QCoro::Task<std::optional<QString>> FileStorageHelper::readFromFile(QString name) {
    if (!isPlainName(name))
        co_return std::nullopt;
    const QString path = QDir(documentsDir()).filePath(name);
    QFuture<std::optional<QString>> job = QtConcurrent::run([path]() { return readFile(path); });
    co_return co_await job;
}

QCoro::Task<bool> FileStorageHelper::saveMapToFile(QJsonObject map) {
    // Compact JSON puts the whole map on a single line.
    co_return co_await writeToFile(kLocationFile,
                                   QString::fromUtf8(QJsonDocument(map).toJson(QJsonDocument::Compact)));
}

QCoro::Task<std::optional<QJsonObject>> FileStorageHelper::readMapFromFile() {
    const std::optional<QString> text = co_await readFromFile(kLocationFile);
    if (!text)
        co_return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Invalid JSON, and valid JSON that is not an object such as an array, both give nullopt, just
    // like a missing file.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        co_return std::nullopt;
    co_return doc.object();
}
