#include "services/NodePress.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "kit/DialogCommonErrorHelper.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/DesktopSettings.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDebug>

#include <chrono>

namespace NodePress {

namespace {

// Code shown when the bridge itself failed (no engine reply to show).
constexpr int exceptionCode = 1104;

QString text(const char *key) {
    return QCoreApplication::translate("NodePress", key);
}

} // namespace

void showOutcome(Kind kind, const NodeOutcome &outcome) {
    if (outcome.kind == NodeOutcome::Refused)
        return; // the service has told the member already
    DialogCommonErrorHelper *errorSheet = DialogCommonErrorHelper::instance();
    const QString title = kind == Start ? text("startupError") : text("shutdownError");
    if (!outcome.why.isEmpty()) {
        errorSheet->showBottomSheet({{QStringLiteral("error"), title},
                                     {QStringLiteral("code"), exceptionCode},
                                     {QStringLiteral("msg"), outcome.why}});
        return;
    }
    if (outcome.reached()) {
        errorSheet->closeCommonErrorDialog();
        return;
    }
    if (BridgeMgr::dBridge().nodeState().ipLimited()) {
        DialogIP5ErrorHelper::instance()->showBottomSheet();
        return;
    }
    // An unreadable reply shows the channel's own code and the reply's text.
    const int code = outcome.result.reply.code;
    const QString msg = outcome.result.reply.msg;
    if (code == 0) {
        // The engine took the order but the state did not confirm it (yet): nothing to show.
        errorSheet->closeCommonErrorDialog();
        return;
    }
    errorSheet->showBottomSheet({{QStringLiteral("error"), title},
                                 {QStringLiteral("code"), code},
                                 {QStringLiteral("msg"), ErrorCode::withFileDetail(code, msg)}});
}

QCoro::Task<NodeOutcome> run(Kind kind, NodeActor actor) {
    NodeLife &life = NodeLife::instance();
    NodeOutcome outcome;
    if (kind == Start)
        outcome = co_await life.start(actor, text("waitStart"));
    else
        outcome = co_await life.stop(actor, text("waitStop"));
    qDebug().noquote() << (kind == Start ? "startDaemon" : "stopDaemon") << "outcome:" << int(outcome.kind)
                       << "r:" << outcome.result.reply.text << outcome.why;
    if (outcome.kind == NodeOutcome::Done)
        co_await DesktopSettings::setMemberLeftEarning(kind == Start);
    showOutcome(kind, outcome);
    co_return outcome;
}

QCoro::Task<bool> resumeAtLaunch() {
    if (!DesktopSettings::resumeAtLaunch() || !DesktopSettings::memberLeftEarning())
        co_return false;
    DaemonBridge &bridge = BridgeMgr::dBridge();
    // The bridge's first look at the node is still under way: wait for its answer.
    while (bridge.isChecking())
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
    if (bridge.nodeState().running())
        co_return false;
    qDebug() << "resuming earning: the node was earning when the program ended";
    const NodeOutcome outcome = co_await run(Start, NodeActor::Queued);
    co_return outcome.kind == NodeOutcome::Done;
}

} // namespace NodePress
