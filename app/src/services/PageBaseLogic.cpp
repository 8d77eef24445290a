#include "services/PageBaseLogic.h"

#include "bridge/DaemonBridge.h"
#include "core/Detach.h"
#include "kit/DialogHost.h"
#include "kit/Indicators.h"
#include "kit/KitClock.h"
#include "platform/NativeTool.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <exception>

namespace {

std::function<void()> &restartOverride() {
    static std::function<void()> fn;
    return fn;
}

void restartProgram() {
    if (restartOverride()) {
        restartOverride()();
        return;
    }
    NativeTool::restartApplication();
}

// The restart offer has one button: the program restarts once it is pressed.
QCoro::Task<> restartWhenConfirmed(int dialogId) {
    const DialogAnswer answer = co_await DialogHost::instance()->answer(nullptr, dialogId);
    if (answer.confirmed())
        restartProgram();
}

// Reloads the configuration in the background; a failure is only printed.
QCoro::Task<> reloadConfig(QPointer<DaemonBridge> bridge) {
    if (!bridge)
        co_return;
    try {
        co_await bridge->loadDaemonConfig();
    } catch (const std::exception &error) {
        qDebug().noquote() << "loadDaemonConfig:" << error.what();
    }
}

} // namespace

PageBaseLogic::PageBaseLogic(QObject *parent) : QObject(parent) {}

PageBaseLogic::~PageBaseLogic() = default;

void PageBaseLogic::setState(QObject *state) {
    if (_state != nullptr) {
        qWarning() << "the page state has already been made";
        return;
    }
    _state = state;
    if (_state != nullptr)
        _state->setParent(this);
}

void PageBaseLogic::setRestartApplication(std::function<void()> restart) {
    restartOverride() = std::move(restart);
}

QCoro::Task<> PageBaseLogic::onChangeWriteDaemonCfgs(QPointer<QObject> context, DaemonBridge *bridge,
                                                     ResultFn onResult) {
    Q_UNUSED(context);
    QPointer<DaemonBridge> guard(bridge);
    int code = 0;
    QString error;
    bool failed = false;
    try {
        code = co_await bridge->writeDaemonCfgs();
    } catch (const std::exception &e) {
        failed = true;
        error = QString::fromUtf8(e.what());
    }
    // Whatever the outcome, the page goes on with what the node has now.
    reloadConfig(guard);
    if (failed) {
        Indicators::instance()->showMessage(tr("saveFailed"), error);
        if (onResult)
            onResult(false);
        co_return;
    }
    if (code != 0)
        Indicators::instance()->showMessage(tr("saveFailed"),
                                            QStringLiteral("exit code ") + QString::number(code));
    if (onResult)
        onResult(true);
}

QCoro::Task<> PageBaseLogic::onRestartAfter(QPointer<QObject> context, DaemonBridge *bridge, DoneFn onDone) {
    Indicators *indicators = Indicators::instance();
    if (bridge->running && bridge->online) {
        indicators->showWaiting(tr("restarting"));
        const bool back = co_await checkAndRestartDaemon(bridge);
        if (back) {
            co_await KitClock::sleep(restartPauseMs);
            indicators->closesWaiting();
            if (onDone)
                onDone();
        } else {
            indicators->closesWaiting();
            if (context)
                onCloseAndStart(context);
        }
        co_return;
    }

    indicators->showWaiting(tr("restarting"));
    bool startFailed = false;
    try {
        co_await bridge->startDaemon();
    } catch (const std::exception &e) {
        qDebug().noquote() << "startDaemon:" << e.what();
        startFailed = true;
    }
    indicators->closesWaiting();
    if (!startFailed && bridge->running && bridge->online) {
        if (onDone)
            onDone();
    } else {
        onCloseAndStart(context);
    }
}

QCoro::Task<bool> PageBaseLogic::checkAndRestartDaemon(DaemonBridge *bridge) {
    for (int round = 0; round < checkRounds; ++round) {
        const std::optional<QVariantMap> state = co_await daemonState(bridge);
        if (!state)
            co_return false;
        const bool running = state->value(QStringLiteral("running")).toBool();
        const bool online = state->value(QStringLiteral("online")).toBool();
        if (running && online)
            co_return true;
        if (!running)
            co_return false;
        try {
            co_await bridge->restart();
        } catch (const std::exception &e) {
            qDebug().noquote() << "restart:" << e.what();
        }
        co_await KitClock::sleep(restartPauseMs);
    }
    co_return false;
}

QCoro::Task<std::optional<QVariantMap>> PageBaseLogic::daemonState(DaemonBridge *bridge) {
    QJsonObject reply;
    try {
        const QString text = co_await bridge->daemonState();
        reply = QJsonDocument::fromJson(text.toUtf8()).object();
    } catch (const std::exception &e) {
        qDebug().noquote() << "daemonState:" << e.what();
        co_return std::nullopt;
    }
    if (!reply.contains(QLatin1String("code")) || reply.value(QLatin1String("code")).toInt(-1) != 0)
        co_return std::nullopt;
    const QJsonValue dataValue = reply.value(QLatin1String("data"));
    // "data" is itself a JSON text (an object is taken as it is).
    const QJsonObject data = dataValue.isString()
                                 ? QJsonDocument::fromJson(dataValue.toString().toUtf8()).object()
                                 : dataValue.toObject();
    co_return QVariantMap{
        {QStringLiteral("online"), data.value(QLatin1String("online")).toBool(false)},
        {QStringLiteral("running"), data.value(QLatin1String("running")).toBool(false)},
    };
}

int PageBaseLogic::onCloseAndStart(QPointer<QObject> context) {
    Q_UNUSED(context);
    // No cancel button: the only way out restarts the program. Kit dialogs are modal and are
    // never closed by a tap outside them.
    const int dialogId = DialogHost::instance()->openAsk(
        ConfirmAsk{tr("friendlyReminder"), tr("restartFailed"), tr("confirmContinue"), {}, false});
    detach(restartWhenConfirmed(dialogId), nullptr, QStringLiteral("restart offer"));
    return dialogId;
}
