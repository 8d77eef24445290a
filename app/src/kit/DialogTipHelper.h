#pragma once

#include "kit/DialogGuard.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The tip toast: a coloured card at the top right of the window with a bold title and a
// description. It stays until the member swipes it away or `close` is called; while it is
// shown further tips are ignored.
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
    enum TipType { Warning, Info, Success, Error, Other };
    Q_ENUM(TipType)

    static DialogTipHelper *instance();
    static DialogTipHelper *create(QQmlEngine *, QJSEngine *);

    // map: "error" (the title) and "msg". False when a tip is already shown.
    Q_INVOKABLE bool show(const QVariantMap &map, TipType type = Warning);
    // Releases the guard and dismisses the toast; nothing when none is shown.
    Q_INVOKABLE void close();
    // A tap on the toast only notes it on the console.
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

    DialogGuard _guard;
    QString _title;
    QString _msg;
    QColor _color;
    int _toastId = 0;
};
