/*
 * Keeps the banner and notice lists and the bell's state for QML, with one shared instance from
 * the service registry. getNotice fetches the notices, cleans and shows them, compares them with
 * the copy stored for the language, sets the bell and stores the new list last. Setters for flags
 * emit only on a real change; list setters always emit.
 */
#include "pages/home/notices/AdsController.h"

#include "core/Detach.h"
#include "core/JsonNumbers.h"
#include "core/ServiceRegistry.h"
#include "http/FileStorageHelper.h"
#include "http/HTTPService.h"
#include "kit/UrlLauncher.h"
#include "pages/home/notices/DialogNoticeHelper.h"
#include "services/LocaleController.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>

namespace {

QVariantList cleaned(const QJsonArray &list) {
    QVariantList out;
    for (const QJsonValue &value : list) {
        // Records that are not objects give an empty map and are dropped, so view indexes count
        // only the kept records.
        const QVariantMap record = AdsController::cleanRecord(value);
        if (!record.isEmpty())
            out << record;
    }
    return out;
}

} // namespace

AdsController *AdsController::instance() {
    return &ServiceRegistry::instance<AdsController>();
}

AdsController *AdsController::create(QQmlEngine *, QJSEngine *) {
    AdsController *self = instance();
    // C++ ownership keeps the QML engine from deleting the registry's instance.
    QQmlEngine::setObjectOwnership(self, QQmlEngine::CppOwnership);
    return self;
}

QVariantMap AdsController::cleanRecord(const QJsonValue &value) {
    if (!value.isObject())
        return {};
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QStringLiteral("id"));
    qint64 cleanId = -1;
    // Only a JSON number is considered, so a string id such as "7" ends as -1.
    if (const auto whole = id.isDouble() ? JsonNumbers::exact(id.toDouble()) : std::nullopt;
        whole && *whole >= 0)
        cleanId = *whole;
    const auto text = [&o](const char *key) {
        const QJsonValue v = o.value(QLatin1String(key));
        return v.isString() ? v.toString() : QString();
    };
    // isText is false only for a JSON false: a missing key, 0 or the string "false" all give true.
    return {{QStringLiteral("id"), cleanId},
            {QStringLiteral("desc"), text("desc")},
            {QStringLiteral("redirectUrl"), text("redirect_url")},
            {QStringLiteral("isText"), o.value(QStringLiteral("is_text")) != QJsonValue(false)},
            {QStringLiteral("lang"), text("lang")}};
}

QJsonArray AdsController::listOf(const QJsonObject &reply) {
    const QJsonValue list = reply.value(QStringLiteral("list"));
    return list.isArray() ? list.toArray() : QJsonArray();
}

QJsonArray AdsController::storedList(const std::optional<QString> &text) {
    // Blank text and text that does not parse to a JSON array both give an empty list.
    if (!text || text->trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

QCoro::Task<> AdsController::getNotice() {
    QPointer<AdsController> self(this);
    // Connected before the first fetch, so a language switch while it runs starts a newer fetch.
    _followLanguage();
    // Each call takes the next number, and the answer is used only while that number is still the
    // newest.
    const quint64 fetch = ++_noticeFetch;
    const std::optional<QJsonObject> reply = co_await HTTPService::notice();
    if (!self || fetch != _noticeFetch)
        co_return; // a newer fetch (perhaps in another language) answers instead
    if (!reply) {
        // A failed fetch turns the bell off and leaves the lists as they were.
        upDataHasNewNotice(false);
        co_return;
    }
    const QJsonArray list = listOf(*reply);
    upDataNotices(list);
    upDataShowMarquee();

    const QString lang = HTTPService::lang();
    // Both stored lists are read; "cn" compares with the first, and any other language compares
    // with the second.
    const QJsonArray cn = storedList(co_await FileStorageHelper::readFromFile(listKey(QStringLiteral("cn"))));
    const QJsonArray en = storedList(co_await FileStorageHelper::readFromFile(listKey(QStringLiteral("en"))));
    const std::optional<QString> flag = co_await FileStorageHelper::readFromFile(seenKey);
    if (!self)
        co_return;
    // Case and surrounding spaces are ignored, so " True " counts as seen.
    const bool seen = flag && flag->trimmed().toLower() == QStringLiteral("true");
    const bool unchanged = list == (lang == QStringLiteral("cn") ? cn : en);
    if (unchanged) {
        upDataHasNewNotice(!seen);
    } else {
        upDataHasNewNotice(true);
        // A changed list resets the seen flag on disk before the new list is written.
        co_await FileStorageHelper::writeToFile(seenKey, QStringLiteral("false"));
        if (!self)
            co_return;
    }
    // An empty list turns the bell off, even after a change lit it.
    if (list.isEmpty())
        upDataHasNewNotice(false);
    co_await FileStorageHelper::writeToFile(
        listKey(lang), QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

void AdsController::_followLanguage() {
    if (!LocaleController::isInstalled())
        return;
    LocaleController *locale = LocaleController::instance();
    if (_followedLocale == locale)
        return;
    // Every connection from the old controller to this object is dropped first, so one change is
    // not answered twice.
    if (_followedLocale)
        disconnect(_followedLocale, nullptr, this, nullptr);
    _followedLocale = locale;
    connect(locale, &LocaleController::localeChanged, this,
            [this] { detach(getNotice(), this, QStringLiteral("notices in the new language")); });
}

QCoro::Task<> AdsController::upDataHasSee() {
    QPointer<AdsController> self(this);
    co_await FileStorageHelper::writeToFile(seenKey, QStringLiteral("true"));
    if (self)
        upDataHasNewNotice(false);
}

void AdsController::upDataNotices(const QJsonArray &list) {
    _notices = cleaned(list);
    emit noticesChanged();
}

void AdsController::upDataBanners(const QJsonArray &list) {
    _bannerRecords = list;
    _banners = cleaned(list);
    emit bannersChanged();
}

void AdsController::upDataShowMarquee() {
    // This only switches the strip on; once on, it stays shown until reset.
    if (_showMarquee)
        return;
    _showMarquee = true;
    emit showMarqueeChanged();
}

void AdsController::upDataHasNewNotice(bool value) {
    if (_hasNewNotice == value)
        return;
    _hasNewNotice = value;
    emit hasNewNoticeChanged();
}

void AdsController::upDataLoadingBanner(bool value) {
    if (_loadingBanner == value)
        return;
    _loadingBanner = value;
    emit loadingBannerChanged();
}

void AdsController::openNoticeList() {
    detach(upDataHasSee(), this, QStringLiteral("notices seen"));
    DialogNoticeHelper::showHelper();
}

bool AdsController::launch(const QString &link, qint64 id) {
    if (link.isEmpty())
        return false;
    if (!UrlLauncher::launch(link))
        return false;
    // The click is reported only after the link opened.
    if (id >= 0)
        detach(HTTPService::clickAds(id), nullptr, QStringLiteral("click report"));
    return true;
}

void AdsController::reset() {
    if (_followedLocale)
        disconnect(_followedLocale, nullptr, this, nullptr);
    _followedLocale = nullptr;
    // Bumping the counter makes any notice fetch still running drop its answer.
    ++_noticeFetch;
    _showMarquee = false;
    _loadingBanner = false;
    _hasNewNotice = false;
    _bannerRecords = {};
    _banners.clear();
    _notices.clear();
    emit showMarqueeChanged();
    emit loadingBannerChanged();
    emit hasNewNoticeChanged();
    emit bannersChanged();
    emit noticesChanged();
}
