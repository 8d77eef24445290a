#pragma once

#include "kit/DialogGuard.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The tip toast: a coloured card at the top right of the window with a bold title and a
// description. It ends by itself after `displayMs`, or earlier when the member taps it or
// swipes it away, or when `close` is called. A newer tip replaces the one shown (and gets its
// own full time), so no tip is lost behind an older one and none stays over the window.
class DialogTipHelper : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(QString title READ title NOTIFY toastChanged)
    Q_PROPERTY(QString msg READ msg NOTIFY toastChanged)
    Q_PROPERTY(QColor color READ color NOTIFY toastChanged)
    Q_PROPERTY(int toastId READ toastId NOTIFY toastChanged)
public:
    // How long a tip stays, in milliseconds, when nobody dismisses it.
    static constexpr int displayMs = 4000;

    enum TipType { Warning, Info, Success, Error, Other };
    Q_ENUM(TipType)

    static DialogTipHelper *instance();
    static DialogTipHelper *create(QQmlEngine *, QJSEngine *);

    // map: "error" (the title) and "msg". Replaces a tip still shown; always true.
    Q_INVOKABLE bool show(const QVariantMap &map, TipType type = Warning);
    // Releases the guard and dismisses the toast; nothing when none is shown.
    Q_INVOKABLE void close();
    // A tap on the toast notes it on the console and dismisses it.
    Q_INVOKABLE void tapped();
    // The member swiped the toast away.
    Q_INVOKABLE void dismissed() { close(); }

    static QColor colorOf(TipType type);

    bool showing() const { return _guard.isSet(); }
    QString title() const { return _title; }
    QString msg() const { return _msg; }
    QColor color() const { return _color; }
    int toastId() const { return _toastId; }

signals:
    void showingChanged();
    void toastChanged();

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogTipHelper() = default;
    // Closes the tip `toastId` once its time is over, unless a newer one replaced it.
    QCoro::Task<> _endAfterDisplayTime(int toastId);

    DialogGuard _guard;
    QString _title;
    QString _msg;
    QColor _color;
    int _toastId = 0;
};
