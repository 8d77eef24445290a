/*
 * Builds each back-end request from two pieces of file-wide state: the REST base URL set by
 * setApiUrl, and the locale function behind lang(), which becomes the "Lang" header on the calls
 * that send one. Each call appends its path to the base, hands it to the shared HTTPClientHelper
 * and returns the part its caller reads. Some calls check the address with canBuild first; the
 * others rely on the helper's own check and get null. setApiUrl must run before the REST calls,
 * because with an empty base the bare path has no scheme or host and those calls fail. The
 * location and activity calls use ClientAddresses instead and first await the public IP.
 */
#include "http/HTTPService.h"

#include "core/ServiceRegistry.h"

#include "http/ClientAddresses.h"
#include "http/NetworkUtils.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrl>

namespace {

// Read on every call rather than captured, so a later setApiUrl changes the address of every call
// made after it.
QString g_apiUrl;
std::function<int()> g_locale;

QString rest(const QString &path) {
    return g_apiUrl + path;
}

HttpHeaders langHeader(const QString &lang) {
    return HttpHeaders{{QStringLiteral("Lang"), lang}};
}

// The REST base URL must be an absolute web address before any call can be built.
bool canBuild(const QString &url, QString *error) {
    const QUrl target(url);
    if (target.isValid() &&
        (target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https")) &&
        !target.host().isEmpty())
        return true;
    *error = QStringLiteral("Invalid argument(s): No host specified in URI ") + url;
    return false;
}

QString textOrEmpty(const QJsonObject &data, const QString &key) {
    const QJsonValue value = data.value(key);
    if (value.isString())
        return value.toString();
    // Missing and null both give an empty string. Other non-strings go through QVariant, so the
    // number 2 becomes "2".
    if (value.isNull() || value.isUndefined())
        return QString();
    return value.toVariant().toString();
}

std::string utf8(const QString &text) {
    // toStdString encodes as UTF-8, which is what nlohmann::json expects for its strings.
    return text.toStdString();
}

} // namespace

HTTPService &HTTPService::instance() {
    return ServiceRegistry::instance<HTTPService>();
}

void HTTPService::setApiUrl(const QString &url) {
    g_apiUrl = url;
}

QString HTTPService::apiUrl() {
    return g_apiUrl;
}

void HTTPService::setLocaleProvider(std::function<int()> locale) {
    g_locale = std::move(locale);
}

QString HTTPService::lang() {
    // An unset provider, or any value other than 1, gives "en".
    return (g_locale && g_locale() == 1) ? QStringLiteral("cn") : QStringLiteral("en");
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::upDataVersion() {
    // The version service names the installer of the platform that asks.
#ifdef Q_OS_WIN
    const QString path = QStringLiteral("/api/v2/app_version?platform=windows");
#else
    const QString path = QStringLiteral("/api/v2/app_version?platform=linux");
#endif
    const std::optional<QJsonObject> data =
        co_await HTTPClientHelper::instance().fetchData(rest(path), langHeader(lang()));
    qDebug().noquote() << "upDataVersion:="
                       << (data ? QString::fromUtf8(QJsonDocument(*data).toJson(QJsonDocument::Compact))
                                : QStringLiteral("null"));
    if (!data) {
        qDebug().noquote() << "Failed to fetch data.";
        co_return std::nullopt;
    }
    // The reply's "version" is renamed to "ver", the other three keys keep their names, and any
    // missing value becomes an empty string.
    co_return QJsonObject{{QStringLiteral("ver"), textOrEmpty(*data, QStringLiteral("version"))},
                          {QStringLiteral("url"), textOrEmpty(*data, QStringLiteral("url"))},
                          {QStringLiteral("cid"), textOrEmpty(*data, QStringLiteral("cid"))},
                          {QStringLiteral("description"), textOrEmpty(*data, QStringLiteral("description"))}};
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::banners() {
    co_return co_await HTTPClientHelper::instance().fetchData(
        rest(QStringLiteral("/api/v1/user/ads/banners?platform=1")), langHeader(lang()));
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::notice() {
    co_return co_await HTTPClientHelper::instance().fetchData(
        rest(QStringLiteral("/api/v1/user/ads/notices?platform=1")), langHeader(lang()));
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::getAdsHistory(QString lang) {
    const QString url = rest(QStringLiteral("/api/v1/user/ads/history?page=1&size=10000&platform=1"));
    QString error;
    // A failed build returns the error object inside the optional. Callers therefore see a
    // non-null object whose "code" is 1103, not null.
    if (!canBuild(url, &error))
        co_return HTTPClientHelper::_handle(error, 1103);
    // The caller's language is sent here, not lang().
    co_return co_await HTTPClientHelper::instance().fetchData(url, langHeader(lang));
}

QCoro::Task<> HTTPService::clickAds(qint64 id) {
    const QString url = rest(QStringLiteral("/api/v1/user/ads/click?id=") + QString::number(id));
    QString error;
    if (!canBuild(url, &error)) {
        qDebug().noquote() << "clickAds: " + error;
        co_return;
    }
    // No Lang header is sent and the reply is discarded, so failures show only in the helper's
    // log.
    co_await HTTPClientHelper::instance().fetchData(url, {});
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::bugsList(QString code) {
    // The code is percent-encoded so that spaces or "&" in it cannot break the query; "a b&c" is
    // sent as "a%20b%26c".
    const QString url = rest(QStringLiteral("/api/v1/user/bugs/list?page=1&size=10000&code=") +
                             QString::fromUtf8(QUrl::toPercentEncoding(code)));
    QString error;
    if (!canBuild(url, &error)) {
        qDebug().noquote() << "bugsList: " + error;
        co_return std::nullopt;
    }
    co_return co_await HTTPClientHelper::instance().fetchData(url, {});
}

QCoro::Task<QJsonObject> HTTPService::report(nlohmann::ordered_json body, QString lang) {
    const QString url = rest(QStringLiteral("/api/v1/user/bugs/report"));
    QString error;
    if (!canBuild(url, &error))
        co_return HTTPClientHelper::_handle(error, 1103);
    // Failures inside postData come back as its own 1101 or 1102 objects; 1103 here means only
    // that the address was unusable.
    co_return co_await HTTPClientHelper::instance().postData(url, std::move(body), langHeader(lang));
}

QCoro::Task<QJsonObject> HTTPService::uploadImage(QString file, std::function<void(double)> onProgress,
                                                  QPointer<QObject> stopper) {
    const QString url = rest(QStringLiteral("/api/v1/user/upload"));
    QString error;
    if (!canBuild(url, &error))
        co_return HTTPClientHelper::_handle(error, 1103);
    co_return co_await HTTPClientHelper::instance().uploadImage2(file, url, std::move(onProgress),
                                                                 std::move(stopper));
}

QCoro::Task<std::optional<QString>> HTTPService::discord() {
    const QString url = rest(QStringLiteral("/api/v1/url/discord"));
    qDebug().noquote() << "discord:" << url;
    const std::optional<QJsonObject> data = co_await HTTPClientHelper::instance().fetchData(url, {});
    qDebug().noquote() << "discord:"
                       << (data ? QString::fromUtf8(QJsonDocument(*data).toJson(QJsonDocument::Compact))
                                : QStringLiteral("null"));
    // Null when the call fails or when "url" is absent or not a string.
    if (!data || !data->value(QStringLiteral("url")).isString())
        co_return std::nullopt;
    co_return data->value(QStringLiteral("url")).toString();
}

QString HTTPService::locatorsUrl() {
    return rest(QStringLiteral("/api/v1/user/locators"));
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::checkActivity() {
    const QString ip = co_await NetworkUtils::getUserIP();
    // There is no canBuild check here, so an unusable address is refused inside fetchData and
    // gives null. An empty IP still sends "ip=" with no value.
    const QString url = ClientAddresses::current().testnetActivityURL +
                        QStringLiteral("/network/check_activity?ip=") +
                        QString::fromUtf8(QUrl::toPercentEncoding(ip));
    co_return co_await HTTPClientHelper::instance().fetchData(url, {});
}

QCoro::Task<std::optional<QJsonObject>> HTTPService::getLocation() {
    const QString ip = co_await NetworkUtils::getUserIP();
    qDebug().noquote() << "userIp:" << ip;
    const QString base = ClientAddresses::current().locationURL + QStringLiteral("/api/v2/location?ip=") +
                         QString::fromUtf8(QUrl::toPercentEncoding(ip));
    // Both lookups are in flight before either is awaited.
    auto cnLookup = HTTPClientHelper::instance().fetchData(base + QStringLiteral("&lang=cn"), {});
    auto enLookup = HTTPClientHelper::instance().fetchData(base + QStringLiteral("&lang=en"), {});
    const std::optional<QJsonObject> cn = co_await cnLookup;
    const std::optional<QJsonObject> en = co_await enLookup;
    // The result itself is never null; each language side is null on its own when its lookup
    // failed.
    co_return QJsonObject{{QStringLiteral("cn"), cn ? QJsonValue(*cn) : QJsonValue(QJsonValue::Null)},
                          {QStringLiteral("en"), en ? QJsonValue(*en) : QJsonValue(QJsonValue::Null)}};
}

nlohmann::ordered_json HTTPService::reportBody(const QString &code, const QString &telegramId,
                                               const QString &description, int feedbackType,
                                               const QString &version, const QString &log,
                                               const QString &benefitLog, const QStringList &pics) {
    nlohmann::ordered_json picList = nlohmann::ordered_json::array();
    for (const QString &pic : pics)
        picList.push_back(utf8(pic));
    // ordered_json keeps keys in insertion order, so the assignments below fix the order of the
    // serialised body.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["code"] = utf8(code);
    // The Telegram id and the description are trimmed; the code, version and logs are sent as
    // given.
    body["telegram_id"] = utf8(telegramId.trimmed());
    body["description"] = utf8(description.trimmed());
    body["feedback_type"] = feedbackType;
    // The platform is always 2 in this body, while the banner, notice and history queries send
    // platform=1.
    body["platform"] = 2;
    body["version"] = utf8(version);
    body["log"] = utf8(log);
    body["benefit_log"] = utf8(benefitLog);
    // The picture list is sent as JSON text inside a string, not as an array; ["a.png"] becomes
    // the string "[\"a.png\"]".
    body["pics"] = picList.dump();
    return body;
}
