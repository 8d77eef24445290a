#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// Small named text files: the last location answer ("locationInfo.txt") and the notice caches.
// They live in the user's documents folder on Windows and in the user's cache folder elsewhere
// (XDG_CACHE_HOME on Linux). Reads and writes run off the event loop.
class FileStorageHelper {
public:
    // The folder of these files.
    static QString documentsDir();

    // Writes the text to the named file, replacing it whole (a crash leaves the old file).
    // Returns false, with a warning, when it cannot be written.
    static QCoro::Task<bool> writeToFile(QString name, QString text);
    // The file's text; nothing when it is missing or unreadable.
    static QCoro::Task<std::optional<QString>> readFromFile(QString name);
    // The map as compact JSON text in "locationInfo.txt".
    static QCoro::Task<bool> saveMapToFile(QJsonObject map);
    // The decoded "locationInfo.txt"; nothing when it is missing, unreadable or not a JSON object.
    static QCoro::Task<std::optional<QJsonObject>> readMapFromFile();
};
