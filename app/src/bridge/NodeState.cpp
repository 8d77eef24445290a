/*
 * Holds the run's node state in one registry-owned object that QML and C++ share. Each setter
 * compares before storing, so a change signal fires only on a real change, while apply emits
 * applied on every call.
 */
#include "bridge/NodeState.h"

#include "core/ServiceRegistry.h"

#include <QQmlEngine>

NodeState::NodeState(QObject *parent) : QObject(parent) {}

NodeState::~NodeState() = default;

NodeState &NodeState::instance() {
    return ServiceRegistry::instance<NodeState>();
}

NodeState *NodeState::create(QQmlEngine *, QJSEngine *) {
    NodeState *state = &instance();
    // The object belongs to the registry, and CppOwnership stops the QML engine from deleting it.
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    return state;
}

void NodeState::apply(bool running, bool online) {
    if (_running != running) {
        _running = running;
        emit runningChanged();
    }
    if (_online != online) {
        _online = online;
        emit onlineChanged();
    }
    emit applied();
}

void NodeState::setActivity(Activity activity) {
    if (_activity == activity)
        return;
    _activity = activity;
    emit activityChanged();
}

void NodeState::setLastError(const QString &text) {
    if (_lastError == text)
        return;
    _lastError = text;
    emit lastErrorChanged();
}
