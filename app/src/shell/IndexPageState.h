#pragma once

#include "bridge/ListenerHandle.h"
#include "services/RailPage.h"
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class MinerInfo;

// The state of the navigation shell: the selected page, the Discord address, and the rail's badges.
// Creating it sets the page up once: the housekeeping tick starts, the Discord address is
// fetched, and the application's own log file and old engine logs are cleared.
class IndexPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // One of RailPage::Page.
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(QString discordUrl READ discordUrl NOTIFY discordUrlChanged)
    Q_PROPERTY(QString telegramUrl READ telegramUrl CONSTANT)
    Q_PROPERTY(QString twitterUrl READ twitterUrl CONSTANT)
    Q_PROPERTY(QString officialWebsiteUrl READ officialWebsiteUrl CONSTANT)
    // The red dot on "Identity Code": the device is not bound to an account.
    Q_PROPERTY(bool tokenBadge READ tokenBadge NOTIFY badgesChanged)
    // The red dot on "4th Testnet": the page has never been visited.
    Q_PROPERTY(bool testnetBadge READ testnetBadge NOTIFY badgesChanged)
    // The poller's reward model handed to the earnings views (null before the poller runs).
    Q_PROPERTY(QObject *minerInfo READ minerInfoObject CONSTANT)
    Q_PROPERTY(bool chinese READ chinese NOTIFY localeChanged)
public:
    static inline const QString openT41Key = QStringLiteral("openT41");
    static inline const QString accountListenerId = QStringLiteral("main");

    explicit IndexPageState(QObject *parent = nullptr);
    ~IndexPageState() override;

    int pageIndex() const { return _pageIndex; }
    QString discordUrl() const { return _discordUrl; }
    QString telegramUrl() const;
    QString twitterUrl() const;
    QString officialWebsiteUrl() const;
    bool tokenBadge() const;
    bool testnetBadge() const;
    QObject *minerInfoObject() const;
    bool chinese() const;

    // A rail item was clicked.
    Q_INVOKABLE void onRailClick(int index);
    // Opens an address of the rail (http and https only); says so when it cannot.
    Q_INVOKABLE bool openLink(QObject *context, const QString &url);
    Q_INVOKABLE void switchLanguage();

    // Registers the "account" listener (done once the page has drawn its first frame).
    Q_INVOKABLE void registerAccountListener();
    bool accountListenerRegistered() const { return _accountListener.source() != nullptr; }

signals:
    void pageIndexChanged();
    void discordUrlChanged();
    void badgesChanged();
    void localeChanged();

private:
    static QCoro::Task<> fetchDiscord(QPointer<IndexPageState> self);
    static QCoro::Task<> clearOldLogs();
    static QCoro::Task<> storeOpenT41();
    void setUp();
    // Tells the member once that the node configuration was found damaged and rebuilt.
    void showConfigRepair();
    // Tells the member once that the previous run ended by a fatal signal.
    void showLastRunCrash();
    void storageTimers(int from, int to);

    int _pageIndex = 0;
    QString _discordUrl;
    bool _openT41 = false;
    ListenerHandle _accountListener{QStringLiteral("account"), accountListenerId,
                                    [this] { emit badgesChanged(); }};
};
