// Renders a stand-in dashboard with the earnings views to PNG files, in English and Chinese,
// with data and without, and with the pointer on a bar.
// Usage: earnings_snapshots OUT_DIR   (QT_QPA_PLATFORM=offscreen works)
#include "bridge/MinerInfo.h"
#include "services/LocaleController.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include "startup/QmlPlugins.h"

namespace {

// Runs a nested event loop for `ms` milliseconds, so queued layout, bindings and painting happen
// before the caller goes on.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Depth-first search of the item tree by objectName, with the root itself checked first. Returns
// the first match, or null when the root is null or nothing matches.
QQuickItem *findNamed(QQuickItem *root, const QString &name) {
    if (!root || root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem *child : children)
        if (QQuickItem *found = findNamed(child, name))
            return found;
    return nullptr;
}

QJsonObject sampleReply() {
    const QList<double> values{3.2, 4.05, 2.7, 5.9, 6.35, 4.4, 7.1, 8.25, 6.8, 9.6, 12.4, 10.75, 14.2, 11.3};
    QJsonArray month;
    const QDateTime now = QDateTime::currentDateTime();
    for (int back = 30; back >= 1; --back) {
        const double v = back <= 14 ? values[14 - back] : 2.0 + (back % 5) * 0.5;
        month.append(QJsonObject{{"k", now.addDays(-back).toString("MM-dd")}, {"v", v}});
    }
    return QJsonObject{{"code", 0},
                       {"data", QJsonObject{{"income", QJsonObject{{"today", 3.14159}, {"total", 1234.567}}},
                                            {"month_incomes", month},
                                            {"epoch", QJsonObject{{"token", "QRX3"}}}}}};
}

} // namespace

int main(int argc, char *argv[]) {
    // An assets folder already set in the environment wins over the build-time default.
    if (qEnvironmentVariableIsEmpty("HALVO_ASSETS_DIR"))
        qputenv("HALVO_ASSETS_DIR", HALVO_BUILD_ASSETS);
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("earnings-shots");
    QDir().mkpath(out);

    // `empty` has only its initial data and shows a node that has not replied yet. `info` also
    // holds the sample reply.
    MinerInfo empty;
    empty.initData();
    MinerInfo info;
    info.initData();
    info.updateFromJSON(sampleReply());

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    LocaleController::instance()->attachEngine(view.engine());
    view.setSource(QUrl(QStringLiteral("qrc:/snapshots/earnings_page.qml")));
    // Exits with 1 when the QML page could not be loaded.
    if (!view.rootObject())
        return 1;
    view.show();

    // Waits 400 ms so the last property or locale change is painted, then saves the window as
    // OUT_DIR/name.png.
    const auto shoot = [&](const QString &name) {
        waitMs(400);
        const QString file = QDir(out).filePath(name + QStringLiteral(".png"));
        view.grabWindow().save(file);
        qInfo().noquote() << "wrote" << file;
    };
    QQuickItem *root = view.rootObject();
    for (const auto &[language, country] : {std::pair{"en", "US"}, std::pair{"zh", "CN"}}) {
        // Blocks until the locale switch has finished, so the shots show the translated texts.
        QCoro::waitFor(LocaleController::instance()->changeLocale(language, country));
        const QString suffix = QStringLiteral("_") + QString::fromLatin1(language);
        root->setProperty("online", false);
        root->setProperty("minerInfo", QVariant::fromValue(&empty));
        shoot(QStringLiteral("earnings_empty") + suffix);
        root->setProperty("online", true);
        root->setProperty("minerInfo", QVariant::fromValue(&info));
        shoot(QStringLiteral("earnings_rewards") + suffix);
        // The pointer on the tallest bar.
        if (auto *slot = findNamed(root, QStringLiteral("chartSlot_12"))) {
            // With the sample, slot 12 holds values[12] = 14.2. The pointer lands at mid-width, 10
            // px above the slot's bottom edge.
            QTest::mouseMove(&view,
                             slot->mapToScene(QPointF(slot->width() / 2, slot->height() - 10)).toPoint());
            shoot(QStringLiteral("earnings_hover") + suffix);
            // Moves the pointer to a corner, away from the chart, so the next language's first
            // shots show no hover.
            QTest::mouseMove(&view, QPoint(5, 5));
        }
    }
    return 0;
}
