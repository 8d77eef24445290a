// The floor of the start-up benchmark: the same Qt, one window, one Text. With
// HALVO_STARTUP_MARKS=1 it prints "mark first-frame <ms>" on stderr when its first frame is
// on screen, as the client does for its splash.
#include "startup/StartupMarks.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char *argv[]) {
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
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
