#pragma once

#include "bridge/ListenerHandle.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class UnBindingWidgetLogic;

// The state of the binding page: the identity-code field's trimmed text, the bound account as
// the node-information poller knows it (the page shows the bound view once there is one), and
// whether a binding attempt runs. It listens under "account" (id "page_binding") once the page
// has drawn its first frame, so a binding made elsewhere switches the page when a poll reports it.
class StateBindingWidget : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString codeText READ codeText WRITE setCodeText NOTIFY codeTextChanged)
    Q_PROPERTY(bool bound READ bound NOTIFY accountChanged)
    Q_PROPERTY(QString account READ account NOTIFY accountChanged)
    Q_PROPERTY(QString walletAddress READ walletAddress NOTIFY accountChanged)
    Q_PROPERTY(QString code READ code NOTIFY accountChanged)
    // A binding attempt runs: a further press of Connect starts nothing.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(int maxLength READ maxLength CONSTANT)
    Q_PROPERTY(bool chinese READ chinese NOTIFY localeChanged)
public:
    static inline const QString accountListenerId = QStringLiteral("page_binding");

    explicit StateBindingWidget(QObject *parent = nullptr);
    ~StateBindingWidget() override;

    QString codeText() const { return _codeText; }
    // Keeps the text trimmed and at most `maxLength` characters long.
    void setCodeText(const QString &text);
    // What the field keeps of a text typed or pasted into it: without the blanks and line breaks
    // around it, then cut to `maxLength`.
    static QString fieldText(const QString &text);
    bool bound() const { return !account().isEmpty(); }
    QString account() const;
    QString walletAddress() const;
    QString code() const;
    bool busy() const { return _busy; }
    int maxLength() const;
    bool chinese() const;

    // The Connect button: starts a binding attempt with the field's text unless one runs.
    // False when one was already running.
    Q_INVOKABLE bool bindAccount();
    // Opens the page on obtaining an identity code, in the active language.
    Q_INVOKABLE bool openGetToken();
    Q_INVOKABLE void registerAccountListener();
    bool accountListenerRegistered() const { return _accountListener.source() != nullptr; }

    // Used by the binding attempt.
    void setBusy(bool busy);

signals:
    void codeTextChanged();
    void accountChanged();
    void busyChanged();
    void localeChanged();

private:
    QString _codeText;
    bool _busy = false;
    ListenerHandle _accountListener{QStringLiteral("account"), accountListenerId,
                                    [this] { emit accountChanged(); }};
};
