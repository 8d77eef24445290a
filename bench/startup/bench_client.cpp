// The client as halvo_network builds it (same start-up, same window), driven by bench_startup:
// a line "start" on its standard input presses the home card's Start button, and with the marks
// on (HALVO_STARTUP_MARKS=1) it prints the node's state as it changes: "mark node-online",
// "mark node-reconnecting" (running, not online), "mark node-stopped", and "mark notice-shown"
// once the dashboard's notice strip holds a text notice.
#include "pages/home/StateNodeStatusCard.h"
#include "pages/home/notices/AdsController.h"
#include "services/GlobalService.h"
#include "startup/AppStart.h"
#include "startup/StartupMarks.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSocketNotifier>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <unistd.h>

#include "startup/QmlPlugins.h"

namespace {

void markState() {
    static QByteArray last;
    const GlobalService &global = GlobalService::instance();
    const QByteArray state = !global.running() ? "node-stopped"
                             : global.online() ? "node-online"
                                               : "node-reconnecting";
    if (state != last) {
        last = state;
        StartupMarks::mark(state.constData());
    }
}

void markNotice() {
    const AdsController *ads = AdsController::instance();
    const QVariantList notices = ads->notices();
    static bool marked = false;
    if (!marked && ads->showMarquee() && !notices.isEmpty() &&
        notices.first().toMap().value(QStringLiteral("isText")).toBool()) {
        marked = true;
        StartupMarks::mark("notice-shown");
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    AppStart::prepare(app);
    StateMyApp root;
    root.start();

    GlobalService &global = GlobalService::instance();
    QObject::connect(&global, &GlobalService::runningChanged, &app, markState);
    QObject::connect(&global, &GlobalService::onlineChanged, &app, markState);
    QObject::connect(AdsController::instance(), &AdsController::noticesChanged, &app, markNotice);
    QObject::connect(AdsController::instance(), &AdsController::showMarqueeChanged, &app, markNotice);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        while (pending.contains('\n')) {
            const QByteArray line = pending.left(pending.indexOf('\n')).trimmed();
            pending.remove(0, pending.indexOf('\n') + 1);
            QQuickWindow *window = root.window();
            QObject *card = nullptr;
            if (window != nullptr) {
                card = window->contentItem()->findChild<QObject *>(QStringLiteral("stateNodeStatusCard"));
                if (card == nullptr)
                    card = window->findChild<QObject *>(QStringLiteral("stateNodeStatusCard"));
            }
            if (line != "start")
                continue;
            if (card == nullptr)
                std::fprintf(stderr, "bench_client: the home page has no node card\n");
            else
                QMetaObject::invokeMethod(card, "_onAction",
                                          Q_ARG(StateNodeStatusCard::ActionKind, StateNodeStatusCard::Start));
        }
    });

    const int code = app.exec();
    AppStart::finish();
    return code;
}
