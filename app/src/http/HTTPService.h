#pragma once

#include "http/HTTPClientHelper.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

// The catalogue of back-end calls: each builds its address, headers and body, calls
// HTTPClientHelper and hands back the part of the reply its caller reads. Paths are appended to
// the REST base URL (Network.APIURL of the configuration asset); the location and testnet
// activity services live at fixed client addresses (ClientAddresses).
class HTTPService {
public:
    static HTTPService &instance();

    // The REST base URL; set at start-up from the configuration asset.
    static void setApiUrl(const QString &url);
    static QString apiUrl();
    // Source of the interface language: returns 1 while the interface is in Chinese.
    static void setLocaleProvider(std::function<int()> locale);
    // "cn" while the interface is in Chinese, "en" otherwise.
    static QString lang();

    // {"ver", "url", "cid", "description"} of the newest release, or null.
    static QCoro::Task<std::optional<QJsonObject>> upDataVersion();
    static QCoro::Task<std::optional<QJsonObject>> banners();
    static QCoro::Task<std::optional<QJsonObject>> notice();
    // The "data" object or null; an error object (1103) when the call cannot be built.
    static QCoro::Task<std::optional<QJsonObject>> getAdsHistory(QString lang);
    // Fire and forget: counts a click on a notice.
    static QCoro::Task<> clickAds(qint64 id);
    static QCoro::Task<std::optional<QJsonObject>> bugsList(QString code);
    // The whole reply, or an error object.
    static QCoro::Task<QJsonObject> report(nlohmann::ordered_json body, QString lang);
    // `stopper`, when given: the upload is given up when it is destroyed.
    static QCoro::Task<QJsonObject> uploadImage(QString file, std::function<void(double)> onProgress,
                                                QPointer<QObject> stopper = {});
    // The community invite address the back end names, or null.
    static QCoro::Task<std::optional<QString>> discord();
    // The access-point list's address, fetched by the engine itself.
    static QString locatorsUrl();

    // The testnet activity verdict for this computer's public IP ("open"), or null.
    QCoro::Task<std::optional<QJsonObject>> checkActivity();
    // {"cn": location or null, "en": location or null} for this computer's public IP, or null.
    QCoro::Task<std::optional<QJsonObject>> getLocation();

    // The body of `report`, with its keys in the order the back end expects.
    static nlohmann::ordered_json reportBody(const QString &code, const QString &telegramId,
                                             const QString &description, int feedbackType,
                                             const QString &version, const QString &log,
                                             const QString &benefitLog, const QStringList &pics);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    HTTPService() = default;
};
