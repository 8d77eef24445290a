#pragma once

#include "services/PageLogic.h"

#include <QObject>
#include <QString>

// A page state and its logic, the smallest pair that uses the page pattern.
class TestPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    QString title() const { return QStringLiteral("test page"); }
};

class TestPageLogic : public PageLogic<TestPageState> {
    Q_OBJECT
public:
    // Default-constructible unlike the client's logics: the tests make their own, and the QML
    // singleton of this one is registered with `registeredPageLogic` as its factory.
    TestPageLogic() { ++made; }
    explicit TestPageLogic(QObject *parent) : PageLogic(parent) { ++made; }
    static inline int made = 0;
};
