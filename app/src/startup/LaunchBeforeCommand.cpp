#include "LaunchBeforeCommand.h"

#include <QDebug>

QString LaunchBeforeCommand::logBuffer;

void LaunchBeforeCommand::note(const QString &line) {
    logBuffer += line;
    logBuffer += QLatin1Char('\n');
}

void LaunchBeforeCommand::setUp() {
    // The preferences, history store, services and the application log join here as they
    // are built; each keeps its own guard.
    if (!logBuffer.isEmpty())
        qDebug().noquote() << "[BeforeCommand]:" << logBuffer;
    logBuffer.clear();
}
