// The client as halvo_network builds it (same start-up, same window), driven by bench_startup:
// a line "start" on its standard input presses the home card's Start button, and with the marks
// on (HALVO_STARTUP_MARKS=1) it prints the node's state as it changes: "mark node-online",
// "mark node-reconnecting" (running, not online), "mark node-stopped", and "mark notice-shown"
// once the dashboard's notice strip holds a text notice.
//
// A line "frames" answers "frames <n> <pixels> <ticks> <drawing µs> <window thread µs>": the frames
// the window drew, the pixels the scene's software renderer repainted in them, the ticks of the
// window's animation clock, the CPU time the renderer's thread spent drawing those frames (between
// the window's beforeRendering and afterRendering: painting only), and the CPU time of the window's
// own thread (the drawing, the scene's animations and bindings, timers; not the node's engine,
// which works on threads of its own), each since the previous "frames" (the first one starts the
// count).
#include "ClientDriver.h"

#include "kit/FrameTick.h"
#include "pages/home/StateNodeStatusCard.h"
#include "pages/home/notices/AdsController.h"
#include "services/GlobalService.h"
#include "startup/StartupMarks.h"
#include "startup/StateMyApp.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

#include <atomic>
#include <cstdio>
#include <ctime>

#include "startup/QmlPlugins.h"

namespace {

// The scene's software renderer names the region it repaints in each frame, on a debug line of
// this category: "render QRegion(x,y wxh) …" or "render QRegion(size=n, bounds=(…) - [(x,y wxh),
// …]) …". Those lines are counted here and dropped; every other message goes on as before.
constexpr char kRenderCategory[] = "qt.scenegraph.softwarecontext.renderer";
QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
qint64 repainted = 0;
std::atomic<qint64> drawingNs{0};

// CPU time of the calling thread, ns.
qint64 threadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 regionPixels(const QString &message) {
    static const QRegularExpression rect(QStringLiteral("(\\d+),(\\d+) (\\d+)x(\\d+)"));
    const qsizetype list = message.indexOf(QLatin1Char('['));
    const QString rects = list >= 0 ? message.mid(list) : message;
    qint64 pixels = 0;
    for (auto it = rect.globalMatch(rects); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pixels += m.captured(3).toLongLong() * m.captured(4).toLongLong();
        if (list < 0)
            break; // one rectangle, no list
    }
    return pixels;
}

void countRepaints(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (context.category != nullptr && qstrcmp(context.category, kRenderCategory) == 0) {
        if (message.startsWith(QLatin1String("render ")))
            repainted += regionPixels(message);
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, message);
}

void enableRenderLines(QLoggingCategory *category) {
    if (previousFilter != nullptr)
        previousFilter(category);
    if (qstrcmp(category->categoryName(), kRenderCategory) == 0)
        category->setEnabled(QtDebugMsg, true);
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
    return bench::runClient(argc, argv, [](QApplication &app, StateMyApp &root) {
        bench::watchNodeState(&app, [](const QByteArray &state) { StartupMarks::mark(state.constData()); });
        QObject::connect(AdsController::instance(), &AdsController::noticesChanged, &app, markNotice);
        QObject::connect(AdsController::instance(), &AdsController::showMarqueeChanged, &app, markNotice);

        previousHandler = qInstallMessageHandler(countRepaints);
        previousFilter = QLoggingCategory::installFilter(enableRenderLines);

        bench::readCommands(&app, [&root](const QByteArray &line) {
            if (line == "frames") {
                static qint64 frames = 0, lastTicks = FrameTick::ticks(), lastThreadNs = threadCpuNs();
                static QQuickWindow *counted = nullptr;
                if (counted == nullptr && root.window() != nullptr) {
                    counted = root.window();
                    QObject::connect(counted, &QQuickWindow::frameSwapped, counted, [] { ++frames; });
                    // On the renderer's thread, as it draws (the software render loop draws on the
                    // window's own thread).
                    static thread_local qint64 drawingSince = 0;
                    QObject::connect(
                        counted, &QQuickWindow::beforeRendering, counted,
                        [] { drawingSince = threadCpuNs(); }, Qt::DirectConnection);
                    QObject::connect(
                        counted, &QQuickWindow::afterRendering, counted,
                        [] {
                            if (drawingSince > 0)
                                drawingNs += threadCpuNs() - drawingSince;
                            drawingSince = 0;
                        },
                        Qt::DirectConnection);
                }
                const qint64 ticks = FrameTick::ticks();
                const qint64 threadNs = threadCpuNs();
                std::fprintf(stderr, "frames %lld %lld %lld %lld %lld\n", static_cast<long long>(frames),
                             static_cast<long long>(repainted), static_cast<long long>(ticks - lastTicks),
                             static_cast<long long>(drawingNs.load() / 1000),
                             static_cast<long long>((threadNs - lastThreadNs) / 1000));
                lastThreadNs = threadNs;
                std::fflush(stderr);
                frames = 0;
                repainted = 0;
                drawingNs = 0;
                lastTicks = ticks;
                return;
            }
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
