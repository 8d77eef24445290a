/*
 * Builds what the tray shows of the node. stateOf folds the running and online flags into one of
 * three states. colour picks the style's colour for each state, and icon paints that colour as a
 * ringed dot over the application icon at six sizes, caching the result per state. tooltip and
 * actionText return texts translated under the "TrayStatus" context.
 */
#include "startup/TrayStatus.h"

#include "core/AssetPaths.h"
#include "kit/BaseStyleMixin.h"

#include <QCoreApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace TrayStatus {

namespace {

QString text(const char *key) {
    return QCoreApplication::translate("TrayStatus", key);
}

// Today's reward with three decimals, as the dashboard writes it.
QString amount(double value) {
    // For example, 0.0024 becomes "0.002" and 1.5 becomes "1.500".
    return QString::number(value, 'f', 3);
}

QPixmap withDot(const QPixmap &base, const QColor &colour) {
    QPixmap pixmap = base;
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The side is taken in device-independent units. For a 32-unit pixmap the dot is 13.44 across
    // and sits in the bottom-right corner, from 18.56 to 32 on each axis. It is inset by 1 so the
    // ring's pen stays inside the pixmap.
    const qreal side = pixmap.width() / pixmap.devicePixelRatio();
    const qreal dot = side * 0.42;
    const QRectF circle(side - dot, side - dot, dot, dot);
    // A dark ring keeps the dot readable on light and dark panels alike.
    painter.setPen(QPen(BaseStyleMixin::instance()->black, qMax<qreal>(1.0, side / 16)));
    painter.setBrush(colour);
    painter.drawEllipse(circle.adjusted(1, 1, -1, -1));
    return pixmap;
}

} // namespace

// Running decides first: a stopped node is Stopped whatever the online flag says.
State stateOf(bool running, bool online) {
    if (!running)
        return Stopped;
    return online ? Online : Reconnecting;
}

QColor colour(State state) {
    const BaseStyleMixin *style = BaseStyleMixin::instance();
    switch (state) {
    case Online:
        return style->accent;
    case Reconnecting:
        return style->yellow;
    case Stopped:
        break;
    }
    // Stopped leaves the switch and gets the grey.
    return style->grey;
}

QIcon icon(State state) {
    // Keyed by the state's number: each state's icon is drawn on its first request only, and later
    // calls return the stored icon.
    static QHash<int, QIcon> made;
    if (const auto found = made.constFind(state); found != made.cend())
        return *found;
    const QIcon base(AssetPaths::asset(QStringLiteral("images/app_icon.svg")));
    QIcon result;
    for (const int size : {16, 22, 24, 32, 48, 64})
        result.addPixmap(withDot(base.pixmap(size, size), colour(state)));
    made.insert(state, result);
    return result;
}

QString tooltip(State state, double todayIncome, const QString &token) {
    const char *word = state == Online         ? "trayOnline"
                       : state == Reconnecting ? "trayReconnecting"
                                               : "trayStopped";
    // The translated "trayTooltip" takes the state's word, the amount and the token, in that
    // order.
    return text("trayTooltip").arg(text(word), amount(todayIncome), token);
}

QString actionText(State state) {
    // Both Reconnecting and Online offer Stop Earning.
    return state == Stopped ? text("startEarning") : text("stopEarning");
}

} // namespace TrayStatus
