#include "LaunchBeforeCommand.h"

#include "LocaleController.h"
#include "MemoryLocaleStore.h"

#include <QDebug>

#include <exception>

QString LaunchBeforeCommand::logBuffer;

void LaunchBeforeCommand::note(const QString &line) {
    logBuffer += line;
    logBuffer += QLatin1Char('\n');
}

void LaunchBeforeCommand::setUp() {
    // The preferences, history store, services and the application log join here as they
    // are built; each keeps its own guard.

    // App-wide services, created once for the run.
    try {
        if (!LocaleController::isInstalled())
            LocaleController::install(std::make_shared<MemoryLocaleStore>());
    } catch (const std::exception &error) {
        note(QStringLiteral("Get put：") + QString::fromUtf8(error.what()));
    }

    if (!logBuffer.isEmpty())
        qDebug().noquote() << "[BeforeCommand]:" << logBuffer;
    logBuffer.clear();
}
