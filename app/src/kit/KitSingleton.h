#pragma once

#include <QJSEngine>
#include <QObject>

// The kit's helpers are app-wide objects owned by C++; views reach the same object through the
// QML singleton of the same name. The engine must never delete them.
template <typename T> T *kitSingleton(T *object) {
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}
