/*
 * Writes, checks and removes the login entry that starts the client with the autostart flag. On
 * Windows this is a value under the current user's Run key, handled through QSettings; elsewhere
 * it is a desktop file in the autostart folder of the generic configuration location. Each write
 * or removal returns a Result whose error text names the place that failed. On the desktop-file
 * side, the executable passes through execArgument so that a path containing spaces or shell
 * characters stays one argument.
 */
#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace AutostartEntry {

namespace {

// An argument of an Exec key: quoted when it holds a reserved character, with the characters
// that stay special inside quotes escaped by a backslash.
QString execArgument(const QString &argument) {
    // Any of these characters, or an empty argument, forces quoting: /opt/My App/halvo becomes
    // "/opt/My App/halvo".
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool plain = !argument.isEmpty();
    for (const QChar c : argument)
        if (reserved.contains(c))
            plain = false;
    if (plain)
        return argument;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Inside double quotes only these four characters keep a meaning, so each gets a
        // backslash: a$b becomes "a\$b".
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    // A literal percent sign is doubled in an Exec key.
    return quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

#ifdef Q_OS_WIN
const QString runKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString valueName = QStringLiteral("HalvoNetwork");
#endif

} // namespace

QString desktopEntryText(const QString &executable) {
    // The executable is quoted as needed, and the flag follows it unquoted as a second argument.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Halvo Network\n"
                          "Comment=Edge node of the Halvo Network\n"
                          "Exec=%1 %2\n"
                          "Icon=halvo-network\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executable), QLatin1String(flag));
}

#ifdef Q_OS_WIN

QString location() {
    return runKey + QLatin1Char('\\') + valueName;
}

bool isEnabled() {
    QSettings run(runKey, QSettings::NativeFormat);
    return run.contains(valueName);
}

Result enable(const QString &executable) {
    QSettings run(runKey, QSettings::NativeFormat);
    // The path is quoted and uses native separators so that a path with spaces launches as one
    // program; the flag follows it.
    run.setValue(valueName, QLatin1Char('"') + QDir::toNativeSeparators(executable) + QStringLiteral("\" ") +
                                QLatin1String(flag));
    // sync writes at once, so the status read next reflects this write.
    run.sync();
    if (run.status() != QSettings::NoError)
        return {false, QStringLiteral("the Run key cannot be written")};
    return {true, {}};
}

Result disable() {
    QSettings run(runKey, QSettings::NativeFormat);
    run.remove(valueName);
    run.sync();
    if (run.status() != QSettings::NoError)
        return {false, QStringLiteral("the Run key cannot be written")};
    return {true, {}};
}

#else

QString location() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/halvo-network.desktop"));
}

bool isEnabled() {
    return QFileInfo::exists(location());
}

Result enable(const QString &executable) {
    const QString path = location();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be created
    // stops here.
    if (!QDir().mkpath(folder))
        return {false, QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder))};
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves any existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {false, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), file.errorString())};
    file.write(desktopEntryText(executable).toUtf8());
    if (!file.commit())
        return {false, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), file.errorString())};
    return {true, {}};
}

Result disable() {
    const QString path = location();
    // A missing file counts as already disabled and is reported as success.
    if (!QFileInfo::exists(path))
        return {true, {}};
    QFile file(path);
    if (!file.remove())
        return {false, QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString())};
    return {true, {}};
}

#endif

} // namespace AutostartEntry
