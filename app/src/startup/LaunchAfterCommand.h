#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class LocaleController;

// Start-up steps that run after the first frame, while the splash screen shows. Each step is
// guarded on its own: a failure goes to the application log and the next step runs.
class LaunchAfterCommand {
public:
    static QCoro::Task<> setUp();

    // The language preset for one start: when "userlanguage.txt" exists in `folder`, its
    // trimmed text "zh" switches to Chinese (zh, CN) and anything else to English (en, US);
    // then the file is deleted. Without the file the stored language stays.
    static QCoro::Task<> applyUserLanguageFile(QString folder, QPointer<LocaleController> controller);

    // Where a failed step is written: the application log file once it is open.
    using LogWriter = std::function<void(const QString &)>;
    static void setLogWriter(LogWriter writer);

private:
    static void logFailure(const QString &text);
};
