// The client as halvo_network builds it (same start-up, same window), with a driver on its
// standard input for the soak run. One command a line; each answers with a line on stderr
// starting "soak: " once done:
//   start, stop   the member's Start / Stop Earning (the dashboard button's path)
//   tour          every rail page opened in turn, each settings pane, and the dialogs (device
//                 sheet, access points, update, free-up, notice list) opened and closed
//   hide, show    the window into the tray and back, as the close button and the tray do
//   quit          the tray's Exit
// The node's state is reported as it changes: "soak: node-online", "node-reconnecting",
// "node-stopped".
#include "ClientDriver.h"

#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "pages/home/notices/DialogNoticeHelper.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "services/GlobalService.h"
#include "services/NodeLife.h"
#include "services/UpdateAppDialog.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QCoroTimer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <chrono>
#include <cstdio>

#include "startup/QmlPlugins.h"

namespace {

using namespace std::chrono_literals;

void say(const char *line) {
    std::fprintf(stderr, "soak: %s\n", line);
    std::fflush(stderr);
}

QObject *findByName(QQuickWindow *window, const QString &name) {
    if (QObject *found = window->contentItem()->findChild<QObject *>(name))
        return found;
    return window->findChild<QObject *>(name);
}

bool openRail(QQuickWindow *window, int index) {
    QObject *state = findByName(window, QStringLiteral("indexPageState"));
    return state != nullptr && QMetaObject::invokeMethod(state, "onRailClick", Q_ARG(int, index));
}

// A start or stop as the command line asks it: through the node's one path, waiting its turn.
QCoro::Task<> nodeAction(bool start) {
    NodeLife &life = NodeLife::instance();
    const NodeOutcome outcome =
        start ? co_await life.start(NodeActor::Queued) : co_await life.stop(NodeActor::Queued);
    const bool verified = outcome.reached();
    say(start ? (verified ? "started" : "start-failed") : (verified ? "stopped" : "stop-failed"));
}

// One pass over the window: pages, panes and dialogs, each opened and closed again.
QCoro::Task<> tour(QPointer<StateMyApp> root) {
    const auto window = [&root]() -> QQuickWindow * { return root ? root->window() : nullptr; };
    int missing = 0;
    // The rail: identity code, logs, fourth testnet, settings, and back to the dashboard.
    for (const int page : {1, 2, 6, 3, 0}) {
        if (window() == nullptr)
            co_return;
        missing += openRail(window(), page) ? 0 : 1;
        co_await QCoro::sleepFor(1500ms);
    }
    // The dashboard's dialogs.
    if (window() == nullptr)
        co_return;
    DialogDeviceInfoHelper::instance()->showDeviceStatus(window()->contentItem());
    co_await QCoro::sleepFor(1500ms);
    DialogHost::instance()->closeAll();
    co_await QCoro::sleepFor(500ms);
    if (window() == nullptr)
        co_return;
    if (auto *pill = qobject_cast<QQuickItem *>(findByName(window(), QStringLiteral("homeLatency"))))
        DialogLatencySelectHelper::showLatencyHelper(pill);
    else
        ++missing;
    co_await QCoro::sleepFor(1500ms);
    DialogHost::instance()->closeAll();
    co_await QCoro::sleepFor(500ms);
    DialogNoticeHelper::showHelper();
    co_await QCoro::sleepFor(1000ms);
    DialogNoticeHelper::closeDialog();
    DialogHost::instance()->closeAll();
    co_await QCoro::sleepFor(500ms);
    UpdateAppDialog::open(550);
    co_await QCoro::sleepFor(1000ms);
    DialogHost::instance()->closeAll();
    co_await QCoro::sleepFor(500ms);
    // The settings page, each of its panes, and the storage pane's free-up dialog.
    if (window() == nullptr || !openRail(window(), 3))
        co_return;
    co_await QCoro::sleepFor(800ms);
    for (const int pane : {0, 1, 2, 3}) {
        if (window() == nullptr)
            co_return;
        QObject *page = findByName(window(), QStringLiteral("PageSettingPage"));
        QObject *logic = page != nullptr ? page->property("logic").value<QObject *>() : nullptr;
        if (logic == nullptr) {
            ++missing;
            break;
        }
        QMetaObject::invokeMethod(logic, "select", Q_ARG(int, pane));
        co_await QCoro::sleepFor(1500ms);
        DialogHost::instance()->closeAll();
        if (pane == 0) {
            if (auto *storage = ServiceRegistry::find<PageSettingStorageLogic>()) {
                storage->_onShowFreeDialog();
                co_await QCoro::sleepFor(1000ms);
                storage->cancelFreeDialog();
                co_await QCoro::sleepFor(300ms);
            } else {
                ++missing;
            }
        }
    }
    if (window() == nullptr)
        co_return;
    openRail(window(), 0);
    co_await QCoro::sleepFor(500ms);
    DialogHost::instance()->closeAll();
    say(missing == 0 ? "toured" : "toured-with-missing");
}

} // namespace

int main(int argc, char *argv[]) {
    return bench::runClient(argc, argv, [](QApplication &app, StateMyApp &root) {
        bench::watchNodeState(&app, [](const QByteArray &state) { say(state.constData()); });
        QObject::connect(&root, &StateMyApp::startupFinishedChanged, &app, [&root] {
            if (root.startupFinished())
                say("ready");
        });

        bench::readCommands(&app, [&root](const QByteArray &line) {
            if (line == "start") {
                nodeAction(true);
            } else if (line == "stop") {
                nodeAction(false);
            } else if (line == "tour") {
                tour(QPointer<StateMyApp>(&root));
            } else if (line == "hide") {
                if (QQuickWindow *window = root.window())
                    window->hide();
                say("hidden");
            } else if (line == "show") {
                root.showWindow();
                say("shown");
            } else if (line == "quit") {
                root.exitApplication();
            } else if (!line.isEmpty()) {
                say("unknown-command");
            }
        });
    });
}
