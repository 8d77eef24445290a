/*
 * Decides each run of the endless scroller from measured widths. nextRun doubles an overflowing
 * text once, then returns scroll runs, and goes back to the single text once it fits. setShown
 * changes shownText and doubled together under one signal.
 */
#include "kit/TextScrollLogic.h"

#include <algorithm>
#include <cmath>

namespace {
QVariantMap run(const char *action, double distance = 0.0, int duration = 0) {
    return {{QStringLiteral("action"), QString::fromLatin1(action)},
            {QStringLiteral("distance"), distance},
            {QStringLiteral("duration"), duration}};
}
} // namespace

QVariantMap TextScrollLogic::nextRun(double contentWidth, double viewWidth) {
    if (viewWidth <= 0.0)
        return run("none");
    const double maxScrollExtent = std::max(0.0, contentWidth - viewWidth);
    if (maxScrollExtent > 0.0) {
        if (_velocity <= 0.0)
            return run("none");
        if (!_doubled) {
            // Here contentWidth is the single text's width, kept so the width added by " text" can
            // be measured later.
            _textWidth = maxScrollExtent + viewWidth;
            setShown(_text + QLatin1Char(' ') + _text, true);
            return run("double");
        }
        // The distance is the width added by doubling, blank included. Example: single 200 px,
        // doubled 404 px, view 100 px gives 204 px, which takes 6800 ms at 30 px/s.
        const double distance = maxScrollExtent + viewWidth - _textWidth;
        if (distance <= 0.0)
            return run("none");
        return run("scroll", distance, int(std::lround(distance * 1000.0 / _velocity)));
    }
    if (_doubled) {
        setShown(_text, false);
        return run("single");
    }
    return run("none");
}

void TextScrollLogic::setText(const QString &text) {
    if (text == _text)
        return;
    _text = text;
    emit textChanged();
    const bool wasDoubled = _doubled;
    _textWidth = 0.0;
    setShown(text, false);
    if (wasDoubled)
        emit restart();
}

void TextScrollLogic::setVelocity(double velocity) {
    if (velocity == _velocity)
        return;
    _velocity = velocity;
    emit velocityChanged();
}

void TextScrollLogic::setShown(const QString &shown, bool doubled) {
    if (shown == _shownText && doubled == _doubled)
        return;
    _shownText = shown;
    _doubled = doubled;
    emit shownTextChanged();
}
