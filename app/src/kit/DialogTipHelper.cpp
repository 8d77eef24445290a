/*
 * Holds the single tip toast's state for the view: `show` fills the title, message and colour,
 * bumps the toast id and starts a timed close in the background, and `close`, `tapped` and the
 * timer all end in the same guard release. The id ties each timer to the tip that started it, so
 * only the latest tip's timer closes the card.
 */
#include "kit/DialogTipHelper.h"

#include "core/Detach.h"
#include "core/ServiceRegistry.h"

#include "kit/KitClock.h"
#include "kit/KitSingleton.h"

#include <QDebug>
#include <QPointer>

DialogTipHelper *DialogTipHelper::instance() {
    return &ServiceRegistry::instance<DialogTipHelper>();
}

DialogTipHelper *DialogTipHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogTipHelper::show(const QVariantMap &map, TipType type) {
    // When a tip is already up, its fields are simply overwritten and `showingChanged` is not
    // emitted again, since `showing` stays true throughout.
    const bool opened = _guard.acquire(); // false: a tip is shown, and this one replaces it
    _title = map.value(QStringLiteral("error")).toString();
    _msg = map.value(QStringLiteral("msg")).toString();
    _color = colorOf(type);
    // Bumped before the timer starts, so the timer of the replaced tip finds a different id and
    // leaves the card open.
    ++_toastId;
    emit toastChanged();
    if (opened)
        emit showingChanged();
    detach(_endAfterDisplayTime(_toastId), this, QStringLiteral("tip"));
    return true;
}

QCoro::Task<> DialogTipHelper::_endAfterDisplayTime(int toastId) {
    // Checked after the wait, because the helper may be gone by the time the sleep ends.
    QPointer<DialogTipHelper> self(this);
    co_await KitClock::sleep(displayMs);
    // A newer tip keeps the card for its own full time.
    if (self && _toastId == toastId)
        close();
}

void DialogTipHelper::close() {
    // Without this check a second close would emit `showingChanged` with nothing changed.
    if (!_guard.isSet())
        return;
    _guard.release();
    emit showingChanged();
}

void DialogTipHelper::tapped() {
    qDebug().noquote() << QStringLiteral("Toast %1 tapped").arg(_toastId);
    close();
}

QColor DialogTipHelper::colorOf(TipType type) {
    switch (type) {
    case Warning:
        return QColor(0xFF, 0x6E, 0x40); // deep orange accent
    case Info:
        return QColor(0x21, 0x96, 0xF3);
    case Success:
        return QColor(0x4C, 0xAF, 0x50);
    case Error:
        return QColor(0xF4, 0x43, 0x36);
    default:
        // `Other` and any unlisted value fall back to black.
        return QColor(Qt::black);
    }
}
