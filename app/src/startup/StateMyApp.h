#pragma once

#include "services/LocaleController.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QApplication;
class QAction;
class QMenu;
class QQmlApplicationEngine;
#include <QQuickWindow>
class QSystemTrayIcon;
class LangTranslations;

// The root of the user interface: the window, the splash that gives way to the home page,
// the tray icon with its menu, and the window and application events.
class StateMyApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root view is given its StateMyApp when it is loaded.")
    Q_PROPERTY(bool startupFinished READ startupFinished NOTIFY startupFinishedChanged)
public:
    explicit StateMyApp(QObject *parent = nullptr);
    ~StateMyApp() override;

    // Names the application (its data folders follow from these) and sets the look.
    static void configureApplication(QApplication &app);

    // Loads the root view, builds the tray and starts listening for window events.
    void start();

    bool startupFinished() const { return _startupFinished; }
    QQuickWindow *window() const { return _window; }
    QSystemTrayIcon *tray() const { return _tray.get(); }
    QList<QAction *> menuItems() const { return _menuItems; }
    bool closeIntercepted() const { return _closeIntercepted; }
    LocaleController *localeController() const { return _localeController; }

    // Builds the tray again, so that its texts follow the current language.
    void _initSystemTray();

public slots:
    void showWindow();
    // The tray's Exit: hides the window and the tray and takes the program's exit path.
    void exitApplication();

signals:
    void startupFinishedChanged();
    void checkUpdatesRequested();
    void applicationResumed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _updatePresence();
    void onWindowClose();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void runLaunchAfterCommand();

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QPointer<QQuickWindow> _window;
    QPointer<QWindow> _plainWindow; // the same window, safe to read while it is destroyed
    QPointer<LocaleController> _localeController;
    std::unique_ptr<QSystemTrayIcon> _tray;
    std::unique_ptr<QMenu> _menu;
    QList<QAction *> _menuItems;
    bool _closeIntercepted = false;
    bool _startupFinished = false;
};
