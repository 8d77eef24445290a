#pragma once

#include "kit/ToastPosition.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The plain toast: one line of white text on a dark rounded bar across the window, shown for one
// second. A later toast replaces the text at once and gets its own full second; an earlier
// toast's wait never hides a later one.
class CustomToast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY messageChanged)
    // The toast is (fading) in; false while it fades out.
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    // The toast's view exists in the window's overlay.
    Q_PROPERTY(bool entryPresent READ entryPresent NOTIFY entryPresentChanged)
    Q_PROPERTY(int displayTime READ displayTime CONSTANT)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor CONSTANT)
    Q_PROPERTY(int fontSize READ fontSize CONSTANT)
    Q_PROPERTY(int position READ position CONSTANT)
    Q_PROPERTY(int horizontalPadding READ horizontalPadding CONSTANT)
    Q_PROPERTY(int verticalPadding READ verticalPadding CONSTANT)
    Q_PROPERTY(int fadeInTime READ fadeInTime CONSTANT)
    Q_PROPERTY(int fadeOutTime READ fadeOutTime CONSTANT)
public:
    static CustomToast *instance();
    static CustomToast *create(QQmlEngine *, QJSEngine *);

    // Shows `text`, moved down by `y`. Completes when this toast's second is over (and, when no
    // later toast came, after it has faded out). An empty text shows nothing.
    QCoro::Task<> toast(QString text, double y = 0.0);
    // From views: the same, without waiting.
    Q_INVOKABLE void showToast(const QString &text, double y = 0.0);

    QString message() const { return _message; }
    double offsetY() const { return _offsetY; }
    bool showing() const { return _visible; }
    bool entryPresent() const { return _entryPresent; }
    qint64 startTime() const { return _startTime; }
    int displayTime() const { return _displayTime; }
    QColor backgroundColor() const { return _backgroundColor; }
    QColor textColor() const { return _textColor; }
    int fontSize() const { return _fontSize; }
    int position() const { return _position; }
    int horizontalPadding() const { return _horizontalPadding; }
    int verticalPadding() const { return _verticalPadding; }
    int fadeInTime() const { return 100; }
    int fadeOutTime() const { return 400; }

signals:
    void messageChanged();
    void showingChanged();
    void entryPresentChanged();

private:
    friend class ServiceRegistry; // makes the one instance of the run
    CustomToast() = default;
    void setVisible(bool visible);
    void setEntryPresent(bool present);

    QString _message;
    qint64 _startTime = 0;
    // Counts toasts: a wait hides the toast only when no later one has started.
    quint64 _serial = 0;
    double _offsetY = 0.0;
    int _displayTime = 1000;
    QColor _backgroundColor = QColor(Qt::black);
    QColor _textColor = QColor(Qt::white);
    int _fontSize = 14;
    int _position = ToastPosition::center;
    int _horizontalPadding = 20;
    int _verticalPadding = 10;
    bool _visible = false;
    bool _entryPresent = false;
};
