/*
 * Backs the binding page's QML properties: the field keeps fieldText of what is typed, the
 * account, wallet and code are read live from the registered miner bridge, and bindAccount hands
 * the field text to UnBindingWidgetLogic as a detached task.
 */
#include "pages/binding/StateBindingWidget.h"

#include "bridge/MinerBridge.h"
#include "bridge/MinerInfo.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "http/ClientAddresses.h"
#include "kit/BaseViewTool.h"
#include "pages/binding/UnBindingWidgetLogic.h"
#include "services/BindingCode.h"
#include "services/LocaleController.h"

#include <QPointer>

namespace {
// Null without a registered MinerBridge; the getters then give empty strings and bound reads
// false.
MinerInfo *runMinerInfo() {
    MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    return miner != nullptr ? &miner->minerInfo : nullptr;
}
} // namespace

StateBindingWidget::StateBindingWidget(QObject *parent) : QObject(parent) {
    connect(LocaleController::instance(), &LocaleController::localeChanged, this,
            &StateBindingWidget::localeChanged);
}

StateBindingWidget::~StateBindingWidget() = default;

void StateBindingWidget::setCodeText(const QString &text) {
    // A code is often pasted with a blank or a line break around it: those go before the
    // length limit, so that they never cost the code its last characters.
    const QString kept = fieldText(text);
    // The same kept text emits nothing, so a paste that trims to the current value leaves the
    // field alone.
    if (kept == _codeText)
        return;
    _codeText = kept;
    emit codeTextChanged();
}

QString StateBindingWidget::fieldText(const QString &text) {
    // If maxLength were 8, " abcdefgh\n" keeps "abcdefgh"; cutting before trimming would keep only
    // "abcdefg".
    return text.trimmed().left(BindingCode::maxLength);
}

QString StateBindingWidget::account() const {
    MinerInfo *info = runMinerInfo();
    return info != nullptr ? info->account : QString();
}

QString StateBindingWidget::walletAddress() const {
    MinerInfo *info = runMinerInfo();
    return info != nullptr ? info->walletAddress : QString();
}

QString StateBindingWidget::code() const {
    MinerInfo *info = runMinerInfo();
    return info != nullptr ? info->code : QString();
}

int StateBindingWidget::maxLength() const {
    return BindingCode::maxLength;
}

void StateBindingWidget::setBusy(bool busy) {
    if (_busy == busy)
        return;
    _busy = busy;
    emit busyChanged();
}

bool StateBindingWidget::bindAccount() {
    // busy turns true before the task starts and only the task clears it, so a press during an
    // attempt gets false.
    if (_busy)
        return false;
    setBusy(true);
    detach(UnBindingWidgetLogic::bindAccount(QPointer<StateBindingWidget>(this), _codeText), this,
           QStringLiteral("binding"));
    return true;
}

bool StateBindingWidget::chinese() const {
    return LocaleController::instance()->locale() == 1;
}

bool StateBindingWidget::openGetToken() {
    return BaseViewTool::instance()->jumpToWeb(this,
                                               ClientAddresses::current().identityCodeDocURL(chinese()));
}

void StateBindingWidget::registerAccountListener() {
    // The first call emits accountChanged so the page reads an account the poller already holds;
    // later calls keep the existing listener.
    if (_accountListener.source() != nullptr)
        return;
    _accountListener.listen(runMinerInfo());
    emit accountChanged();
}
