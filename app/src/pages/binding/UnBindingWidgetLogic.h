#pragma once

#include "bridge/DaemonRunResult.h"
#include "services/NodeBinding.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QString>

class StateBindingWidget;

// The binding attempt behind the Connect button. With the node stopped it first offers to
// start it; then it checks the code, has the engine sign it, asks the node-information server
// whose account it is, lets the member confirm, binds, stores the preferences and tells the
// reward model ("account"). Every failure ends the attempt with a message. The identity code
// and its signature never appear in a log or debug line in the clear.
class UnBindingWidgetLogic {
    Q_DECLARE_TR_FUNCTIONS(UnBindingWidgetLogic)
public:
    // The whole attempt; clears the state's busy flag when it ends, however it ends.
    static QCoro::Task<> bindAccount(QPointer<StateBindingWidget> state, QString text);
    // The binding chain for a running node.
    static QCoro::Task<> onBindAccount(QString text);
    // The error sheet of a start that did not bring the node up.
    static void _setHandleExceptionMsg(const DaemonRunResult &result);

    // Code of a sign call that failed with an error.
    static constexpr int signFailedCode = NodeBinding::signFailedCode;

private:
    static QCoro::Task<> runAttempt(QString text);
    static QCoro::Task<bool> startFirst();
    static void showError(int code, const QString &message);
};
