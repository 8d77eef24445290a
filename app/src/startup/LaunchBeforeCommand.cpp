#include "LaunchBeforeCommand.h"

#include "FileUtils.h"
#include "FolderUtils.h"
#include "HiveUtils.h"
#include "PreferencesHelper.h"

#include <QDebug>

#include <exception>

QString LaunchBeforeCommand::logBuffer;

void LaunchBeforeCommand::note(const QString &line) {
    logBuffer += line;
    logBuffer += QLatin1Char('\n');
}

namespace {
QString reason(const std::exception &error) {
    return QString::fromUtf8(error.what());
}
} // namespace

void LaunchBeforeCommand::setUp() {
    // Each step keeps its own guard; a failure is noted and the next step runs.
    try {
        PreferencesHelper::init();
        note(QStringLiteral("init sp complete"));
    } catch (const std::exception &error) {
        note(QStringLiteral("init sp error: ") + reason(error));
        // A damaged store is replaced by an empty one; if even that fails, start-up fails.
        PreferencesHelper::close();
        FolderUtils::deletePrefsFileIfExists();
        PreferencesHelper::init();
    }

    try {
        HiveUtils::initHive();
    } catch (const std::exception &error) {
        note(QStringLiteral("initHive\uFF1A") + reason(error));
    }

    // The services and the remaining steps join here as they are built; each keeps its own guard.

    const QString message = QStringLiteral("[BeforeCommand]:") + logBuffer;
    logBuffer.clear();
    FileUtils::instance().writeToLogFile(message); // not awaited: written on a background worker
}
