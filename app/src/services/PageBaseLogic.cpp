#include "services/PageBaseLogic.h"

#include "bridge/DaemonBridge.h"
#include "core/Detach.h"
#include "kit/DialogHost.h"
#include "kit/Indicators.h"
#include "platform/NativeTool.h"

#include <QDebug>

#include <exception>

namespace {

std::function<void()> &restartOverride() {
    static std::function<void()> fn;
    return fn;
}

void restartProgram() {
    if (restartOverride()) {
        restartOverride()();
        return;
    }
    NativeTool::restartApplication();
}

// The restart offer has one button: the program restarts once it is pressed.
QCoro::Task<> restartWhenConfirmed(int dialogId) {
    const DialogAnswer answer = co_await DialogHost::instance()->answer(nullptr, dialogId);
    if (answer.confirmed())
        restartProgram();
}

// Reloads the configuration in the background; a failure is only printed.
QCoro::Task<> reloadConfig(QPointer<DaemonBridge> bridge) {
    if (!bridge)
        co_return;
    try {
        co_await bridge->loadDaemonConfig();
    } catch (const std::exception &error) {
        qDebug().noquote() << "loadDaemonConfig:" << error.what();
    }
}

} // namespace

PageBaseLogic::PageBaseLogic(QObject *parent) : QObject(parent) {}

PageBaseLogic::~PageBaseLogic() = default;

void PageBaseLogic::setState(QObject *state) {
    if (_state != nullptr) {
        qWarning() << "the page state has already been made";
        return;
    }
    _state = state;
    if (_state != nullptr)
        _state->setParent(this);
}

void PageBaseLogic::setRestartApplication(std::function<void()> restart) {
    restartOverride() = std::move(restart);
}

QCoro::Task<> PageBaseLogic::onChangeWriteDaemonCfgs(QPointer<QObject> context, DaemonBridge *bridge,
                                                     ResultFn onResult) {
    Q_UNUSED(context);
    QPointer<DaemonBridge> guard(bridge);
    bool stored = true;
    QString error;
    bool failed = false;
    try {
        stored = (co_await bridge->writeDaemonCfgs()).ok();
    } catch (const std::exception &e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    }
    // Whatever the outcome, the page goes on with what the node has now.
    reloadConfig(guard);
    if (failed) {
        Indicators::instance()->showMessage(tr("saveFailed"), error);
        if (onResult)
            onResult(false);
        co_return;
    }
    // A refused write is told as the send's exit code, -1 whatever the engine's own code.
    if (!stored)
        Indicators::instance()->showMessage(tr("saveFailed"), QStringLiteral("exit code -1"));
    if (onResult)
        onResult(true);
}

QCoro::Task<bool> PageBaseLogic::writeDaemonCfgs(QPointer<QObject> context, DaemonBridge *bridge) {
    auto written = std::make_shared<bool>(false);
    co_await onChangeWriteDaemonCfgs(context, bridge, [written](bool ok) { *written = ok; });
    co_return *written;
}

QCoro::Task<NodeOutcome> PageBaseLogic::applyAndRestart(QPointer<QObject> context, NodeActor actor,
                                                        NodeLife::Change change) {
    QPointer<PageBaseLogic> self(this);
    const NodeOutcome outcome = co_await NodeLife::instance().apply(
        actor, std::move(change), NodeLife::Then::RestartOrStart, tr("restarting"));
    // A change that did not take has been shown already; nothing was restarted. The offer comes
    // only while the page is still shown.
    if (self && context && outcome.kind == NodeOutcome::Failed && outcome.changed)
        onCloseAndStart(context);
    co_return outcome;
}

int PageBaseLogic::onCloseAndStart(QPointer<QObject> context) {
    Q_UNUSED(context);
    // No cancel button: the only way out restarts the program. Kit dialogs are modal and are
    // never closed by a tap outside them.
    const int dialogId = DialogHost::instance()->openAsk(
        ConfirmAsk{tr("friendlyReminder"), tr("restartFailed"), tr("confirmContinue"), {}, false});
    detach(restartWhenConfirmed(dialogId), nullptr, QStringLiteral("restart offer"));
    return dialogId;
}
