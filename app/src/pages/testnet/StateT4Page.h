#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class GlobalService;

// The state of the fourth-testnet page. Created with the page: it looks the computer's public
// IP and location up (stored in "locationInfo.txt" of the documents folder) and asks the
// testnet activity service for its verdict. "Check" shows the checking view for 3 seconds, then
// the verdict, which the app-wide state keeps for the run (`t4Result`), so that later openings
// show it at once. When the activity service gives no usable answer, the page says so in one
// line and "Check" asks it again.
class StateT4Page : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The view built from the state alone: 1 introduction, 2 checking, 3 eligible, 4 not.
    Q_PROPERTY(int viewState READ viewState NOTIFY viewChanged)
    // The view shown (`getWidget`): the run's verdict first, then `viewState`.
    Q_PROPERTY(int shownView READ shownView NOTIFY viewChanged)
    Q_PROPERTY(bool dataReady READ dataReady NOTIFY readyChanged)
    // The activity service was asked and is being asked no longer, without a usable answer.
    Q_PROPERTY(bool checkFailed READ checkFailed NOTIFY readyChanged)
    // An answer is awaited: the spinner of "Check" turns.
    Q_PROPERTY(bool waiting READ waiting NOTIFY readyChanged)
    Q_PROPERTY(QString ip READ ip NOTIFY recordChanged)
    // "continent-country-province-city"; "---" without a stored record.
    Q_PROPERTY(QString location READ location NOTIFY recordChanged)
    Q_PROPERTY(bool chinese READ chinese NOTIFY recordChanged)
public:
    enum View { Intro = 1, Checking = 2, Eligible = 3, NotEligible = 4 };
    Q_ENUM(View)

    static constexpr int checkMs = 3000;

    explicit StateT4Page(QObject *parent = nullptr);

    int viewState() const { return _viewState; }
    int shownView() const { return getWidget(); }
    bool dataReady() const { return _dataReady; }
    bool checkFailed() const { return _checkFailed; }
    bool waiting() const { return _asking; }
    bool open() const { return _open; }
    QString ip() const;
    QString location() const;
    bool chinese() const;
    // The record of the interface language as last read, or nothing.
    std::optional<QJsonObject> record() const { return _record; }

    // Fetches and stores the location, then the verdict (started with the page, not awaited).
    QCoro::Task<> initData();
    // The record of the interface language from "locationInfo.txt"; nothing when the file is
    // missing, unreadable, not an object, or has no object for that language.
    static QCoro::Task<std::optional<QJsonObject>> _getMapData();
    int getWidget() const;
    // "Check": the checking view for 3 seconds, then the verdict received at creation.
    QCoro::Task<> onHandleTestEnvironment();

    // The "Check" button: nothing before the verdict; after a failed attempt, asks again (and
    // checks once a usable answer came).
    Q_INVOKABLE void check();
    // Reads the stored record again (after the location was stored, on a language switch).
    Q_INVOKABLE void reloadRecord();
    Q_INVOKABLE bool openGuide();
    Q_INVOKABLE bool openWaitlist();
    // Opens an address in the browser when the system can; false otherwise.
    Q_INVOKABLE bool openUrl(const QString &url);

signals:
    void viewChanged();
    void readyChanged();
    void recordChanged();

private:
    static QCoro::Task<> runInit(QPointer<StateT4Page> self);
    static QCoro::Task<> askActivity(QPointer<StateT4Page> self);
    static QCoro::Task<> retryAndCheck(QPointer<StateT4Page> self);
    static QCoro::Task<> readRecord(QPointer<StateT4Page> self);
    void setViewState(int view);

    int _viewState = Intro;
    GlobalService *_globalService;
    bool _open = false;
    bool _dataReady = false;
    bool _checkFailed = false;
    bool _asking = true;
    bool _checking = false;
    std::optional<QJsonObject> _record;
    quint64 _reads = 0;
};
