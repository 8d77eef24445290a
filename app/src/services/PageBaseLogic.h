#pragma once

#include "services/NodeLife.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class DaemonBridge;

// The common logic of the settings and feedback pages. The concrete logic makes the page's
// state object when it is constructed; the shared flow here sends the node configuration and has
// the node's life service restart (or start) the node, and offers a restart of the whole program
// when it did not come back.
//
// `context` is the page's own object: while it exists the page is shown. The waiting indicator
// covers the whole window, so it is closed whatever became of the page.
class PageBaseLogic : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QObject *state READ state CONSTANT)
public:
    using ResultFn = std::function<void(bool)>;

    explicit PageBaseLogic(QObject *parent = nullptr);
    ~PageBaseLogic() override;

    // The page's state, made by the concrete logic.
    QObject *state() const { return _state; }

    // Sends the configuration the page changed through the DaemonCfgs setters and reloads it
    // without waiting. A send that ended (also with a code other than 0, which is shown as
    // "exit code <code>") reports true; a send that failed with an error shows the error and
    // reports false.
    QCoro::Task<> onChangeWriteDaemonCfgs(QPointer<QObject> context, DaemonBridge *bridge, ResultFn onResult);
    // The same send, awaited: what it reports.
    QCoro::Task<bool> writeDaemonCfgs(QPointer<QObject> context, DaemonBridge *bridge);
    // A configuration change through the node's life service: `change` writes it, then the node
    // is restarted when it runs and is online, or started otherwise, under the "Modifying..."
    // indicator, so that the change takes effect. Done when the node runs and is online again;
    // a refused request was told by the service; otherwise, while `context` exists, the restart
    // of the program is offered.
    QCoro::Task<NodeOutcome> applyAndRestart(QPointer<QObject> context, NodeActor actor,
                                             NodeLife::Change change);
    // The dialog that offers to restart the program: no cancel, confirming restarts. Returns the
    // dialog's id.
    int onCloseAndStart(QPointer<QObject> context);

    // What confirming the restart offer does (the program's restart); tests replace it.
    static void setRestartApplication(std::function<void()> restart);

protected:
    // Takes ownership of the page's state; called once, by the concrete logic's constructor.
    void setState(QObject *state);

private:
    QObject *_state = nullptr;
};
