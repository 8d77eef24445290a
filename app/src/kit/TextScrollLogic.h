#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The decisions of the endless text scroller. A text wider than its view is first doubled
// ("text text"); each following run scrolls by one text width plus the blank, at `velocity`
// pixels per second, and jumps back, so the text moves without a visible seam.
class TextScrollLogic : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(double velocity READ velocity WRITE setVelocity NOTIFY velocityChanged)
    Q_PROPERTY(QString shownText READ shownText NOTIFY shownTextChanged)
    Q_PROPERTY(bool doubled READ doubled NOTIFY shownTextChanged)
public:
    using QObject::QObject;

    // The next run, given the width of the shown text and of the view:
    // {"action": "double" | "scroll" | "single" | "none", "distance", "duration" (ms)}.
    Q_INVOKABLE QVariantMap nextRun(double contentWidth, double viewWidth);

    QString text() const { return _text; }
    void setText(const QString &text);
    double velocity() const { return _velocity; }
    void setVelocity(double velocity);
    QString shownText() const { return _shownText; }
    bool doubled() const { return _doubled; }

signals:
    void textChanged();
    void velocityChanged();
    void shownTextChanged();
    // The text changed while doubled: the view jumps to the start and restarts its timer.
    void restart();

private:
    void setShown(const QString &shown, bool doubled);

    QString _text;
    QString _shownText;
    double _velocity = 30.0;
    bool _doubled = false;
    double _textWidth = 0.0;
};
