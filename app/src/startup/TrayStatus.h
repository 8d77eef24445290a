#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// What the tray shows of the node: its state (stopped, reconnecting, online) as a dot in the
// colour the home page uses for that state, drawn over the application icon; a tooltip such as
// "Online · today 0.002 QRX3"; and the menu's action (Start Earning while stopped, Stop Earning
// otherwise).
namespace TrayStatus {

enum State { Stopped = 0, Reconnecting = 1, Online = 2 };

State stateOf(bool running, bool online);
QColor colour(State state);
// The application icon with the state's dot, at the sizes a tray asks for.
QIcon icon(State state);
// The state's word and today's reward ("0.002"), in the current language.
QString tooltip(State state, double todayIncome, const QString &token);
QString actionText(State state);

} // namespace TrayStatus
