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
    // installed before any step can fail: when a step throws, set-up ends early and the
    // controller is created later, over memory, by the root view.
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
    } catch (const PreferencesStore::Damaged &error) {
        note(QStringLiteral("init sp error: ") + reason(error));
        keep = true;
        // The damaged file is kept aside for the member and an empty store starts in its place.
        // Should it not move, this run goes on with the defaults and leaves it as it is.
        try {
            const QString aside = PreferencesStore::setAside(PreferencesStore::defaultPath());
            note(QStringLiteral("init sp: the damaged file was kept as %1; starting with empty preferences")
                     .arg(aside));
            PreferencesHelper::init();
        } catch (const std::exception &again) {
            note(QStringLiteral("init sp error: %1; this run uses the default preferences and does not "
                                "save them")
                     .arg(reason(again)));
        }
    } catch (const std::exception &error) {
        // A file that cannot be read may well be whole (a permission, a passing error): it stays
        // as it is, nothing overwrites it, and this run goes on with the defaults.
        const QString warning = QStringLiteral("init sp error: %1; the file is left as it is, this run uses "
                                               "the default preferences and does not save them")
                                    .arg(reason(error));
        note(warning);
        qWarning().noquote() << warning;
        keep = true;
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
