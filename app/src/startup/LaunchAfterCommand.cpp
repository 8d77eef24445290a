#include "LaunchAfterCommand.h"

#include "BridgeMgr.h"

#include <QDebug>

namespace {

// A failed step is written to the application log; until that log exists it goes to the
// console as a warning.
void logStepFailure(const QString &text) {
    qWarning().noquote() << QStringLiteral("LaunchAfterCommand:：\n") + text;
}

} // namespace

QCoro::Task<> LaunchAfterCommand::setUp() {
    try {
        co_await BridgeMgr::init();
    } catch (const std::exception &error) {
        logStepFailure(QStringLiteral("BridgeMgr.init error:") + QString::fromUtf8(error.what()));
    }
    // The language file step joins here with localisation; it keeps its own guard.
}
