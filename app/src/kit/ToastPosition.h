#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Where a plain toast stands in the window. The client uses `center` only.
namespace ToastPosition {
Q_NAMESPACE
QML_ELEMENT

enum Position { top, center, bottom };
Q_ENUM_NS(Position)

} // namespace ToastPosition
