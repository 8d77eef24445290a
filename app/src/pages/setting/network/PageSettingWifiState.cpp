/*
 * Holds the network pane's two switches, four entry texts and focus tag, emitting a signal only on
 * a real change; all four entries share entriesChanged.
 */
#include "pages/setting/network/PageSettingWifiState.h"

namespace {
// Indexed by Entry, so the order must match UpStep..DownFlow; this makes focusNodeName and
// entryOfFocusTag inverses of each other.
const char *const focusNodes[] = {"maxUpStepFocusNode", "maxDownStepFocusNode", "maxUpFlowFocusNode",
                                  "maxDownFlowFocusNode"};
} // namespace

void PageSettingWifiState::setThrottlingOn(bool on) {
    if (on == _throttlingOn)
        return;
    _throttlingOn = on;
    emit throttlingOnChanged();
}

void PageSettingWifiState::setVolumeLimitOn(bool on) {
    if (on == _volumeLimitOn)
        return;
    _volumeLimitOn = on;
    emit volumeLimitOnChanged();
}

QString PageSettingWifiState::entry(int which) const {
    // Indices outside 0..3 read as empty, and setEntry ignores them, so _texts is never indexed
    // out of range.
    return which >= UpStep && which <= DownFlow ? _texts[which] : QString();
}

void PageSettingWifiState::setEntry(int which, const QString &text) {
    if (which < UpStep || which > DownFlow || _texts[which] == text)
        return;
    _texts[which] = text;
    emit entriesChanged();
}

void PageSettingWifiState::setFocusTag(const QString &tag) {
    if (tag == _focusTag)
        return;
    _focusTag = tag;
    emit focusTagChanged();
}

QString PageSettingWifiState::focusNodeName(int which) {
    return which >= UpStep && which <= DownFlow ? QString::fromLatin1(focusNodes[which]) : QString();
}

int PageSettingWifiState::entryOfFocusTag(const QString &tag) {
    // An unknown or empty tag gives -1.
    for (int which = UpStep; which <= DownFlow; ++which)
        if (tag == QLatin1String(focusNodes[which]))
            return which;
    return -1;
}
