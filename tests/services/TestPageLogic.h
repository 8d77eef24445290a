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
    TestPageLogic() { ++made; }
    static inline int made = 0;
};
