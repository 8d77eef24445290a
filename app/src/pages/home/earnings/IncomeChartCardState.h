#pragma once

#include "bridge/IncomeData.h"
#include "bridge/ListenerHandle.h"
#include "bridge/MinerInfo.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the 14-day reward chart shows: one bar per day of the model's chart list, the scale
// (a full-height bar is worth `maxValue`, at least 10) with its three axis labels, and which
// bar the pointer is over. The scale is worked out when the model is set and on every
// "incomeChart".
class IncomeChartCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MinerInfo *minerInfo READ minerInfo WRITE setMinerInfo NOTIFY minerInfoChanged)
    Q_PROPERTY(QString token READ token NOTIFY barsChanged)
    // Three integers, top to bottom.
    Q_PROPERTY(QVariantList axisLabels READ axisLabels NOTIFY barsChanged)
    Q_PROPERTY(double maxValue READ maxValue NOTIFY barsChanged)
    Q_PROPERTY(int barCount READ barCount NOTIFY barsChanged)
    // One map per bar: "k" (the day, "MM-dd"), "v", "selected", "ratio" (share of the plot
    // height, 0..1) and "text" (the value as a plain decimal, for the tooltip).
    Q_PROPERTY(QVariantList bars READ bars NOTIFY barsChanged)
    // The bar under the pointer, or -1.
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY barsChanged)
public:
    explicit IncomeChartCardState(QObject *parent = nullptr);

    MinerInfo *minerInfo() const { return _listener.sourceAs<MinerInfo>(); }
    void setMinerInfo(MinerInfo *info);

    QString token() const;
    QVariantList axisLabels() const;
    double maxValue() const { return _maxValue; }
    int barCount() const { return int(_bars.size()); }
    QVariantList bars() const;
    int hoveredIndex() const { return _hovered; }
    QList<qint64> axisLabelValues() const { return _axisLabels; }
    const QList<IncomeData> &barEntries() const { return _bars; }

    // Takes the model's chart list and works out the scale again.
    Q_INVOKABLE void refreshData();
    // The pointer entered (true) or left (false) bar `index`.
    Q_INVOKABLE void setSelected(int index, bool selected);

signals:
    void minerInfoChanged();
    void barsChanged();

private:
    ListenerHandle _listener;
    QList<qint64> _axisLabels{10, 5, 0};
    double _maxValue = 10;
    QList<IncomeData> _bars;
    int _hovered = -1;
};
