/*
 * Binds a running node to a member's account through a fixed chain. bind checks the text, then run
 * has the daemon bridge sign the code and asks the miner bridge for the account and wallet. It
 * awaits the caller's Confirm, asks the miner bridge to bind with the signature, stores code and
 * account in the preferences and updates minerInfo. Each failure becomes an Outcome with a step,
 * code and message; caught exceptions have the code masked in their text. takeNodeIdentity
 * separately fills in the node id after a start.
 */
#include "services/NodeBinding.h"

#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "services/BindingCode.h"
#include "services/GlobalService.h"
#include "store/PreferencesHelper.h"

#include <QDebug>

#include <exception>
#include <memory>

namespace {

struct AccountAnswer {
    QString account;
    QString wallet;
    // Starts at -1, so a callback that never runs reads as a failure.
    int errorCode = -1;
};

NodeBinding::Outcome failed(int code, const QString &message) {
    NodeBinding::Outcome out;
    out.step = NodeBinding::Step::Failed;
    out.code = code;
    out.message = message;
    return out;
}

} // namespace

QCoro::Task<> NodeBinding::takeNodeIdentity() {
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    // Nothing to do without a bridge, or when the loaded configuration already carries an id.
    if (bridge == nullptr || (bridge->hasCfgs() && !bridge->cfgs().id().isEmpty()))
        co_return;
    co_await bridge->loadDaemonConfig();
    DaemonCfgs &cfgs = bridge->cfgs();
    if (MinerBridge *miner = ServiceRegistry::find<MinerBridge>()) {
        miner->setNodeInfo(cfgs.id(), cfgs.areaID(), cfgs.token());
        // The poll runs detached; this method does not wait for it.
        detach(miner->pullInfo(), miner, QStringLiteral("node info poll"));
    }
    GlobalService::instance().upDatanodeId(cfgs.id());
}

QCoro::Task<NodeBinding::Outcome> NodeBinding::bind(QString text, Confirm confirm) {
    const QString code = text.trimmed();
    // "   " trims to empty and gives Step::Empty with 1002 before any form check.
    if (code.isEmpty()) {
        Outcome out;
        out.step = Step::Empty;
        out.code = 1002;
        out.message = ErrorCode::getErrorMessage(1002);
        co_return out;
    }
    if (!BindingCode::isValid(code)) {
        Outcome out;
        out.step = Step::Malformed;
        out.code = 1300;
        out.message = ErrorCode::getErrorMessage(1300);
        co_return out;
    }
    try {
        co_return co_await run(code, std::move(confirm));
    } catch (const std::exception &error) {
        // The text of the failure may quote the request; the code is masked in it.
        const QString what = QString::fromUtf8(error.what()).replace(code, BindingCode::masked(code));
        qDebug().noquote() << "bind failed:" << what;
        co_return failed(-1, what);
    }
}

QCoro::Task<NodeBinding::Outcome> NodeBinding::run(QString code, Confirm confirm) {
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    // Without either bridge nothing can run, so the outcome is failed with code -1.
    if (bridge == nullptr || miner == nullptr)
        co_return failed(-1, ErrorCode::getErrorMessage(-1));

    // The node's signature of the code.
    SignResult signedCode;
    try {
        signedCode = co_await bridge->sign(code);
    } catch (const std::exception &error) {
        co_return failed(signFailedCode,
                         QString::fromUtf8(error.what()).replace(code, BindingCode::masked(code)));
    }
    const EngineReply &reply = signedCode.reply;
    // An unreadable reply gives 1301; a readable non-zero engine code is passed through with the
    // engine's message.
    if (!reply.readable)
        co_return failed(signFailedCode, QStringLiteral("unreadable reply"));
    if (reply.code != 0)
        co_return failed(reply.code, ErrorCode::getErrorMessage(reply.code, reply.msg));
    const QString signature = signedCode.signature;
    qDebug().noquote() << "bind :nodeSign=" + BindingCode::masked(signature);

    // Whose account the code belongs to.
    auto answer = std::make_shared<AccountAnswer>();
    MinerBridge::AccountCallback onAccount = [answer](QString account, QString wallet, int errorCode) {
        answer->account = account;
        answer->wallet = wallet;
        answer->errorCode = errorCode;
    };
    co_await miner->getAccountInfo(code, onAccount);
    qDebug().noquote() << "bind :getAccountInfo=code=" + QString::number(answer->errorCode);
    if (answer->errorCode != 0)
        co_return failed(answer->errorCode, ErrorCode::getErrorMessage(answer->errorCode));

    // The caller confirms.
    Outcome out;
    out.account = answer->account;
    out.wallet = answer->wallet;
    // Without a Confirm the account counts as confirmed.
    bool confirmed = true;
    if (confirm)
        confirmed = co_await confirm(answer->account, answer->wallet);
    if (!confirmed) {
        // A declined outcome still carries the account and wallet, with code 0.
        out.step = Step::Declined;
        co_return out;
    }

    // The binding.
    auto bound = std::make_shared<int>(-1);
    MinerBridge::BindingCallback onBound = [bound](int errorCode) { *bound = errorCode; };
    co_await miner->bindingAccount(code, signature, onBound);
    qDebug().noquote() << "bind :bindingAccount=code=" + QString::number(*bound);
    if (*bound != 0)
        co_return failed(*bound, ErrorCode::getErrorMessage(*bound));

    // Remembered, and told to every view of the account.
    if (PreferencesHelper::prefs() != nullptr) {
        co_await PreferencesHelper::setString(QStringLiteral("userCode"), code);
        co_await PreferencesHelper::setString(QStringLiteral("userAddress"), answer->account);
    }
    miner->minerInfo.account = answer->account;
    miner->minerInfo.walletAddress = answer->wallet;
    miner->minerInfo.code = code;
    // The notification follows all three field writes, so listeners read a consistent account.
    miner->minerInfo.notify(QStringLiteral("account"));
    out.step = Step::Done;
    co_return out;
}
