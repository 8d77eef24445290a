#pragma once

#include "services/PageBaseLogic.h"

#include <QObject>
#include <QString>

// A page state and its logic, the smallest pair that uses the page pattern.
class TestPageState : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title CONSTANT)
public:
    QString title() const { return QStringLiteral("test page"); }
};

class TestPageLogic : public PageBaseLogic {
    Q_OBJECT
public:
    TestPageLogic() {
        ++made;
        setState(new TestPageState());
    }
    static inline int made = 0;
};
