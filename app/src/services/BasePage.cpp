/*
 * Connects a page view to its logic object. setLogicType looks the name up in a static table of
 * factories filled by registerLogic and runs the matching factory. It then stores the logic and
 * its state through setters that each accept a value only once. Errors are logged and, when the
 * page belongs to a JS engine, thrown there as a TypeError.
 */
#include "services/BasePage.h"

#include <QDebug>
#include <QJSEngine>
#include <QQmlEngine>

BasePage::BasePage(QObject *parent) : QObject(parent) {}

BasePage::~BasePage() = default;

QHash<QString, BasePage::Factory> &BasePage::factories() {
    // A function-local static, so registrations made before any page exists find the table already
    // built.
    static QHash<QString, Factory> all;
    return all;
}

void BasePage::reportError(const QString &message) {
    qWarning().noquote() << "BasePage:" << message;
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(QJSValue::TypeError, message);
}

void BasePage::setLogicType(const QString &name) {
    if (_logicSet) {
        reportError(QStringLiteral("logic has already been set"));
        return;
    }
    const auto it = factories().constFind(name);
    if (it == factories().constEnd()) {
        reportError(QStringLiteral("no page logic is registered as \"%1\"").arg(name));
        return;
    }
    PageBaseLogic *made = (*it)();
    // Stored before setLogic so that the logicChanged it emits, which also notifies logicType,
    // already carries the new name.
    _logicType = name;
    if (setLogic(made))
        setState(made->state());
}

bool BasePage::setLogic(PageBaseLogic *logic) {
    if (_logicSet) {
        reportError(QStringLiteral("logic has already been set"));
        return false;
    }
    _logicSet = true;
    _logic = logic;
    emit logicChanged();
    return true;
}

bool BasePage::setState(QObject *state) {
    if (_stateSet) {
        reportError(QStringLiteral("state has already been set"));
        return false;
    }
    _stateSet = true;
    _state = state;
    emit stateChanged();
    return true;
}
