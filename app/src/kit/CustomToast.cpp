/*
 * Runs the single toast: each call resets the style fields, bumps a serial and shows the text,
 * then waits through the display time and the fade-out before removing the view. Each wait is
 * checked against the serial, so only the newest toast's waits change what is shown.
 */
#include "kit/CustomToast.h"

#include "core/Detach.h"

#include "core/ServiceRegistry.h"

#include "kit/KitClock.h"
#include "kit/KitSingleton.h"

#include <QPointer>

CustomToast *CustomToast::instance() {
    return &ServiceRegistry::instance<CustomToast>();
}

CustomToast *CustomToast::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

QCoro::Task<> CustomToast::toast(QString text, double y) {
    // An empty text returns before any state changes, so a toast already on screen stays as it is.
    if (text.isEmpty())
        co_return;
    _message = text;
    _startTime = KitClock::now();
    _offsetY = y;
    _displayTime = 1000;
    _backgroundColor = QColor(Qt::black);
    _textColor = QColor(Qt::white);
    _fontSize = 14;
    _position = ToastPosition::center;
    _horizontalPadding = 20;
    _verticalPadding = 10;
    const quint64 serial = ++_serial;
    emit messageChanged();
    setVisible(true);
    setEntryPresent(true);

    // The object can be destroyed during a sleep, so the QPointer is checked before members are
    // touched again.
    QPointer<CustomToast> self(this);
    co_await KitClock::sleep(_displayTime);
    if (!self || _serial != serial)
        co_return; // a later toast took over; its own wait ends it
    setVisible(false);
    co_await KitClock::sleep(fadeOutTime());
    if (!self || _serial != serial)
        co_return; // a toast started while this one faded out keeps the view
    setEntryPresent(false);
}

void CustomToast::showToast(const QString &text, double y) {
    detach(toast(text, y), this, QStringLiteral("toast"));
}

// Signals only on a real change, so setting the same value twice emits once.
void CustomToast::setVisible(bool visible) {
    if (_visible == visible)
        return;
    _visible = visible;
    emit showingChanged();
}

void CustomToast::setEntryPresent(bool present) {
    if (_entryPresent == present)
        return;
    _entryPresent = present;
    emit entryPresentChanged();
}
