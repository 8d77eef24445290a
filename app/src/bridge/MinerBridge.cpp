/*
 * Polls the node-information server for this node's rewards, epoch token and bound account, feeds
 * each reply into minerInfo, and sends the identity-code query and the binding request. All three
 * requests go through send, which runs one HttpExchange on a new QNetworkAccessManager and folds
 * the result into an HttpOutcome: a status and body for a reply, or an error text for a failed
 * transfer. init sets nodeId, token and the server address; pullInfo does nothing while nodeId is
 * empty. activate starts a poll timer and a 5-second income timer. The query and binding report
 * through their callbacks: errorCode 0 on success, the server's err on a refusal, and -2 when no
 * JSON object came back.
 */
#include "bridge/MinerBridge.h"

#include "core/Detach.h"

#include "bridge/DaemonBridge.h"
#include "bridge/DaemonCfgs.h"
#include "http/HttpExchange.h"
#include "logs/LogCategories.h"
#include "store/PreferencesHelper.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <memory>

namespace {

struct HttpOutcome {
    int status = 0; // the HTTP status, 0 when none was received
    QString error;  // why no reply arrived
    QByteArray body;
};

// Every request is labelled plain UTF-8 text, the JSON POST bodies included.
QNetworkRequest makeRequest(const QUrl &url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain; charset=utf-8"));
    return request;
}

// Sends one request on a client of its own, which is gone when the call ends.
QCoro::Task<HttpOutcome> send(QNetworkRequest request, HttpExchange::Verb verb, QByteArray body,
                              std::chrono::milliseconds timeout) {
    // A manager per call keeps requests apart; it is handed to deleteLater once run has returned,
    // whichever way the exchange ended.
    auto *client = new QNetworkAccessManager();
    HttpExchange::Options options;
    options.timeout = timeout;
    const HttpResult result = co_await HttpExchange::run(client, verb, request, body, nullptr, options);
    client->deleteLater();
    HttpOutcome outcome;
    // On a transport failure status stays 0, which is how callers tell it from an HTTP error; a
    // time-out gets a fixed text instead of the library's.
    if (result.transportFailed()) {
        outcome.error = result.timedOut ? QStringLiteral("the transfer timed out") : result.errorText;
    } else {
        outcome.status = result.status;
        outcome.body = result.body;
    }
    co_return outcome;
}

// The error code of a reply whose "code" is not 0: its "err", or -1 without one.
int errorOf(const QJsonObject &reply) {
    // A numeric err is converted to int; an absent or non-numeric one gives -1, distinct from the
    // -2 used when no JSON object arrived.
    const QJsonValue err = reply.value(QLatin1String("err"));
    return err.isDouble() ? err.toInt() : -1;
}

} // namespace

// One clock drives minerInfo, the TimeManager and the day tracking, so a test clock moves them
// together.
MinerBridge::MinerBridge(DaemonBridge *daemon, Clock clock, QObject *parent)
    : QObject(parent), minerInfo(clock), _daemon(daemon), _clock(clock), _timeManager(clock),
      _currentDay(clock()) {}

void MinerBridge::init(DaemonCfgs &cfgs) {
    init(cfgs.id(), cfgs.areaID(), cfgs.token(), QUrl(cfgs.webServerURL()));
}

// Also resets the chart to 14 zero days; setNodeInfo changes only the identity and keeps the chart
// and server address.
void MinerBridge::init(QString newNodeId, QString newAreaId, QString newToken, QUrl webServerUri) {
    nodeId = std::move(newNodeId);
    areaId = std::move(newAreaId);
    token = std::move(newToken);
    _webServerUri = std::move(webServerUri);
    minerInfo.initData();
}

void MinerBridge::setNodeInfo(QString newNodeId, QString newAreaId, QString newToken) {
    nodeId = std::move(newNodeId);
    areaId = std::move(newAreaId);
    token = std::move(newToken);
}

QDateTime MinerBridge::ymd() const {
    return QDateTime(_clock().date(), QTime(0, 0));
}

void MinerBridge::activate() {
    // An active poll timer is kept with its interval; otherwise a new one is built from the state
    // seen at the last poll: running but offline gives 30000 ms, anything else 60000 ms.
    if (_timerPull != nullptr && _timerPull->isActive()) {
        qDebug() << "✅ _timerPull 正在运行";
    } else {
        delete _timerPull;
        _timerPull = new QTimer(this);
        // A node that runs but cannot get online is looked at twice as often.
        _timerPull->setInterval(_lastRunning && !_lastOnline ? 30000 : 60000);
        connect(_timerPull, &QTimer::timeout, this, [this] { pullInfo(); });
        _timerPull->start();
    }
    if (_timerUpdateIncome == nullptr || !_timerUpdateIncome->isActive()) {
        delete _timerUpdateIncome;
        _timerUpdateIncome = new QTimer(this);
        _timerUpdateIncome->setInterval(5000);
        connect(_timerUpdateIncome, &QTimer::timeout, this, &MinerBridge::onIncomeTick);
        _timerUpdateIncome->start();
    }
    // pullInfo itself drops this call when a poll is still running or no node id is set.
    detach(pullInfo(), this, QStringLiteral("node info poll"));
}

void MinerBridge::onIncomeTick() {
    const QDateTime today = ymd();
    // _currentDay starts at the full moment of construction, so today's midnight only exceeds it
    // once the date has moved on; the reset happens on the first tick of the new day.
    if (today > _currentDay) {
        _currentDay = today;
        // Today's figure is fetched again at once instead of waiting up to a full poll period.
        minerInfo.todayIncome = 0;
        detach(pullInfo(), this, QStringLiteral("node info poll"));
    }
    // Today's reward grows only while the node is online; the views hear of it every step.
    if (_daemon != nullptr && _daemon->nodeState().online())
        minerInfo.updateIncome(_timeManager);
    else
        minerInfo.notify(QStringLiteral("income"));
}

QCoro::Task<> MinerBridge::pullInfo() {
    // _isPulling keeps one poll in flight; a call dropped here emits no pollFinished.
    if (nodeId.isEmpty() || _isPulling)
        co_return;
    _isPulling = true;
    if (_daemon != nullptr) {
        // Sampled here so a later activate can pick the poll period from it.
        _lastRunning = _daemon->nodeState().running();
        _lastOnline = _daemon->nodeState().online();
    }
    nlohmann::ordered_json body;
    body["token"] = token.toStdString();
    body["node_id"] = nodeId.toStdString();
    // since carries back the value the previous reply returned, 0 before the first.
    body["keys"] = {"income", "month_incomes", "account", "epoch", "info"};
    body["since"] = since;
    body["area_id"] = areaId.toStdString();
    const QByteArray text = QByteArray::fromStdString(body.dump());
    // The node token is a credential: the logged line leaves it out.
    nlohmann::ordered_json logged = body;
    logged.erase("token");
    qCInfo(lcMinerBridge).noquote() << "request: " + QString::fromStdString(logged.dump());

    const HttpOutcome outcome =
        co_await send(makeRequest(_webServerUri), HttpExchange::Verb::Post, text, _transferTimeout);
    // Only a 200 whose body is a JSON object is applied; any other outcome zeroes incomeIncr, so
    // today's reward stops growing until a poll sets it again.
    if (outcome.status == 200) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(outcome.body, &error);
        if (doc.isObject()) {
            const qint64 next = minerInfo.updateFromJSON(doc.object());
            // updateFromJSON returns 0 when the reply has no usable since, which keeps the earlier
            // value.
            if (next != 0)
                since = next;
            if (MinerInfo::saysUnbound(doc.object())) {
                // The guard stops the coroutine from touching members if the bridge was destroyed
                // while forgetBoundAccount was suspended.
                QPointer<MinerBridge> self(this);
                co_await forgetBoundAccount();
                if (!self)
                    co_return;
            }
        } else {
            qCWarning(lcMinerBridge).noquote() << "get pullInfo err " + error.errorString();
            minerInfo.clearIncomeIncr();
        }
    } else if (outcome.status != 0) {
        qCWarning(lcMinerBridge).noquote() << "get pullInfo statusCode " + QString::number(outcome.status);
        minerInfo.clearIncomeIncr();
    } else {
        qCWarning(lcMinerBridge).noquote() << "get pullInfo err " + outcome.error;
        minerInfo.clearIncomeIncr();
    }
    _isPulling = false;
    emit pollFinished();
}

QCoro::Task<> MinerBridge::forgetBoundAccount() {
    // The account a binding remembered is shown where no poll names one (the command line's
    // status): once the network says the node is unbound, it is forgotten too.
    if (PreferencesHelper::prefs() == nullptr ||
        PreferencesHelper::getString(QStringLiteral("userAddress")).value_or(QString()).isEmpty())
        co_return;
    qCInfo(lcMinerBridge).noquote() << "the network names no account for this node: unbound";
    // A failed write is only logged; the poll still finishes normally.
    try {
        co_await PreferencesHelper::setString(QStringLiteral("userAddress"), QString());
    } catch (const std::exception &error) {
        qCWarning(lcMinerBridge).noquote() << QString::fromUtf8(error.what());
    }
}

QCoro::Task<> MinerBridge::getAccountInfo(QString code, AccountCallback callback) {
    QUrl url(_webServerUri.toString() + QStringLiteral("/query_code"));
    // The identity code is the member's input: it travels as one encoded query value.
    QUrlQuery query;
    // Encoded first, so characters such as & or = in the code cannot split it into further query
    // items.
    query.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
    url.setQuery(query);
    const HttpOutcome outcome =
        co_await send(makeRequest(url), HttpExchange::Verb::Get, {}, _transferTimeout);
    QString account, wallet;
    // Stays -2 unless a JSON object arrives, telling network or format failures apart from a
    // refusal.
    int errorCode = -2;
    if (outcome.status == 200) {
        qDebug().noquote() << "getAccountInfo======" + QString::fromUtf8(outcome.body);
        const QJsonDocument doc = QJsonDocument::fromJson(outcome.body);
        if (!doc.isObject()) {
            qCWarning(lcMinerBridge).noquote() << "getAccountInfo err reply is not a JSON object";
        } else if (doc.object().value(QLatin1String("code")).toInt(-1) == 0) {
            const QJsonObject data = doc.object().value(QLatin1String("data")).toObject();
            account = data.value(QLatin1String("user_id")).toString();
            wallet = data.value(QLatin1String("wallet_address")).toString();
            errorCode = 0;
        } else {
            errorCode = errorOf(doc.object());
            qCWarning(lcMinerBridge).noquote() << "getAccountInfo errorCode " + QString::number(errorCode);
        }
    } else if (outcome.status != 0) {
        qCWarning(lcMinerBridge).noquote() << "getAccountInfo statusCode " + QString::number(outcome.status);
    } else {
        // A transport error's text may quote the address, which carries the identity code.
        QString error = outcome.error;
        if (!code.isEmpty())
            error.replace(code, QStringLiteral("***"));
        qCWarning(lcMinerBridge).noquote() << "getAccountInfo err " + error;
    }
    // Runs on every path; account and wallet are empty unless errorCode is 0.
    if (callback)
        callback(account, wallet, errorCode);
}

// Maps outcomes to errorCode exactly as getAccountInfo does, but posts a JSON body and reports
// only the code.
QCoro::Task<> MinerBridge::bindingAccount(QString hash, QString signature, BindingCallback callback) {
    nlohmann::ordered_json body;
    body["hash"] = hash.toStdString();
    body["node_id"] = nodeId.toStdString();
    body["signature"] = signature.toStdString();
    body["area_id"] = areaId.toStdString();
    const QByteArray text = QByteArray::fromStdString(body.dump());
    // The identity code and its signature are the member's secrets: the logged body masks them.
    nlohmann::ordered_json logged = body;
    // An empty value is logged as empty, so the log still shows which one was missing.
    logged["hash"] = hash.isEmpty() ? "" : "***";
    logged["signature"] = signature.isEmpty() ? "" : "***";
    qCInfo(lcMinerBridge).noquote() << "binding:" + QString::fromStdString(logged.dump());
    const QUrl url(_webServerUri.toString() + QStringLiteral("/binding"));
    const HttpOutcome outcome =
        co_await send(makeRequest(url), HttpExchange::Verb::Post, text, _transferTimeout);
    int errorCode = -2;
    if (outcome.status == 200) {
        const QJsonDocument doc = QJsonDocument::fromJson(outcome.body);
        if (!doc.isObject()) {
            qCWarning(lcMinerBridge).noquote() << "bindingAccount err reply is not a JSON object";
        } else if (doc.object().value(QLatin1String("code")).toInt(-1) == 0) {
            errorCode = 0;
        } else {
            errorCode = errorOf(doc.object());
            qCWarning(lcMinerBridge).noquote() << "bindingAccount errorCode " + QString::number(errorCode);
        }
    } else if (outcome.status != 0) {
        qCWarning(lcMinerBridge).noquote() << "bindingAccount statusCode " + QString::number(outcome.status);
    } else {
        qCWarning(lcMinerBridge).noquote() << "bindingAccount err " + outcome.error;
    }
    if (callback)
        callback(errorCode);
}
