#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The pages the navigation rail opens; the numbers are the rail's own and stay as they are.
namespace RailPage {
Q_NAMESPACE
QML_ELEMENT

enum Page { Home = 0, Binding = 1, Logs = 2, Settings = 3, Testnet = 6 };
Q_ENUM_NS(Page)

} // namespace RailPage
