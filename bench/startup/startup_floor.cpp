// The floor of the start-up benchmark: the same Qt, one window, one Text. With
// HALVO_STARTUP_MARKS=1 it prints "mark first-frame <ms>" on stderr when its first frame is
// on screen, as the client does for its splash.
//
// With --marquee it is the floor of the dashboard benchmark instead: the client's window size and
// scene renderer (chosen as the client chooses it), and nothing in it but one line of text that
// moves at 30 px/s across a 650-pixel lane, a step every 80 ms: what the notice line alone costs
// a bare window.
#include "startup/SceneBackend.h"
#include "startup/StartupMarks.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    const bool marquee = app.arguments().contains(QStringLiteral("--marquee"));
    if (marquee)
        SceneBackend::choose();
    QQmlApplicationEngine engine;
    if (marquee)
        engine.loadData(
            "import QtQuick\n"
            "Window { visible: true; width: 1200; height: 760; color: \"black\"\n"
            "  Rectangle { x: 480; y: 20; width: 700; height: 110; radius: 12; color: \"#52ff38\"\n"
            "    Item { x: 36; width: 650; height: parent.height; clip: true\n"
            "      Text { id: line; anchors.verticalCenter: parent.verticalCenter; font.pixelSize: 14\n"
            "        text: \"The 4th testnet is open: bind your identity code on the binding page to claim "
            "rewards for every online hour.\" }\n"
            "      Timer { interval: 80; repeat: true; running: true; property real t: 0\n"
            "        onTriggered: { t += interval; line.x = -Math.floor(t * 30 / 1000) % line.width } } } } }");
    else
        engine.loadData(
            "import QtQuick\n"
            "Window { visible: true; width: 1200; height: 760; color: \"black\"\n"
            "  Text { anchors.centerIn: parent; text: \"Halvo\"; color: \"white\"; font.pixelSize: 32 } }");
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app, [] { StartupMarks::mark("first-frame"); },
        Qt::SingleShotConnection);
    return app.exec();
}
