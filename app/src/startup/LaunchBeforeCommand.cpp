#include "startup/LaunchBeforeCommand.h"

#include "http/HTTPService.h"
#include "logs/FileUtils.h"
#include "logs/FolderUtils.h"
#include "services/GlobalService.h"
#include "services/LastRunCrash.h"
#include "services/LocaleController.h"
#include "services/MemoryLocaleStore.h"
#include "services/PreferencesLocaleStore.h"
#include "startup/AppConfig.h"
#include "startup/CrashSignals.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include <QDebug>
#include <QDir>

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
    // The "Lang" header follows the app-wide language controller from the first call on. It is
    // installed before any step can fail: when even a fresh preferences store cannot be opened,
    // set-up ends early and the controller is created later, over memory, by the root view.
    HTTPService::setLocaleProvider(
        [] { return LocaleController::isInstalled() ? LocaleController::instance()->locale() : 0; });

    // Each step keeps its own guard; a failure is noted and the next step runs.
    bool keep = false; // a note the member may need later outlives the clearing of the log
    // The marker of a run that a fatal signal ended is noted once (and told on the home page);
    // then this run's handlers are installed.
    try {
        const QString folder = FolderUtils::initAppDocDir();
        if (const std::optional<LastRunCrash::Record> crash = LastRunCrash::collect(folder)) {
            note(LastRunCrash::logLine(*crash));
            keep = true;
        }
        CrashSignals::install(QDir(folder).filePath(LastRunCrash::markerName));
    } catch (const std::exception &error) {
        note(QStringLiteral("crash marker: ") + reason(error));
    }

    try {
        AppConfig::load();
        HTTPService::setApiUrl(AppConfig::apiUrl());
    } catch (const std::exception &error) {
        note(QStringLiteral("load\uFF1A") + reason(error));
    }

    try {
        PreferencesHelper::init();
        note(QStringLiteral("init sp complete"));
        const QStringList dropped = PreferencesHelper::prefs()->droppedKeys();
        if (!dropped.isEmpty()) {
            // The other preferences stay; the note says which were left out and is kept when
            // the home page clears this log.
            note(QStringLiteral(
                     "init sp error: damaged preferences file %1: left out %2 (neither a text nor a "
                     "boolean)")
                     .arg(PreferencesHelper::prefs()->path(), dropped.join(QStringLiteral(", "))));
            keep = true;
        }
    } catch (const std::exception &error) {
        note(QStringLiteral("init sp error: ") + reason(error));
        keep = true;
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

    // App-wide services, created once for the run. The language choice lives in the
    // preferences when they could be opened.
    try {
        if (!LocaleController::isInstalled()) {
            std::shared_ptr<LocaleStore> store;
            if (PreferencesHelper::prefs() != nullptr)
                store = std::make_shared<PreferencesLocaleStore>();
            else
                store = std::make_shared<MemoryLocaleStore>();
            LocaleController::install(store);
        }
        GlobalService::instance().upDataLocaleCh(LocaleController::instance()->locale() != 0);
    } catch (const std::exception &error) {
        note(QStringLiteral("Get put\uFF1A") + reason(error));
    }

    const QString message = QStringLiteral("[BeforeCommand]:") + logBuffer;
    logBuffer.clear();
    // Not awaited: written on a background worker.
    if (keep)
        FileUtils::instance().writeNoteToKeep(message);
    else
        FileUtils::instance().writeToLogFile(message);
}
