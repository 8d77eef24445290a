#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class DaemonBridge;

// The common logic of the settings and feedback pages. The concrete logic makes the page's
// state object when it is constructed; the shared flow here sends the node configuration, then
// restarts (or starts) the node and checks that it came back, and offers a restart of the whole
// program when it did not.
//
// `context` is the page's own object: while it exists the page is shown. The waiting indicator
// covers the whole window, so it is closed whatever became of the page.
class PageBaseLogic : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject *state READ state CONSTANT)
public:
    using ResultFn = std::function<void(bool)>;
    using DoneFn = std::function<void()>;

    explicit PageBaseLogic(QObject *parent = nullptr);
    ~PageBaseLogic() override;

    // The page's state, made by the concrete logic.
    QObject *state() const { return _state; }

    // Sends the configuration the page changed through the DaemonCfgs setters and reloads it
    // without waiting. A send that ended (also with a code other than 0, which is shown as
    // "exit code <code>") reports true; a send that failed with an error shows the error and
    // reports false.
    QCoro::Task<> onChangeWriteDaemonCfgs(QPointer<QObject> context, DaemonBridge *bridge, ResultFn onResult);
    // Restarts a running and online node, or starts it otherwise, so that the new configuration
    // takes effect; onDone runs when the node is running and online again, otherwise the
    // restart of the program is offered.
    QCoro::Task<> onRestartAfter(QPointer<QObject> context, DaemonBridge *bridge, DoneFn onDone);
    // True when the node runs and is online, after up to 5 rounds of restarting a node that runs
    // offline, 2 seconds apart.
    QCoro::Task<bool> checkAndRestartDaemon(DaemonBridge *bridge);
    // {"online", "running"} of a state query, or nothing when it failed.
    QCoro::Task<std::optional<QVariantMap>> daemonState(DaemonBridge *bridge);
    // The dialog that offers to restart the program: no cancel, confirming restarts. Returns the
    // dialog's id.
    int onCloseAndStart(QPointer<QObject> context);

    static constexpr int checkRounds = 5;
    static constexpr int restartPauseMs = 2000;

    // What confirming the restart offer does (the program's restart); tests replace it.
    static void setRestartApplication(std::function<void()> restart);

protected:
    // Takes ownership of the page's state; called once, by the concrete logic's constructor.
    void setState(QObject *state);

private:
    QObject *_state = nullptr;
};
