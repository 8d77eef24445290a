#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

class LocaleController;
class QJSEngine;
class QQmlEngine;

// What the network tells its members: the banners, the notices of the dashboard's strip and the
// bell that lights while there is a notice the member has not looked at. Made at start-up and
// kept for the run; its lists are replaced at every fetch.
//
// The bell (`getNotice`, on every change of the housekeeping tick): a notice list that differs
// from the one last stored for the interface language lights the bell and marks it unseen; an
// unchanged list keeps the bell as the seen flag says; an empty list never lights it. The lists
// are kept per language ("localDataNoticeLitKey_cn"/"_en"), the seen flag in
// "localDataNoticeLitKey", all in the documents folder. A stored list that cannot be read as a
// list counts as an empty one, so a damaged file is replaced at the next fetch instead of
// freezing the bell for good.
//
// The notices come in the interface language: from the first fetch on, a switch of the language
// fetches them again at once, and an answer that a newer fetch overtook is dropped, so the strip
// never shows the other language longer than one fetch takes.
//
// Records reach the views cleaned: {"id" (-1 when missing, not an integer or negative), "desc",
// "redirectUrl" (texts, "" when missing or not a text), "isText" (false only for a JSON false),
// "lang"}. Records that are not objects are left out.
class AdsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool showMarquee READ showMarquee NOTIFY showMarqueeChanged)
    Q_PROPERTY(bool loadingBanner READ loadingBanner NOTIFY loadingBannerChanged)
    Q_PROPERTY(bool hasNewNotice READ hasNewNotice NOTIFY hasNewNoticeChanged)
    Q_PROPERTY(QVariantList banners READ banners NOTIFY bannersChanged)
    Q_PROPERTY(QVariantList notices READ notices NOTIFY noticesChanged)
public:
    static inline const QString seenKey = QStringLiteral("localDataNoticeLitKey");
    static QString listKey(const QString &lang) { return seenKey + QLatin1Char('_') + lang; }

    static AdsController *instance();
    static AdsController *create(QQmlEngine *, QJSEngine *);

    bool showMarquee() const { return _showMarquee; }
    bool loadingBanner() const { return _loadingBanner; }
    bool hasNewNotice() const { return _hasNewNotice; }
    QVariantList banners() const { return _banners; }
    QVariantList notices() const { return _notices; }
    QJsonArray bannerRecords() const { return _bannerRecords; }

    QCoro::Task<> getNotice();
    QCoro::Task<> upDataHasSee();

    void upDataNotices(const QJsonArray &list);
    void upDataBanners(const QJsonArray &list);
    void upDataShowMarquee();
    void upDataHasNewNotice(bool value);
    void upDataLoadingBanner(bool value);

    // The bell was pressed: marks the notices seen (not waited for) and opens the notice list.
    Q_INVOKABLE void openNoticeList();
    // A banner, notice or history entry was clicked: opens an http(s) link and reports the click
    // unless the id is -1. False when nothing was opened.
    Q_INVOKABLE bool launch(const QString &link, qint64 id);

    // One cleaned record (see above); an empty map for a value that is not an object.
    static QVariantMap cleanRecord(const QJsonValue &value);
    // The "list" of a reply, empty when missing or not a list.
    static QJsonArray listOf(const QJsonObject &reply);
    // A stored JSON list; empty when missing, empty or not a list.
    static QJsonArray storedList(const std::optional<QString> &text);

    // Forgets the run's state (tests).
    void reset();

signals:
    void showMarqueeChanged();
    void loadingBannerChanged();
    void hasNewNoticeChanged();
    void bannersChanged();
    void noticesChanged();

private:
    friend class ServiceRegistry; // makes the one instance of the run
    AdsController() = default;
    // Fetches the notices again whenever the interface language changes.
    void _followLanguage();

    bool _showMarquee = false;
    bool _loadingBanner = false;
    bool _hasNewNotice = false;
    QJsonArray _bannerRecords;
    QVariantList _banners;
    QVariantList _notices;
    // Counts notice fetches: only the newest one's answer is used.
    quint64 _noticeFetch = 0;
    QPointer<LocaleController> _followedLocale;
};
