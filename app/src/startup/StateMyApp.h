#pragma once

#include "services/LocaleController.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QApplication;
#include <QAction>
class QMenu;
class QQmlApplicationEngine;
#include <QQuickWindow>
class QSystemTrayIcon;
class LangTranslations;
class NodeNotifier;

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
    // The tray's Start Earning / Stop Earning entry.
    QAction *nodeAction() const { return _nodeAction; }
    NodeNotifier *notifier() const { return _notifier.get(); }
    // Started at login ("--autostart"): the window stays hidden in the tray.
    bool startedHidden() const { return _startedHidden; }
    // What the member can see of the window: "shown", "minimised" or "hidden".
    QString windowState() const;

    // The tray's icon, tooltip and node entry, from the node's state and today's reward.
    void refreshTrayStatus();
    // Shows a notification through the desktop's service, the tray's message without one.
    void showNotification(const QString &title, const QString &body);

    // Builds the tray again, so that its texts follow the current language.
    void _initSystemTray();

    // The tray's Start (or Stop) press, for callers that wait for its end (tests): the member's
    // start or stop through the node's life service; a failure or refusal brings `self`'s window
    // to the front.
    static QCoro::Task<> runTrayNodeAction(QPointer<StateMyApp> self, bool start);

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
    void explainNoTray();
    // The notice of explainNoTray; its button ends the program.
    QCoro::Task<> offerExitWithoutTray();
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void runLaunchAfterCommand();
    void onTrayNodeAction();

    std::unique_ptr<QQmlApplicationEngine> _engine;
    QPointer<QQuickWindow> _window;
    QPointer<QWindow> _plainWindow; // the same window, safe to read while it is destroyed
    QPointer<LocaleController> _localeController;
    std::unique_ptr<QSystemTrayIcon> _tray;
    std::unique_ptr<QMenu> _menu;
    QList<QAction *> _menuItems;
    QPointer<QAction> _nodeAction;
    std::unique_ptr<NodeNotifier> _notifier;
    QTimer *_trayTimer = nullptr;
    bool _startedHidden = false;
    bool _closeIntercepted = false;
    bool _noTrayExplained = false;
    bool _startupFinished = false;
};
