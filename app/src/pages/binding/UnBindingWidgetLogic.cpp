/*
 * Runs one binding attempt as a chain of coroutines. bindAccount wraps runAttempt, which binds at
 * once when the daemon reports the node running and otherwise goes through startFirst.
 * onBindAccount passes the code to NodeBinding::bind with a callback showing the hosted
 * confirmation, then maps the outcome to a tip, an error sheet or nothing. An exception anywhere
 * ends in the error sheet under -1.
 */
#include "pages/binding/UnBindingWidgetLogic.h"

#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "pages/binding/BindingAsk.h"
#include "pages/binding/StateBindingWidget.h"
#include "services/BindingCode.h"
#include "services/GlobalService.h"
#include "services/NodeBinding.h"
#include "services/NodeLife.h"
#include "store/PreferencesHelper.h"

#include <QDebug>

#include <exception>
#include <memory>

QCoro::Task<> UnBindingWidgetLogic::bindAccount(QPointer<StateBindingWidget> state, QString text) {
    try {
        co_await runAttempt(text);
    } catch (const std::exception &error) {
        // The text of the failure may quote the request; the code is masked in it.
        QString what = QString::fromUtf8(error.what());
        // Every occurrence of the code is replaced by its masked form before the text is logged or
        // shown; an empty code has nothing to mask.
        if (!text.isEmpty())
            what.replace(text, BindingCode::masked(text));
        qDebug().noquote() << "bind failed:" << what;
        showError(-1, what);
    }
    // The page may be gone when the attempt ends; the QPointer then reads null and the busy flag
    // is left alone.
    if (state)
        state->setBusy(false);
}

QCoro::Task<> UnBindingWidgetLogic::runAttempt(QString text) {
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    // A missing DaemonBridge counts as a stopped node: startFirst still asks, then gives up
    // without binding.
    if (bridge != nullptr && bridge->nodeState().running()) {
        co_await onBindAccount(text);
        co_return;
    }
    if (co_await startFirst())
        co_await onBindAccount(text);
}

QCoro::Task<bool> UnBindingWidgetLogic::startFirst() {
    const DialogAnswer answer = co_await DialogHost::instance()->ask(
        nullptr, ConfirmAsk{tr("startNodeContinue"), tr("bindingErrorNode"), tr("confirmBtn")});
    if (!answer.confirmed())
        co_return false;

    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    if (bridge == nullptr)
        co_return false;
    // The member's own start, under the waiting indicator; refused (and told why) while another
    // action on the node runs.
    const NodeOutcome outcome = co_await NodeLife::instance().start(NodeActor::Member, tr("waitStart"));
    if (outcome.kind == NodeOutcome::Refused)
        co_return false;
    // The start can come back without a running node; the outcome's why, when set, replaces the
    // reply as unreadable so _setHandleExceptionMsg shows it under -1.
    if (!bridge->nodeState().running()) {
        DaemonRunResult result = outcome.result;
        if (!outcome.why.isEmpty())
            result.reply = EngineReply::unreadable(outcome.why);
        _setHandleExceptionMsg(result);
        co_return false;
    }
    // Awaited before returning true, so onBindAccount only runs once it has completed.
    co_await NodeBinding::takeNodeIdentity();
    co_return true;
}

void UnBindingWidgetLogic::_setHandleExceptionMsg(const DaemonRunResult &result) {
    // An unreadable reply (or none: the start failed in the client) is shown under -1.
    const int code = result.reply.readable ? result.reply.code : -1;
    const QString msg = result.reply.msg;
    showError(code, ErrorCode::getErrorMessage(code, msg));
}

QCoro::Task<> UnBindingWidgetLogic::onBindAccount(QString text) {
    // The member confirms in the binding dialog; closing it ends the attempt.
    NodeBinding::Confirm confirm = [](QString account, QString wallet) -> QCoro::Task<bool> {
        const DialogAnswer answer = co_await DialogHost::instance()->ask(nullptr, DialogKind::Hosted,
                                                                         BindingAsk{account, wallet}.props());
        co_return answer.confirmed();
    };
    const NodeBinding::Outcome outcome = co_await NodeBinding::bind(text, confirm);
    switch (outcome.step) {
    // Success and the member's own refusal both end silently here.
    case NodeBinding::Step::Done:
    case NodeBinding::Step::Declined:
        break;
    // The code goes in brackets before the message: code 5 with message "x" shows "[5] x" as a
    // warning tip.
    case NodeBinding::Step::Empty:
        DialogTipHelper::instance()->show(
            {{QStringLiteral("error"), tr("bindingError")},
             {QStringLiteral("msg"), QStringLiteral("[%1] ").arg(outcome.code) + outcome.message}},
            DialogTipHelper::Warning);
        break;
    case NodeBinding::Step::Malformed:
    case NodeBinding::Step::Failed:
        showError(outcome.code, outcome.message);
        break;
    }
}

// Every error sheet of the attempt carries the same translated title; only code and message
// differ.
void UnBindingWidgetLogic::showError(int code, const QString &message) {
    DialogCommonErrorHelper::instance()->showBottomSheet({{QStringLiteral("error"), tr("bindingError")},
                                                          {QStringLiteral("code"), code},
                                                          {QStringLiteral("msg"), message}});
}
