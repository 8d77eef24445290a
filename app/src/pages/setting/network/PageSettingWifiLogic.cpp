/*
 * Connects the network pane to the node configuration held by the daemon bridge. setData reads the
 * four configured limits into the state's entries and switches. editEntry keeps digits and
 * schedules inputHandle, which shows a warning tip for the focused entry and sets it to the bound
 * it passed. onSubMit checks all four entries, refuses when nothing differs from the
 * configuration, then detaches confirmThenSave; that asks the member and hands the values to
 * onChangeNetWifiValue, whose node action runs _writeLimits. Entry numbers 0 to 3 also serve as
 * array indices throughout.
 */
#include "pages/setting/network/PageSettingWifiLogic.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/BaseViewTool.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"

#include <QDebug>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

using State = PageSettingWifiState;

// The change's result when the logic object is gone, so the node action receives false without
// touching a destroyed object.
QCoro::Task<bool> notWritten() {
    co_return false;
}

// The entry as a whole number: nothing when it is empty or not one.
std::optional<qint64> wholeNumber(const QString &text) {
    // Gives 42 for "42"; gives nothing for "", "4x" or a number beyond qint64.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || text.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace

PageSettingWifiLogic::PageSettingWifiLogic(QObject *parent) : PageLogic(parent) {
    qDebug() << "PageSettingWifiLogic onInit";
}

PageSettingWifiLogic::~PageSettingWifiLogic() {
    qDebug() << "PageSettingWifiLogic onClose";
}

DaemonBridge *PageSettingWifiLogic::dBridge() const {
    return &BridgeMgr::dBridge();
}

void PageSettingWifiLogic::onReady() {
    setData();
}

std::optional<qint64> PageSettingWifiLogic::configured(int which) const {
    // Nothing when the bridge holds no configuration yet; an index outside 0..3 also gives
    // nothing.
    DaemonBridge *bridge = dBridge();
    if (!bridge->hasCfgs())
        return std::nullopt;
    try {
        DaemonCfgs &cfgs = bridge->cfgs();
        switch (which) {
        case State::UpStep:
            return cfgs.bandwidthUp();
        case State::DownStep:
            return cfgs.bandwidthDown();
        case State::UpFlow:
            return cfgs.netflowUp();
        case State::DownFlow:
            return cfgs.netflowDown();
        default:
            return std::nullopt;
        }
    } catch (const std::exception &e) {
        // A hand-edited file may hold a text or lack the key: the pane shows no limit, and
        // saving writes a number again.
        qDebug().noquote() << "network settings:" << e.what();
        return std::nullopt;
    }
}

void PageSettingWifiLogic::setData() {
    State *state = pageState();
    bool speedOn = false;
    bool volumeOn = false;
    // Relies on UpStep..DownFlow being 0..3 in that order: the first two are speeds and turn on
    // the speed switch, the last two volumes and turn on the volume switch. For example,
    // configured 0, 20, 0, 0 gives entries "", "20", "", "", with the speed switch on and the
    // volume switch off.
    for (int which = State::UpStep; which <= State::DownFlow; ++which) {
        const qint64 value = configured(which).value_or(0);
        // A negative value (written by hand) is no limit to the engine's reader either way;
        // it shows as an empty entry.
        const bool limited = value > 0;
        state->setEntry(which, limited ? QString::number(value) : QString());
        if (limited && which <= State::DownStep)
            speedOn = true;
        if (limited && which >= State::UpFlow)
            volumeOn = true;
    }
    state->setThrottlingOn(speedOn);
    state->setVolumeLimitOn(volumeOn);
}

QString PageSettingWifiLogic::sanitize(const QString &text) {
    // Drops every non-digit and any zero before the first kept digit, and stops appending at
    // maxDigits. For example, "a0012345678" keeps "123456". An all-zero text becomes empty, which
    // reads as no limit.
    QString digits;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            continue;
        if (digits.isEmpty() && c == QLatin1Char('0'))
            continue;
        if (digits.size() < maxDigits)
            digits.append(c);
    }
    return digits;
}

QString PageSettingWifiLogic::editEntry(int which, const QString &text) {
    const QString kept = sanitize(text);
    // Stored before the check is scheduled, so the check reads the new text.
    pageState()->setEntry(which, kept);
    // Every change has its own check; none is cancelled by a later one.
    QTimer::singleShot(checkDelayMs, this, [this] { inputHandle(); });
    return kept;
}

void PageSettingWifiLogic::focusEntry(int which) {
    const QString tag = State::focusNodeName(which);
    if (!tag.isEmpty())
        pageState()->setFocusTag(tag);
}

PageSettingWifiLogic::Bounds PageSettingWifiLogic::boundsOf(int which) {
    // Any index other than 0..2 falls to the download-volume bounds. The keys are translation keys
    // whose text carries a '*' that is replaced by the bound.
    switch (which) {
    case State::UpStep:
        return {State::minSpeed, State::maxSpeed, "maximumUploadTip", "maximumUploadTip2"};
    case State::DownStep:
        return {State::minSpeed, State::maxSpeed, "maximumDownloadTip", "maximumDownloadTip2"};
    case State::UpFlow:
        return {State::minVolume, State::maxVolume, "maximumUploadVolumeTip", "maximumUploadVolumeTip2"};
    default:
        return {State::minVolume, State::maxVolume, "maximumDownloadVolumeTip", "maximumDownloadVolumeTip2"};
    }
}

std::optional<int> PageSettingWifiLogic::tipOutOfBounds(int which) {
    const std::optional<qint64> value = wholeNumber(pageState()->entry(which));
    // Empty or non-numeric entries pass unchecked. For example, a speed entry of "5" is below 10,
    // so the tip names 10 and 10 is returned; "2000" returns 1024.
    if (!value)
        return std::nullopt;
    const Bounds bounds = boundsOf(which);
    const char *key = nullptr;
    int bound = 0;
    if (*value < bounds.min) {
        key = bounds.belowKey;
        bound = bounds.min;
    } else if (*value > bounds.max) {
        key = bounds.aboveKey;
        bound = bounds.max;
    } else {
        return std::nullopt;
    }
    QString msg = tr(key);
    // Every '*' in the translated text becomes the bound.
    msg.replace(QLatin1Char('*'), QString::number(bound));
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), tr("exceptionPrompt")}, {QStringLiteral("msg"), msg}},
        DialogTipHelper::Warning);
    return bound;
}

void PageSettingWifiLogic::inputHandle() {
    // The entry that had the focus last, not the one just edited; -1 when no entry has had the
    // focus, and then nothing is checked.
    const int which = State::entryOfFocusTag(pageState()->focusTag());
    if (which < 0)
        return;
    if (const std::optional<int> bound = tipOutOfBounds(which))
        pageState()->setEntry(which, QString::number(*bound));
}

void PageSettingWifiLogic::clearData(int kind, bool value) {
    State *state = pageState();
    // A kind other than 1 or 2 changes no switch and only applies the clearing below. Clearing
    // reads the switches' current state, so a group switched off always loses both its entries;
    // switching it on leaves them as they are.
    if (kind == 1)
        state->setThrottlingOn(value);
    else if (kind == 2)
        state->setVolumeLimitOn(value);
    if (!state->throttlingOn()) {
        state->setEntry(State::UpStep, QString());
        state->setEntry(State::DownStep, QString());
    }
    if (!state->volumeLimitOn()) {
        state->setEntry(State::UpFlow, QString());
        state->setEntry(State::DownFlow, QString());
    }
}

bool PageSettingWifiLogic::isChange() const {
    for (int which = State::UpStep; which <= State::DownFlow; ++which) {
        // An empty entry reads as 0, so it matches a configured 0.
        const qint64 entered = wholeNumber(pageState()->entry(which)).value_or(0);
        // A value the configuration does not hold as an integer differs from any entry.
        const std::optional<qint64> stored = configured(which);
        if (!stored || *stored != entered)
            return true;
    }
    return false;
}

void PageSettingWifiLogic::onSubMit(QObject *context) {
    // The flag blocks a second call while one is in progress, and it is reset on every return
    // path, including after the detach.
    if (_isSubmitting)
        return;
    _isSubmitting = true;
    State *state = pageState();
    for (int which = State::UpStep; which <= State::DownFlow; ++which) {
        // Checks all four entries whatever the switches say, and stops at the first entry out of
        // bounds after its tip; that entry keeps its text. Entries of a group switched off are
        // empty after clearData, and empty passes.
        if (tipOutOfBounds(which)) {
            _resetSubmittingState();
            return;
        }
    }
    // Compares the entries as they stand, whatever the switches say.
    if (!isChange()) {
        DialogTipHelper::instance()->show(
            {{QStringLiteral("error"), tr("exceptionPrompt")}, {QStringLiteral("msg"), tr("noDataModified")}},
            DialogTipHelper::Warning);
        _resetSubmittingState();
        return;
    }
    std::array<qint64, 4> values{};
    for (int which = State::UpStep; which <= State::DownFlow; ++which) {
        const bool on = which <= State::DownStep ? state->throttlingOn() : state->volumeLimitOn();
        // A group switched off saves 0, no limit, for both its values, whatever their text.
        values[which] = on ? wholeNumber(state->entry(which)).value_or(0) : 0;
    }
    // Closes a tip still shown before the confirmation appears.
    DialogTipHelper::instance()->close();

    // confirmThenSave runs on without blocking; the context travels as a QPointer, so a destroyed
    // view reads as null instead of dangling.
    detach(confirmThenSave(QPointer<QObject>(context), values), this, QStringLiteral("network: save"));
    // The confirmation opens at once.
    _resetSubmittingState();
}

QCoro::Task<> PageSettingWifiLogic::confirmThenSave(QPointer<QObject> context, std::array<qint64, 4> values) {
    const DialogAnswer answer = co_await DialogHost::instance()->ask(
        this, ConfirmImageAsk{tr("friendlyReminder"), tr("restartingTIP1"), tr("confirmContinue"),
                              tr("cancelBtn")});
    // A cancelled dialog writes nothing.
    if (answer.confirmed())
        co_await onChangeNetWifiValue(context, values[0], values[1], values[2], values[3]);
}

QCoro::Task<> PageSettingWifiLogic::onChangeNetWifiValue(QPointer<QObject> context, qint64 up, qint64 down,
                                                         qint64 upVolume, qint64 downVolume) {
    // The change may run after this object is destroyed; the QPointer lets the lambda test for
    // that.
    QPointer<PageSettingWifiLogic> self(this);
    // The limits are set and written, then the node restarts, as one action on the node.
    NodeLife::Change change = [self, context, up, down, upVolume, downVolume] {
        return self ? self->_writeLimits(context, up, down, upVolume, downVolume) : notWritten();
    };
    const NodeOutcome outcome = co_await applyAndRestart(context, NodeActor::Member, std::move(change));
    // The success sheet appears only when the outcome reports the node reached; any other outcome
    // shows nothing here.
    if (outcome.reached())
        BaseViewTool::instance()->showTipDialog(
            {{QStringLiteral("title"), tr("restartingOk")}, {QStringLiteral("content"), tr("wifiSettings")}});
}

QCoro::Task<bool> PageSettingWifiLogic::_writeLimits(QPointer<QObject> context, qint64 up, qint64 down,
                                                     qint64 upVolume, qint64 downVolume) {
    DaemonBridge *bridge = dBridge();
    // Loads the configuration first when the bridge has none, so the setters below have values to
    // change.
    if (!bridge->hasCfgs())
        co_await bridge->loadDaemonConfig();
    DaemonCfgs &cfgs = bridge->cfgs();
    cfgs.setBandwidthUp(up);
    cfgs.setBandwidthDown(down);
    cfgs.setNetflowUp(upVolume);
    cfgs.setNetflowDown(downVolume);
    // The result of writing the configuration becomes the change's result.
    co_return co_await writeDaemonCfgs(context, bridge);
}
