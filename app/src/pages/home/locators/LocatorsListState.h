#pragma once

#include "kit/DialogTipHelper.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LatencyDataProvider;

// The list of access points in the dialog: the automatic-selection switch and the row the member
// picked, kept here until "Confirm" (nothing is stored before). Made with the dialog's content,
// so each opening starts again from the stored preference and the configured access point.
//
// Confirm stores a moved switch (and ignores the row); otherwise it refuses the configured
// access point, a red one, and one not faster than the configured one, each with a warning toast
// while the dialog stays open; a choice that passes is written to the node configuration, the
// dialog closes and the node is restarted to pick it up.
class LocatorsListState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool autoSelect READ autoSelect NOTIFY changed)
    Q_PROPERTY(QString selectedLocator READ selectedLocator NOTIFY changed)
    Q_PROPERTY(qint64 selectedTimeout READ selectedTimeout NOTIFY changed)
    Q_PROPERTY(QColor selectedColor READ selectedColor NOTIFY changed)
    Q_PROPERTY(LatencyDataProvider *provider READ provider CONSTANT)
public:
    explicit LocatorsListState(QObject *parent = nullptr);

    bool autoSelect() const { return _autoSelect; }
    QString selectedLocator() const { return _selectedLocator; }
    qint64 selectedTimeout() const { return _selectedTimeout; }
    QColor selectedColor() const { return _selectedColor; }
    LatencyDataProvider *provider() const { return _provider; }

    // A row of the provider's list was tapped.
    Q_INVOKABLE void _onClick(int index);
    // The switch was moved.
    Q_INVOKABLE void onCheck(bool value);
    // "Confirm": nothing while no access point is picked.
    Q_INVOKABLE void confirm();
    // "Cancel".
    Q_INVOKABLE void cancel();
    // The latency of the configured access point in the list, 0 when it is not listed.
    Q_INVOKABLE qint64 currentTime() const;

    QCoro::Task<> _onSave();

signals:
    void changed();

private:
    static void _showTip(const QString &message, DialogTipHelper::TipType type = DialogTipHelper::Warning);

    QPointer<LatencyDataProvider> _provider;
    bool _autoSelect = true;
    QString _selectedLocator;
    qint64 _selectedTimeout = 0;
    QColor _selectedColor = Qt::transparent;
};
