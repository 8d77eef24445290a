/*
 * Holds which settings pane is shown, as a property QML reads and writes but cannot create; the
 * settings page's logic makes it.
 */
#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The settings page's selection: 0 storage, 1 network, 2 help and feedback, 3 about (any other
// value shows about too).
class PageSettingState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings page's logic makes its state.")
    Q_PROPERTY(int selectedIndex READ selectedIndex WRITE setSelectedIndex NOTIFY selectedIndexChanged)
public:
    enum Pane { Storage = 0, Network = 1, Feedback = 2, About = 3 };
    Q_ENUM(Pane)

    explicit PageSettingState(QObject *parent = nullptr) : QObject(parent) {}

    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index) {
        // Writing the current index emits nothing, so a two-way binding cannot loop. Any int is
        // stored without a range check.
        if (index == _selectedIndex)
            return;
        _selectedIndex = index;
        emit selectedIndexChanged();
    }

signals:
    void selectedIndexChanged();

private:
    int _selectedIndex = Storage;
};
