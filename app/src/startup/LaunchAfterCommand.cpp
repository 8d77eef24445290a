#include "startup/LaunchAfterCommand.h"

#include "bridge/BridgeMgr.h"
#include "core/Detach.h"
#include "logs/FileUtils.h"
#include "pages/setting/storage/MigrationRecovery.h"
#include "services/LocaleController.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
LaunchAfterCommand::LogWriter &logWriter() {
    static LaunchAfterCommand::LogWriter writer;
    return writer;
}

// The text of the language file without surrounding blanks, line breaks or a byte-order mark
// (editors on Windows often start a UTF-8 file with one).
QString trimmedLanguageText(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes).trimmed();
    while (text.startsWith(QChar(0xFEFF)))
        text = text.mid(1).trimmed();
    return text;
}
} // namespace

void LaunchAfterCommand::setLogWriter(LogWriter writer) {
    logWriter() = std::move(writer);
}

void LaunchAfterCommand::logFailure(const QString &text) {
    const QString line = QStringLiteral("LaunchAfterCommand:：\n") + text;
    if (logWriter())
        logWriter()(line);
    else
        FileUtils::instance().writeToLogFile(line); // not awaited: appended on a background worker
}

QCoro::Task<> LaunchAfterCommand::setUp() {
    try {
        co_await BridgeMgr::init();
    } catch (const std::exception &error) {
        logFailure(QStringLiteral("BridgeMgr.init error:") + QString::fromUtf8(error.what()));
    }
    // What an earlier storage migration left behind goes in the background, once the
    // configuration tells which folder is in use.
    detach(MigrationRecovery::clearStorage(), nullptr, QStringLiteral("clearStorage"));
    co_await applyUserLanguageFile(QDir::currentPath(), LocaleController::instance());
}

QCoro::Task<> LaunchAfterCommand::applyUserLanguageFile(QString folder,
                                                        QPointer<LocaleController> controller) {
    const QString path = QDir(folder).filePath(QStringLiteral("userlanguage.txt"));
    if (!QFileInfo::exists(path))
        co_return;

    QString error;
    QByteArray bytes;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        else
            error = file.errorString();
        if (error.isEmpty() && file.error() != QFileDevice::NoError)
            error = file.errorString();
    }
    if (error.isEmpty() && !controller)
        error = QStringLiteral("no language controller");
    if (!error.isEmpty()) {
        logFailure(QStringLiteral("userlanguage.init error:") + error);
        co_return;
    }

    if (trimmedLanguageText(bytes) == QLatin1String("zh"))
        co_await controller->changeLocale(QStringLiteral("zh"), QStringLiteral("CN"));
    else
        co_await controller->changeLocale(QStringLiteral("en"), QStringLiteral("US"));

    QFile file(path);
    if (!file.remove())
        logFailure(QStringLiteral("userlanguage.init error:") + file.errorString());
}
