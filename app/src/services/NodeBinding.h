#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QString>

#include <functional>

// The binding chain for a running node, shared by the binding page and the command line: it
// checks the identity code, has the engine sign it, asks the node-information server whose
// account it is, lets the caller confirm, binds, stores the preferences and tells the reward
// model ("account"). The identity code and its signature never appear in a log in the clear.
class NodeBinding {
    Q_DECLARE_TR_FUNCTIONS(NodeBinding)
public:
    enum class Step {
        Done,      // bound
        Empty,     // no code was given (code 1002)
        Malformed, // the code has not the form of an identity code (code 1300)
        Declined,  // the caller did not confirm the account
        Failed,    // a call failed; `code` and `message` say which and why
    };

    struct Outcome {
        Step step = Step::Failed;
        int code = 0;
        QString message;
        QString account;
        QString wallet;

        bool bound() const { return step == Step::Done; }
    };

    // Asked with the account and wallet the code belongs to; true binds. Awaited by the chain,
    // so a caller may show a dialog and wait for the member.
    using Confirm = std::function<QCoro::Task<bool>(QString account, QString wallet)>;

    // Code of a sign call that failed with an error.
    static constexpr int signFailedCode = 1301;

    // After a start: when the node's id is not known yet (a first start registers it), reads
    // the node configuration again and hands the id to the node-info poller and the app-wide
    // state. May throw what the configuration read throws.
    static QCoro::Task<> takeNodeIdentity();

    // The whole chain for the trimmed `text`; never throws.
    static QCoro::Task<Outcome> bind(QString text, Confirm confirm);

private:
    static QCoro::Task<Outcome> run(QString code, Confirm confirm);
};
