// How the logs page opens a 100 MB edge.log: from showing the page (the rail's Logs entry
// switches the content to it) until its first entries are on screen (a frame drawn with entry
// rows), against the bare LogManager::readLogEntries of the same file in the same run (median
// of each round's ratio; the two are measured back to back in every round). While the page
// loads, a 10 ms timer on the event loop measures its longest stall. The resident memory the
// open page adds is given as a ratio to the file's size.
#include "BenchCommon.h"
#include "LogFileWriter.h"

#include "core/Detach.h"
#include "logs/LogEntry.h"
#include "logs/LogManager.h"
#include "pages/logs/LogEntriesModel.h"
#include "pages/logs/StatePageLogs.h"
#include "startup/QmlPlugins.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <vector>

namespace {

using bench::figure;
using bench::median;
using bench::residentKb;

constexpr qint64 kFileBytes = 100ll << 20;
constexpr int kRounds = 5;

// Lines as the engine writes them: lower-case levels, varied messages.
qint64 generate(const QString &path) {
    const char *levels[] = {"info", "info", "info", "warning", "info", "error"};
    return bench::writeLogFile(path, kFileBytes, [&](qint64 i) {
        return LogEntry(QString::fromLatin1(levels[i % 6]), QStringLiteral("edge"),
                        QStringLiteral("uploaded block %1 to peer 12D3KooWQ%1 in 38ms").arg(i),
                        bench::lineStamp(i, QStringLiteral("2024-05-07T13:%1:%2.%3+08:00")));
    });
}

int visibleRows(QQuickItem *root) {
    if (root == nullptr || !root->isVisible())
        return 0;
    int n = root->objectName() == QLatin1String("logEntry") ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += visibleRows(child);
    return n;
}

QCoro::Task<> run(QGuiApplication *app, QString path, qint64 bytes) {
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.resize(1076, 700);
    view.setColor(Qt::black);
    view.show();
    // The rail's switch: a Loader whose page is made when it is shown.
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Halvo.Logs\n"
                      "Item { width: 1076; height: 700; property bool shown: false\n"
                      "  Loader { objectName: \"content\"; anchors.fill: parent; active: parent.shown\n"
                      "           sourceComponent: PageLogs {} } }",
                      QUrl(QStringLiteral("qrc:/bench_logs_page.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (root == nullptr) {
        std::printf("page did not load: %s\n", qPrintable(component.errorString()));
        app->exit(1);
        co_return;
    }
    root->setParentItem(view.contentItem());
    auto *loader = root->findChild<QQuickItem *>(QStringLiteral("content"));
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));

    std::vector<double> bare, page, ratio, addedRatio;
    qint64 worstStall = 0;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            const LogEntries entries = co_await LogManager::readLogEntries(path);
            bare.push_back(timer.nsecsElapsed() / 1e9);
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
        const long before = residentKb();

        QElapsedTimer gap;
        qint64 worst = 0;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, &ticker,
                         [&gap, &worst] { worst = std::max(worst, gap.restart()); });
        gap.start();
        ticker.start();
        timer.restart();
        root->setProperty("shown", true);
        QQuickItem *pageItem = nullptr;
        for (;;) { // until a frame has been drawn with entry rows in it
            co_await qCoro(&view, &QQuickWindow::frameSwapped);
            if (pageItem == nullptr && !loader->childItems().isEmpty())
                pageItem = loader->childItems().first();
            if (visibleRows(pageItem) > 0)
                break;
        }
        page.push_back(timer.nsecsElapsed() / 1e9);
        ticker.stop();
        worstStall = std::max(worstStall, worst);
        const long after = residentKb();
        ratio.push_back(page.back() / bare.back());
        addedRatio.push_back(double(after - before) * 1024.0 / double(bytes));
        std::printf("round %d: bare read %.3f s, page %.3f s (%.2fx), stall %lld ms, added %.0f MB\n",
                    round + 1, bare.back(), page.back(), ratio.back(), static_cast<long long>(worst),
                    double(after - before) / 1024.0);
        std::fflush(stdout);
        root->setProperty("shown", false);
        co_await QCoro::sleepFor(std::chrono::milliseconds(300));
    }
    std::printf("medians: bare readLogEntries %.3f s, page to first entries %.3f s\n", median(bare),
                median(page));
    figure("logs_page.first_entries_vs_read", median(ratio), "x", "<=", 1.3);
    figure("logs_page.longest_stall", double(worstStall), "ms", "<", 50);
    figure("logs_page.added_memory_vs_file", median(addedRatio), "x", "<", 1.5);
    delete root;
    app->exit(0);
}

} // namespace

int main(int argc, char **argv) {
    // A private home: the page reads the log directory of the app data folder under it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = LogManager::getLogDir();
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("edge.log"));
    const qint64 bytes = generate(path);
    if (bytes <= 0) {
        std::printf("could not write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("file: %.1f MB in %s\n", double(bytes) / (1 << 20), qPrintable(dir));
    QTimer::singleShot(0, &app, [&app, path, bytes] {
        detach(run(&app, path, bytes), nullptr, QStringLiteral("bench_logs_page"));
    });
    return app.exec();
}
