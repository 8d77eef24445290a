#pragma once

#include "kit/KitClock.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QList>
#include <QObject>
#include <QPointer>

// Waits of the kit that end only when the test says so, so that timing rules are checked
// without waiting in real time.
class SleepGate : public QObject {
    Q_OBJECT
public:
    explicit SleepGate(int ms, QObject *parent) : QObject(parent), ms(ms) {}
    const int ms;
    bool done = false;
    bool resumed = false;
    void open() {
        done = true;
        emit opened();
    }
signals:
    void opened();
};

inline QCoro::Task<> waitGate(QPointer<SleepGate> gate) {
    if (gate && !gate->done)
        co_await qCoro(gate.data(), &SleepGate::opened);
    if (gate)
        gate->resumed = true;
}

class ManualSleeps : public QObject {
    Q_OBJECT
public:
    ManualSleeps() {
        KitClock::setSleep([this](int ms) {
            auto *gate = new SleepGate(ms, this);
            gates.append(gate);
            return waitGate(QPointer<SleepGate>(gate));
        });
    }
    // Lets every wait still pending go on (their next waits are real ones).
    ~ManualSleeps() override {
        KitClock::setSleep({});
        for (int i = 0; i < gates.size(); ++i)
            if (!gates.at(i)->done)
                end(i);
    }

    // Ends the wait with that index (in the order the waits began) and lets the waiting code run
    // on to its next wait or its end.
    void end(int index) {
        SleepGate *gate = gates.at(index);
        gate->open();
        for (int round = 0; round < 1000 && !gate->resumed; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    int count() const { return int(gates.size()); }
    int pending() const {
        int n = 0;
        for (auto *gate : gates)
            n += gate->done ? 0 : 1;
        return n;
    }

    QList<SleepGate *> gates;
};
