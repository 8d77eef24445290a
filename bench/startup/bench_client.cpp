// The client as halvo_network builds it (same start-up, same window), driven by bench_startup:
// a line "start" on its standard input presses the home card's Start button, and with the marks
// on (HALVO_STARTUP_MARKS=1) it prints the node's state as it changes: "mark node-online",
// "mark node-reconnecting" (running, not online), "mark node-stopped", and "mark notice-shown"
// once the dashboard's notice strip holds a text notice.
#include "ClientDriver.h"

#include "pages/home/StateNodeStatusCard.h"
#include "pages/home/notices/AdsController.h"
#include "services/GlobalService.h"
#include "startup/StartupMarks.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

#include "startup/QmlPlugins.h"

namespace {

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
    return bench::runClient(argc, argv, [](QApplication &app, StateMyApp &root) {
        bench::watchNodeState(&app, [](const QByteArray &state) { StartupMarks::mark(state.constData()); });
        QObject::connect(AdsController::instance(), &AdsController::noticesChanged, &app, markNotice);
        QObject::connect(AdsController::instance(), &AdsController::showMarqueeChanged, &app, markNotice);

        bench::readCommands(&app, [&root](const QByteArray &line) {
            if (line != "start")
                return;
            QQuickWindow *window = root.window();
            QObject *card = nullptr;
            if (window != nullptr) {
                card = window->contentItem()->findChild<QObject *>(QStringLiteral("stateNodeStatusCard"));
                if (card == nullptr)
                    card = window->findChild<QObject *>(QStringLiteral("stateNodeStatusCard"));
            }
            if (card == nullptr)
                std::fprintf(stderr, "bench_client: the home page has no node card\n");
            else
                QMetaObject::invokeMethod(card, "_onAction",
                                          Q_ARG(StateNodeStatusCard::ActionKind, StateNodeStatusCard::Start));
        });
    });
}
