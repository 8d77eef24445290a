#include "startup/StateMyApp.h"

#include "bridge/BridgeMgr.h"
#include "bridge/DaemonBridge.h"
#include "bridge/MinerBridge.h"
#include "bridge/NodeState.h"
#include "core/AppInfo.h"
#include "core/AssetPaths.h"
#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/DialogHost.h"
#include "kit/WindowPresence.h"
#include "platform/AutostartEntry.h"
#include "platform/DesktopNotification.h"
#include "services/AppInfoManager.h"
#include "services/GlobalService.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "services/NodeNotifier.h"
#include "services/NodePress.h"
#include "startup/AppFonts.h"
#include "startup/ExitPath.h"
#include "startup/LaunchAfterCommand.h"
#include "startup/SceneBackend.h"
#include "startup/StartupMarks.h"
#include "startup/TrayStatus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoroTask>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSystemTrayIcon>

StateMyApp::StateMyApp(QObject *parent) : QObject(parent) {}

StateMyApp::~StateMyApp() {
    if (_window) {
        _window->removeEventFilter(this);
        // The window going away says it is hidden: nobody here listens any more.
        QObject::disconnect(_window, nullptr, this, nullptr);
    }
}

void StateMyApp::configureApplication(QApplication &app) {
    AppInfo::nameApplication();
    QApplication::setApplicationVersion(AppInfo::version());
    // Closing the window only hides it; the tray's Exit ends the program.
    app.setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    const QString renderer = SceneBackend::choose();
    if (!renderer.isEmpty())
        qDebug() << "OpenGL renderer:" << renderer;
    AppFonts::install();
    LangTranslations::instance();
}

void StateMyApp::start() {
    _engine = std::make_unique<QQmlApplicationEngine>();
    // The language controller registered at start-up, or a new one when none was.
    _localeController = LocaleController::instance();
    _localeController->attachEngine(_engine.get());
    // Texts built in code (the tray menu) are built again in the new language.
    connect(_localeController, &LocaleController::translationsChanged, this, &StateMyApp::_initSystemTray);
    _engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Started at login, the window stays hidden in the tray (minimised where there is no tray).
    _startedHidden = QCoreApplication::arguments().contains(QLatin1String(AutostartEntry::flag));
    // The root view reads the start-up state from its required property.
    QVariantMap initial{{QStringLiteral("appState"), QVariant::fromValue(this)}};
    if (_startedHidden)
        initial.insert(QStringLiteral("visible"), false);
    _engine->setInitialProperties(initial);
    _engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Halvo/App/MyApp.qml")));
    const auto roots = _engine->rootObjects();
    _window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    _plainWindow = _window.data();
    if (!_window) {
        qWarning() << "the main window could not be created";
        return;
    }
    QApplication::setWindowIcon(QIcon(AssetPaths::asset(QStringLiteral("images/app_icon.ico"))));

    // Window events: closing hides (or minimises where there is no tray).
    _window->installEventFilter(this);
    _initSystemTray();
    _closeIntercepted = true;
    // The tray's update check brings the window to the front when it offers an update.
    AppInfoManager::instance().setRaiseWindow([guard = QPointer<StateMyApp>(this)] {
        if (guard)
            guard->showWindow();
    });
    connect(this, &StateMyApp::checkUpdatesRequested, this, [] {
        detach(AppInfoManager::instance().onCheckVer(), nullptr, QStringLiteral("tray update check"));
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &StateMyApp::didChangeAppLifecycleState);
    // Looping animations pause while the window cannot be seen.
    connect(_window, &QWindow::visibilityChanged, this, &StateMyApp::_updatePresence);
    _updatePresence();

    // The tray follows the node's state and today's reward; the notifier tells the desktop.
    NodeState &node = NodeState::instance();
    connect(&node, &NodeState::runningChanged, this, &StateMyApp::refreshTrayStatus);
    connect(&node, &NodeState::onlineChanged, this, &StateMyApp::refreshTrayStatus);
    connect(&node, &NodeState::activityChanged, this, &StateMyApp::refreshTrayStatus);
    _trayTimer = new QTimer(this);
    _trayTimer->setInterval(5000);
    connect(_trayTimer, &QTimer::timeout, this, &StateMyApp::refreshTrayStatus);
    _trayTimer->start();
    _notifier = std::make_unique<NodeNotifier>(
        [this](const QString &title, const QString &body) { showNotification(title, body); });
    _notifier->setWindowSeen([] { return WindowPresence::instance()->onScreen(); });
    _notifier->watch();

    if (_startedHidden) {
        if (!QSystemTrayIcon::isSystemTrayAvailable())
            _window->showMinimized();
        // No frame comes while hidden: the start-up steps run at once.
        QTimer::singleShot(0, this, &StateMyApp::runLaunchAfterCommand);
        return;
    }
    // The start-up steps that need the window run once its first frame is on screen.
    connect(_window, &QQuickWindow::frameSwapped, this, &StateMyApp::runLaunchAfterCommand,
            Qt::SingleShotConnection);
}

void StateMyApp::runLaunchAfterCommand() {
    StartupMarks::mark("splash-frame");
    [](StateMyApp *self) -> QCoro::Task<> {
        QPointer<StateMyApp> guard(self);
        co_await LaunchAfterCommand::setUp();
        if (!guard)
            co_return;
        guard->_startupFinished = true;
        emit guard->startupFinishedChanged();
        if (guard->_notifier)
            guard->_notifier->watchMiner(ServiceRegistry::find<MinerBridge>());
        // A node the member left earning starts again, through the same verified start.
        detach(NodePress::resumeAtLaunch(), guard.data(), QStringLiteral("resume earning"));
        // The home page is on screen with the next frame.
        if (guard->_window)
            QObject::connect(
                guard->_window, &QQuickWindow::frameSwapped, guard.data(),
                [] { StartupMarks::mark("home-shown"); }, Qt::SingleShotConnection);
    }(this);
}

void StateMyApp::_initSystemTray() {
    if (!_tray) {
        _tray = std::make_unique<QSystemTrayIcon>();
        connect(_tray.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                        showWindow();
                });
    }

    auto menu = std::make_unique<QMenu>();
    QAction *version = menu->addAction(tr("ver") + QStringLiteral(" Halvo Edge V") + AppInfo::version());
    version->setEnabled(false);
    QAction *show = menu->addAction(tr("show"));
    connect(show, &QAction::triggered, this, &StateMyApp::showWindow);
    QAction *node = menu->addAction(QString());
    node->setObjectName(QStringLiteral("trayNodeAction"));
    connect(node, &QAction::triggered, this, &StateMyApp::onTrayNodeAction);
    _nodeAction = node;
    QAction *check = menu->addAction(tr("checkUpdate"));
    connect(check, &QAction::triggered, this, &StateMyApp::checkUpdatesRequested);
    QAction *exit = menu->addAction(tr("exit"));
    connect(exit, &QAction::triggered, this, &StateMyApp::exitApplication);
    _menuItems = {version, show, node, check, exit};
    _tray->setContextMenu(menu.get());
    _menu = std::move(menu);
    refreshTrayStatus();
    _tray->show();
}

void StateMyApp::refreshTrayStatus() {
    if (!_tray)
        return;
    const NodeState &node = NodeState::instance();
    const TrayStatus::State state = TrayStatus::stateOf(node.running(), node.online());
    const MinerBridge *miner = ServiceRegistry::find<MinerBridge>();
    const double today = miner ? miner->minerInfo.todayIncome : 0.0;
    const QString token = miner ? miner->minerInfo.epochToken : MinerInfo().epochToken;
    const QString tip = TrayStatus::tooltip(state, today, token);
    if (_tray->toolTip() != tip)
        _tray->setToolTip(tip);
    const QVariant shown = _tray->property("halvoState");
    if (!shown.isValid() || shown.toInt() != state) {
        _tray->setIcon(TrayStatus::icon(state));
        _tray->setProperty("halvoState", int(state));
    }
    if (_nodeAction) {
        _nodeAction->setText(TrayStatus::actionText(state));
        // One start or stop at a time, wherever it was asked.
        _nodeAction->setEnabled(!node.busy());
    }
}

void StateMyApp::showNotification(const QString &title, const QString &body) {
    QPointer<StateMyApp> guard(this);
    DesktopNotification::send(
        title, body, [guard](const QString &fallbackTitle, const QString &fallbackBody) {
            if (guard && guard->_tray && guard->_tray->isVisible())
                guard->_tray->showMessage(fallbackTitle, fallbackBody, TrayStatus::icon(TrayStatus::Stopped));
        });
}

void StateMyApp::onTrayNodeAction() {
    detach(runTrayNodeAction(QPointer<StateMyApp>(this), !NodeState::instance().running()), this,
           QStringLiteral("tray node action"));
}

QCoro::Task<> StateMyApp::runTrayNodeAction(QPointer<StateMyApp> self, bool start) {
    const NodeOutcome outcome = co_await NodePress::run(start ? NodePress::Start : NodePress::Stop);
    // A failure is explained on the window's error sheet, a refusal on its toast: bring the
    // window to the front.
    if (!outcome.reached() && self)
        self->showWindow();
}

void StateMyApp::showWindow() {
    if (!_window)
        return;
    if (_window->windowStates() & Qt::WindowMinimized)
        _window->setWindowStates(_window->windowStates() & ~Qt::WindowMinimized);
    _window->show();
    _window->raise();
    _window->requestActivate();
}

void StateMyApp::exitApplication() {
    _closeIntercepted = false;
    if (_tray)
        _tray->hide();
    if (_window)
        _window->close();
    // The program's exit path stops the node, waits for it within its bound and ends.
    if (ExitPath *path = ExitPath::current()) {
        path->request();
        return;
    }
    if (BridgeMgr::dBridge().isActivated())
        detach(NodeLife::instance().stopForExit(), nullptr, QStringLiteral("stop at exit"));
    QCoreApplication::quit();
}

void StateMyApp::_updatePresence() {
    // Read as a plain window: this also runs while the window is being destroyed, when it is
    // no longer a Qt Quick window.
    const QWindow *window = _plainWindow.data();
    const bool seen = window != nullptr && window->isVisible() && window->isExposed() &&
                      window->visibility() != QWindow::Minimized;
    WindowPresence::instance()->setOnScreen(seen);
}

bool StateMyApp::eventFilter(QObject *watched, QEvent *event) {
    if (watched == _window && event->type() == QEvent::Expose)
        QMetaObject::invokeMethod(this, &StateMyApp::_updatePresence, Qt::QueuedConnection);
    if (watched == _window && event->type() == QEvent::Close && _closeIntercepted) {
        event->ignore();
        onWindowClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void StateMyApp::onWindowClose() {
    if (!_window)
        return;
    // Without a system tray a hidden window could never be brought back: minimise instead,
    // and say so (with the way to quit) where the member finds the window again.
    if (_tray && QSystemTrayIcon::isSystemTrayAvailable()) {
        _window->hide();
        return;
    }
    _window->showMinimized();
    explainNoTray();
}

void StateMyApp::explainNoTray() {
    if (_noTrayExplained)
        return;
    _noTrayExplained = true;
    qDebug() << "window: no system tray; the window is minimised instead of hidden";
    detach(offerExitWithoutTray(), this, QStringLiteral("no-tray notice"));
}

QCoro::Task<> StateMyApp::offerExitWithoutTray() {
    const DialogAnswer answer = co_await DialogHost::instance()->ask(
        this, ConfirmAsk{tr("noTrayTitle"), tr("noTrayDes"), tr("exit")});
    if (answer.confirmed())
        exitApplication();
}

QString StateMyApp::windowState() const {
    if (!_window || !_window->isVisible())
        return QStringLiteral("hidden");
    if (_window->windowStates() & Qt::WindowMinimized)
        return QStringLiteral("minimised");
    return QStringLiteral("shown");
}

void StateMyApp::didChangeAppLifecycleState(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive)
        emit applicationResumed();
}
