#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class LatencyDataProvider;
class QQuickItem;

// The pill's hold on the shared latency provider. The home page's pill (`makesProvider`) makes
// and registers the provider when none exists and drops it when the pill goes; any other pill
// (the one inside the dialog) only finds it.
class LatencyViewState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool makesProvider MEMBER _makesProvider)
    Q_PROPERTY(LatencyDataProvider *provider READ provider NOTIFY providerChanged)
public:
    explicit LatencyViewState(QObject *parent = nullptr);
    ~LatencyViewState() override;

    LatencyDataProvider *provider() const { return _provider; }

    // The pill was tapped: opens the access-point dialog over `pill` (once at a time).
    Q_INVOKABLE void open(QQuickItem *pill);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void providerChanged();

private:
    bool _makesProvider = false;
    bool _owns = false;
    QPointer<LatencyDataProvider> _provider;
};
