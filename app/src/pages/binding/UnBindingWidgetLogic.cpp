#include "pages/binding/UnBindingWidgetLogic.h"

#include "bridge/DaemonBridge.h"
#include "bridge/ErrorCode.h"
#include "bridge/MinerBridge.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogConfirmTipHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "pages/binding/BindingCode.h"
#include "pages/binding/StateBindingWidget.h"
#include "services/GlobalService.h"
#include "store/PreferencesHelper.h"

#include <QCoroSignal>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>
#include <memory>

namespace {

// Waits until the dialog is gone, however it goes.
QCoro::Task<> closedDialog(int id) {
    DialogHost *host = DialogHost::instance();
    while (host->isOpen(id))
        co_await qCoro(host, &DialogHost::closed);
}

struct AccountAnswer {
    QString account;
    QString wallet;
    int errorCode = -1;
};

} // namespace

QCoro::Task<> UnBindingWidgetLogic::bindAccount(QPointer<StateBindingWidget> state, QString text) {
    try {
        co_await runAttempt(text);
    } catch (const std::exception &error) {
        // The text of the failure may quote the request; the code is masked in it.
        QString what = QString::fromUtf8(error.what());
        if (!text.isEmpty())
            what.replace(text, BindingCode::masked(text));
        qDebug().noquote() << "bind failed:" << what;
        showError(-1, what);
    }
    if (state)
        state->setBusy(false);
}

QCoro::Task<> UnBindingWidgetLogic::runAttempt(QString text) {
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    if (bridge != nullptr && bridge->running) {
        co_await onBindAccount(text);
        co_return;
    }
    if (co_await startFirst())
        co_await onBindAccount(text);
}

QCoro::Task<bool> UnBindingWidgetLogic::startFirst() {
    auto confirmed = std::make_shared<bool>(false);
    DialogConfirmTipHelper::DialogFn onConfirm = [confirmed](int id) {
        *confirmed = true;
        DialogHost::instance()->close(id);
    };
    const int dialog = co_await DialogConfirmTipHelper::instance()->confirmDialog(
        tr("bindingErrorNode"), onConfirm, tr("startNodeContinue"), {}, tr("confirmBtn"), true);
    co_await closedDialog(dialog);
    if (!*confirmed)
        co_return false;

    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    if (bridge == nullptr)
        co_return false;
    Indicators::instance()->showWaiting(tr("waitStart"));
    DaemonRunResult result;
    try {
        result = co_await bridge->startDaemon();
    } catch (const std::exception &error) {
        result.r = QString::fromUtf8(error.what());
    }
    // The indicator always closes, so that the window is never left covered.
    Indicators::instance()->closesWaiting();
    if (!bridge->running) {
        _setHandleExceptionMsg(result);
        co_return false;
    }
    if (!bridge->hasCfgs() || bridge->cfgs().id().isEmpty()) {
        co_await bridge->loadDaemonConfig();
        DaemonCfgs &cfgs = bridge->cfgs();
        if (MinerBridge *miner = ServiceRegistry::find<MinerBridge>()) {
            miner->setNodeInfo(cfgs.id(), cfgs.areaID(), cfgs.token());
            detach(miner->pullInfo(), miner, QStringLiteral("node info poll"));
        }
        GlobalService::instance().upDatanodeId(cfgs.id());
    }
    co_return true;
}

void UnBindingWidgetLogic::_setHandleExceptionMsg(const DaemonRunResult &result) {
    const QJsonDocument document = QJsonDocument::fromJson(result.r.toUtf8());
    int code = -1;
    QString msg = result.r;
    if (document.isObject() && document.object().value(QLatin1String("code")).isDouble()) {
        code = document.object().value(QLatin1String("code")).toInt();
        msg = document.object().value(QLatin1String("msg")).toString();
    }
    showError(code, ErrorCode::getErrorMessage(code, msg));
}

QCoro::Task<> UnBindingWidgetLogic::onBindAccount(QString text) {
    // 1. The field's text, trimmed.
    const QString code = text.trimmed();
    if (code.isEmpty()) {
        DialogTipHelper::instance()->show(
            {{QStringLiteral("error"), tr("bindingError")},
             {QStringLiteral("msg"), QStringLiteral("[1002] ") + ErrorCode::getErrorMessage(1002)}},
            DialogTipHelper::Warning);
        co_return;
    }
    // 2. The form of a code.
    if (!BindingCode::isValid(code)) {
        showError(1300, ErrorCode::getErrorMessage(1300));
        co_return;
    }
    DaemonBridge *bridge = ServiceRegistry::find<DaemonBridge>();
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    if (bridge == nullptr || miner == nullptr) {
        showError(-1, ErrorCode::getErrorMessage(-1));
        co_return;
    }

    // 3. The node's signature of the code.
    QString replyText;
    try {
        replyText = co_await bridge->sign(code);
    } catch (const std::exception &error) {
        showError(signFailedCode, QString::fromUtf8(error.what()).replace(code, BindingCode::masked(code)));
        co_return;
    }
    const QJsonDocument replyDoc = QJsonDocument::fromJson(replyText.toUtf8());
    const QJsonObject reply = replyDoc.object();
    if (!replyDoc.isObject() || !reply.value(QLatin1String("code")).isDouble()) {
        showError(signFailedCode, QStringLiteral("unreadable reply"));
        co_return;
    }
    if (const int signCode = reply.value(QLatin1String("code")).toInt(); signCode != 0) {
        showError(signCode,
                  ErrorCode::getErrorMessage(signCode, reply.value(QLatin1String("msg")).toString()));
        co_return;
    }
    const QJsonObject data =
        QJsonDocument::fromJson(reply.value(QLatin1String("data")).toString().toUtf8()).object();
    const QString signature = data.value(QLatin1String("signature")).toString();
    qDebug().noquote() << "bind :nodeSign=" + BindingCode::masked(signature);

    // 4. Whose account the code belongs to.
    auto answer = std::make_shared<AccountAnswer>();
    MinerBridge::AccountCallback onAccount = [answer](QString account, QString wallet, int errorCode) {
        answer->account = account;
        answer->wallet = wallet;
        answer->errorCode = errorCode;
    };
    co_await miner->getAccountInfo(code, onAccount);
    qDebug().noquote() << "bind :getAccountInfo=code=" + QString::number(answer->errorCode);
    if (answer->errorCode != 0) {
        showError(answer->errorCode, ErrorCode::getErrorMessage(answer->errorCode));
        co_return;
    }

    // 5. The member confirms; closing the dialog ends the attempt.
    auto confirmed = std::make_shared<bool>(false);
    std::function<void()> onConfirm = [confirmed] { *confirmed = true; };
    const int dialog = Indicators::instance()->showBindingDialog(answer->account, answer->wallet, onConfirm);
    co_await closedDialog(dialog);
    if (!*confirmed)
        co_return;

    // 6. The binding.
    auto bound = std::make_shared<int>(-1);
    MinerBridge::BindingCallback onBound = [bound](int errorCode) { *bound = errorCode; };
    co_await miner->bindingAccount(code, signature, onBound);
    qDebug().noquote() << "bind :bindingAccount=code=" + QString::number(*bound);
    if (*bound != 0) {
        showError(*bound, ErrorCode::getErrorMessage(*bound));
        co_return;
    }

    // 7. Remembered, and told to every view of the account.
    if (PreferencesHelper::prefs() != nullptr) {
        co_await PreferencesHelper::setString(QStringLiteral("userCode"), code);
        co_await PreferencesHelper::setString(QStringLiteral("userAddress"), answer->account);
    }
    miner->minerInfo.account = answer->account;
    miner->minerInfo.walletAddress = answer->wallet;
    miner->minerInfo.code = code;
    miner->minerInfo.notify(QStringLiteral("account"));
}

void UnBindingWidgetLogic::showError(int code, const QString &message) {
    DialogCommonErrorHelper::instance()->showBottomSheet({{QStringLiteral("error"), tr("bindingError")},
                                                          {QStringLiteral("code"), code},
                                                          {QStringLiteral("msg"), message}});
}
