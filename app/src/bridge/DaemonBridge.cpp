/*
 * Talks to the node engine through NativeL2::jsonCall. Each request is a JSON envelope holding the
 * method name and a string of parameters. Each reply is a JSON text with a numeric code, where 0
 * means success. Start and stop retry their call and then poll "state" until the daemon reports
 * the expected online flag. A timer started by init polls the state regularly, and each successful
 * state reply is pushed into the node state. Loading the configuration copies the bundled default
 * and lays the node's own file over it, or rebuilds that file when it is damaged. On first run,
 * while the token yields no node id, the configuration is sent to the engine.
 */
#include "bridge/DaemonBridge.h"

#include "core/Detach.h"

#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"
#include "core/AssetPaths.h"
#include "core/OwnFiles.h"
#include "logs/LogCategories.h"
#include "logs/LogManager.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace {

using ojson = nlohmann::ordered_json;

std::string utf8(const QString &text) {
    return text.toStdString();
}

// {"method": M, "JSONParams": P}, keys in that order.
QString envelope(const char *method, const std::string &params) {
    // ordered_json keeps insertion order, so "method" always comes before "JSONParams" in the
    // text. The parameters are nested as a string, not as an object.
    ojson request;
    request["method"] = method;
    request["JSONParams"] = params;
    // With the replace handler, invalid UTF-8 is substituted instead of thrown, so dump does not
    // fail on odd bytes in a path or hash.
    return QString::fromStdString(request.dump(-1, ' ', false, ojson::error_handler_t::replace));
}

// The object is serialized first. For example, params {"cid":"x"} travel as the string
// "{\"cid\":\"x\"}" inside JSONParams.
QString envelope(const char *method, const ojson &params) {
    return envelope(method, params.dump(-1, ' ', false, ojson::error_handler_t::replace));
}

// Only the first 200 characters of an unreadable reply go into the error, which keeps the message
// bounded.
QJsonObject decodeReply(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw BridgeError(QStringLiteral("the engine's reply is not a JSON object: ") + text.left(200));
    return doc.object();
}

// Only a number equal to 0 counts as success. A missing code, or a code of another type, does not.
bool isSuccess(const QJsonObject &reply) {
    const QJsonValue code = reply.value(QLatin1String("code"));
    return code.isDouble() && code.toDouble() == 0.0;
}

// The engine's answer to a stop when no node runs (error_daemon_is_stopped).
constexpr int daemonIsStoppedCode = -977;

// The "data" of a reply: itself a JSON text of an object.
QJsonObject dataOf(const QJsonObject &reply) {
    // Accepts "data" either as an embedded object or as a string holding JSON. A missing "data"
    // becomes an empty string, which fails to parse and throws.
    const QJsonValue data = reply.value(QLatin1String("data"));
    if (data.isObject())
        return data.toObject();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw BridgeError(QStringLiteral("the engine's reply data is not a JSON object"));
    return doc.object();
}

// The check is strict: a missing or non-boolean field throws. daemonState therefore applies
// nothing unless both "running" and "online" are real booleans.
bool flag(const QJsonObject &data, const char *name) {
    const QJsonValue value = data.value(QLatin1String(name));
    if (!value.isBool())
        throw BridgeError(QStringLiteral("the daemon state has no boolean \"%1\"").arg(QLatin1String(name)));
    return value.toBool();
}

} // namespace

DaemonBridge::DaemonBridge(NativeL2 &native, QObject *parent) : QObject(parent), _native(native) {}

DaemonBridge::~DaemonBridge() = default;

// A running timer picks up the new interval at once. Before init, only the stored value changes,
// and init applies it when it creates the timer.
void DaemonBridge::setStatePollInterval(std::chrono::milliseconds interval) {
    _statePollInterval = interval;
    if (_stateTimer != nullptr)
        _stateTimer->setInterval(interval);
}

QString DaemonBridge::edgeHomeDir() {
    return QDir(BridgeMgr::appDocPath()).filePath(QStringLiteral(".halvoedge"));
}

QString DaemonBridge::edgeLogPath() {
    return LogManager::getEdgeLog();
}

// Joined by plain concatenation. An empty documents location gives "/downloadFile".
QString DaemonBridge::downloadDir() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/downloadFile");
}

QString DaemonBridge::halvoL2ConfigPath() {
    return QDir(BridgeMgr::appDocPath()).filePath(QStringLiteral("config.toml"));
}

void DaemonBridge::copyAssetToFileSystem(const QString &path) {
    const QString assetPath = AssetPaths::asset(QStringLiteral("configs/config.toml"));
    QFile asset(assetPath);
    if (!asset.open(QIODevice::ReadOnly))
        throw BridgeError(
            QStringLiteral("cannot read the configuration asset %1: %2").arg(assetPath, asset.errorString()));
    const QByteArray bytes = asset.readAll();
    // The parent folder is created so that a fresh data directory can receive the copy.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written atomically: an interrupted copy leaves the previous file.
    if (const QString error = OwnFiles::replace(path, bytes); !error.isEmpty())
        throw BridgeError(QStringLiteral("cannot write %1: %2").arg(path, error));
}

QString DaemonBridge::nodeConfigPath() {
    return QDir(edgeHomeDir()).filePath(QStringLiteral("config.toml"));
}

// Separates two kinds of failure: a file that cannot be read throws, while content problems are
// returned as text. A BridgeError raised while parsing becomes the damage text; other exception
// types are not caught here.
QString DaemonBridge::nodeConfigDamage(const QString &path, std::optional<KvMap> *parsed) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BridgeError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // readAll does not report errors itself, so the device error is checked after it.
    if (file.error() != QFileDevice::NoError)
        throw BridgeError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    try {
        KvMap user =
            KvMap::parse(std::string_view(bytes.constData(), size_t(bytes.size())), path.toStdString());
        if (!user.contains("Network"))
            return QStringLiteral("the configuration has no section Network");
        if (parsed != nullptr)
            *parsed = std::move(user);
    } catch (const BridgeError &error) {
        return QString::fromUtf8(error.what());
    }
    // An empty result means the file is healthy. `parsed` is written only in that case.
    return {};
}

DaemonCfgs &DaemonBridge::cfgs() {
    if (!_cfgs)
        throw BridgeError(QStringLiteral("the node configuration has not been loaded"));
    return *_cfgs;
}

// The asset copy is rewritten on every load. Any failure along the way, including one during the
// repair, replaces the previous configuration with an empty DaemonCfgs. hasCfgs is still true
// afterwards.
QCoro::Task<> DaemonBridge::loadDaemonConfig() {
    try {
        const QString copy = halvoL2ConfigPath();
        copyAssetToFileSystem(copy);
        KvMap defaults = KvMap::parseFile(copy);
        const QString userPath = nodeConfigPath();
        if (QFileInfo::exists(userPath)) {
            std::optional<KvMap> user;
            const QString damage = nodeConfigDamage(userPath, &user);
            if (!damage.isEmpty()) {
                // Kept from the node's file: the default configuration, then what of the
                // damaged file can still be read (its token above all).
                _repairNodeConfig(userPath, damage, defaults);
                _configRepaired = true;
                emit configRepaired();
            } else {
                // User values overwrite the defaults key by key, in the sections listed by
                // sectionNames only.
                DaemonCfgs::mergeToml(defaults, *user);
            }
        }
        // Built after the merge, so the constructor resolves a relative Storage.Path in the merged
        // result.
        _cfgs = std::make_shared<DaemonCfgs>(std::move(defaults));
        qDebug().noquote().nospace() << "loadDaemonConfig:" << _cfgs->toString();
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "loadDaemonConfig=error=" << error.what();
        qCWarning(lcDaemonBridge).noquote() << "the node configuration could not be loaded:" << error.what();
        _cfgs = std::make_shared<DaemonCfgs>();
    }
    co_return;
}

// The steps run in order: salvage and merge into the defaults, move the damaged file aside, then
// write the merged text. If the rename fails, the damaged file stays where it was and the load
// falls back to the empty configuration.
void DaemonBridge::_repairNodeConfig(const QString &path, const QString &damage, KvMap &defaults) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BridgeError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    file.close();
    const KvMap kept = DaemonCfgs::salvage(std::string_view(bytes.constData(), size_t(bytes.size())));
    DaemonCfgs::mergeToml(defaults, kept);
    // An earlier ".damaged" copy is removed first because QFile::rename does not overwrite an
    // existing target.
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        throw BridgeError(QStringLiteral("cannot move the damaged %1 aside").arg(path));
    const std::string text = defaults.toToml();
    if (const QString error = OwnFiles::replace(path, QByteArrayView(text.data(), qsizetype(text.size())));
        !error.isEmpty())
        throw BridgeError(QStringLiteral("cannot write %1: %2").arg(path, error));
    qCWarning(lcDaemonBridge).noquote()
        << "the node configuration was damaged (" + damage + "); rebuilt, the damaged file kept as" << aside;
}

// Reading clears the flag, so each repair is reported once, whoever asks first.
bool DaemonBridge::takeConfigRepairNotice() {
    return std::exchange(_configRepaired, false);
}

// The configuration is reloaded before the activation check. The timer is parented to this bridge,
// and its existence doubles as the "activated" flag read by isActivated.
QCoro::Task<> DaemonBridge::init() {
    co_await loadDaemonConfig();
    if (_stateTimer != nullptr)
        throw BridgeError(QStringLiteral("daemon bridge already been activated"));
    _stateTimer = new QTimer(this);
    _stateTimer->setInterval(_statePollInterval);
    // A tick is skipped while an earlier check is still waiting on the engine, so slow replies
    // never pile up overlapping state calls.
    connect(_stateTimer, &QTimer::timeout, this, [this] {
        if (!_isChecking)
            detach(_checkEdgeExeState(), this, QStringLiteral("edge state check"));
    });
    _stateTimer->start();
    // One check runs at once, so the first state does not wait a full poll interval.
    detach(_checkEdgeExeState(), this, QStringLiteral("edge state check"));
    try {
        // id() decodes the token. An empty id (no token, or no node_id in it) sends the
        // configuration once in the background. A token that cannot be decoded throws here and is
        // only logged.
        if (cfgs().id().isEmpty())
            detach(_setConfig(), this, QStringLiteral("first configuration"));
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "loadDaemonConfig=error=" << error.what();
    }
}

// Every exception is caught, so a failed poll never reaches detach. The QPointer guards the reset
// of the flag in case the bridge was destroyed while the state call was suspended.
QCoro::Task<> DaemonBridge::_checkEdgeExeState() {
    _isChecking = true;
    QPointer<DaemonBridge> self(this);
    try {
        co_await daemonState();
    } catch (const std::exception &error) {
        qDebug().noquote().nospace() << "checkEdgeExeState=error=" << error.what();
    }
    if (self)
        self->_isChecking = false;
}

// The configuration is reloaded from the files only after the engine accepted the merge. A refusal
// and any exception are only logged.
QCoro::Task<> DaemonBridge::_setConfig() {
    try {
        const EngineReply result = co_await writeDaemonCfgs();
        if (result.ok())
            co_await loadDaemonConfig();
        else
            qCWarning(lcDaemonBridge) << "init daemon failed";
    } catch (const std::exception &error) {
        qCWarning(lcDaemonBridge).noquote() << error.what();
    }
}

// Returns the last reply even when every attempt failed, so the caller still sees the engine's
// final answer; a count of 0 returns an empty string. The delay also follows the last failed
// attempt. For example, three failed start attempts with the 1 s delay take about 3 s plus the
// call time.
QCoro::Task<QString> DaemonBridge::_retryJsonCall(QString request, int count, int settledCode) {
    QString reply;
    for (int n = 1; n <= count; ++n) {
        qDebug().noquote().nospace() << "🔁 Retry Attempt: " << n << "/" << count;
        reply = co_await _native.jsonCall(request);
        qDebug().noquote().nospace() << "📥 Result: " << reply;
        // A reply that is not even JSON counts as a failed attempt.
        const EngineReply decoded = EngineReply::decode(reply);
        // A settledCode of 0 adds no extra ending code. The readable test keeps an unparsed reply
        // from matching a settled code. For example, a stop answered with -977 returns after the
        // first attempt, without sleeping.
        if (decoded.ok() || (settledCode != 0 && decoded.readable && decoded.code == settledCode))
            co_return reply;
        co_await QCoro::sleepFor(_retryDelay);
    }
    qDebug().noquote().nospace() << "❌ All " << count << " attempts failed";
    co_return reply;
}

// Both the repository and the log folder are created so the engine can open them. cfgs() throws
// here before any request is sent if no configuration has been loaded.
QCoro::Task<DaemonRunResult> DaemonBridge::startDaemon() {
    QDir().mkpath(edgeHomeDir());
    QDir().mkpath(QFileInfo(edgeLogPath()).absolutePath());
    ojson params;
    params["repoPath"] = utf8(edgeHomeDir());
    params["logPath"] = utf8(edgeLogPath());
    params["locatorURL"] = utf8(cfgs().locatorURL());
    const QString reply = co_await _retryJsonCall(envelope("startDaemon", params), 3);
    qDebug().noquote().nospace() << "startDaemon=" << reply;
    bool verified = false;
    // Any non-empty reply is verified, even one that reported failure. Success therefore rests on
    // the state poll, not on the start reply.
    if (!reply.isEmpty())
        verified = co_await _verifyDaemonRunning();
    // The service startup command is updated only after the state confirmed the change.
    if (verified)
        co_await _native.setServiceStartupCmd();
    co_return DaemonRunResult{verified, EngineReply::decode(reply)};
}

// Up to three rounds, each preceded by the retry delay, so about 3 s at most with the product
// delay. A successful reply whose online flag is false just waits for the next round.
QCoro::Task<bool> DaemonBridge::_verifyDaemonRunning() {
    for (int round = 0; round < 3; ++round) {
        co_await QCoro::sleepFor(_retryDelay);
        try {
            const QJsonObject reply = decodeReply(co_await daemonState());
            if (!isSuccess(reply))
                continue;
            const QJsonObject data = dataOf(reply);
            const QString errMsg = data.value(QLatin1String("errMsg")).toString();
            // An errMsg in the state data ends the wait at once as a failure and is recorded on
            // the node state.
            if (!errMsg.isEmpty()) {
                _state->setLastError(errMsg);
                co_return false;
            }
            // toBool() defaults to false, so a missing "online" counts as not yet online.
            if (data.value(QLatin1String("online")).toBool())
                co_return true;
        } catch (const std::exception &error) {
            // A state reply that cannot be read counts as a round without success.
            qDebug().noquote().nospace() << "verifyDaemonRunning=error=" << error.what();
        }
    }
    co_return false;
}

QCoro::Task<DaemonRunResult> DaemonBridge::stopDaemon() {
    // "The daemon is stopped" is the stop's goal already reached, not a failure to retry: asking
    // again four more times, a second apart, would hold the exit past its bound for nothing.
    const QString reply =
        co_await _retryJsonCall(envelope("stopDaemon", std::string()), 5, daemonIsStoppedCode);
    qDebug().noquote().nospace() << "stopDaemon=" << reply;
    bool verified = false;
    // As with the start, a -977 or failing reply is still verified through the state, and the
    // result rests on that check.
    if (!reply.isEmpty())
        verified = co_await _verifyDaemonStopped();
    if (verified)
        co_await _native.setServiceStartupCmd();
    co_return DaemonRunResult{verified, EngineReply::decode(reply)};
}

// Five rounds of the retry delay, about 5 s with the product delay.
QCoro::Task<bool> DaemonBridge::_verifyDaemonStopped() {
    for (int round = 0; round < 5; ++round) {
        co_await QCoro::sleepFor(_retryDelay);
        try {
            const QJsonObject reply = decodeReply(co_await daemonState());
            // "online" defaults to true here, so a reply without the field is never taken as
            // stopped.
            if (isSuccess(reply) && !dataOf(reply).value(QLatin1String("online")).toBool(true))
                co_return true;
        } catch (const std::exception &error) {
            qDebug().noquote().nospace() << "verifyDaemonStopped=error=" << error.what();
        }
    }
    co_return false;
}

// The reply text is returned even when its code is non-zero. A reply that is not a JSON object, or
// a successful one without both booleans, throws instead of being returned.
QCoro::Task<QString> DaemonBridge::daemonState() {
    const QString reply = co_await _native.jsonCall(envelope("state", std::string()));
    const QJsonObject decoded = decodeReply(reply);
    if (isSuccess(decoded)) {
        const QJsonObject data = dataOf(decoded);
        updateEdgeExeState(flag(data, "running"), flag(data, "online"));
    }
    qDebug().noquote().nospace() << "daemonState:" << reply;
    co_return reply;
}

void DaemonBridge::updateEdgeExeState(bool isRunning, bool isOnline) {
    _state->apply(isRunning, isOnline);
}

// Unlike the direct calls, an unreadable reply throws here. A readable reply with a failing code
// is returned for the caller to inspect.
QCoro::Task<EngineReply> DaemonBridge::_decodedCall(QString request) {
    const QString text = co_await _native.jsonCall(request);
    EngineReply reply = EngineReply::decode(text);
    if (!reply.readable)
        throw BridgeError(QStringLiteral("the engine's reply is not a JSON object: ") + text.left(200));
    co_return reply;
}

QCoro::Task<EngineReply> DaemonBridge::restart() {
    co_return co_await _decodedCall(envelope("restart", std::string("{}")));
}

QCoro::Task<EngineReply> DaemonBridge::writeDaemonCfgs() {
    QDir().mkpath(edgeHomeDir());
    ojson params;
    params["repoPath"] = utf8(edgeHomeDir());
    // The whole configuration goes as TOML text, token included. The engine merges it into the
    // repository at repoPath.
    params["config"] = cfgs().kvMap.toToml();
    co_return co_await _decodedCall(envelope("mergeConfig", params));
}

QCoro::Task<SignResult> DaemonBridge::sign(QString hash) {
    ojson params;
    params["repoPath"] = utf8(edgeHomeDir());
    params["hash"] = utf8(hash);
    // Decoded without the readable check, so SignResult::from also receives unreadable replies.
    co_return SignResult::from(EngineReply::decode(co_await _native.jsonCall(envelope("sign", params))));
}

QCoro::Task<LocatorsResult> DaemonBridge::checkLocators(QString endpoint) {
    ojson params;
    params["endpoint"] = utf8(endpoint);
    co_return LocatorsResult::from(co_await _decodedCall(envelope("checkLocators", params)));
}

QString DaemonBridge::installerPath(const QString &version) {
    // The anchored digits-and-dots pattern and the 64-character bound keep separators and ".." out
    // of the path. "1.2.10" passes; "1..2" and "../x" return empty.
    static const QRegularExpression safe(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    if (version.size() > 64 || !safe.match(version).hasMatch())
        return {};
#ifdef Q_OS_WIN
    const QString suffix = QStringLiteral("_halvo.exe");
#else
    const QString suffix = QStringLiteral("_halvo.deb");
#endif
    // For example, "1.2.10" on Linux gives "<documents>/downloadFile/1.2.10_halvo.deb".
    return downloadDir() + QLatin1Char('/') + version + suffix;
}

QCoro::Task<EngineReply> DaemonBridge::downloadFile(QString cid, QString filePath) {
    ojson params;
    params["cid"] = utf8(cid);
    params["download_path"] = utf8(filePath);
    params["locator_url"] = utf8(cfgs().locatorURL());
    co_return co_await _decodedCall(envelope("downloadFile", params));
}

QCoro::Task<DownloadProgress> DaemonBridge::downloadProgress(QString filePath) {
    ojson params;
    params["file_path"] = utf8(filePath);
    const EngineReply reply =
        EngineReply::decode(co_await _native.jsonCall(envelope("downloadProgress", params)));
    // An unreadable reply is only logged, and DownloadProgress::from still builds a result from
    // it.
    if (!reply.readable)
        qDebug().noquote() << "downloadProgress: the engine's reply is not a JSON object:"
                           << reply.text.left(200);
    co_return DownloadProgress::from(reply);
}

QCoro::Task<bool> DaemonBridge::downloadCancel(QString filePath) {
    ojson params;
    params["file_path"] = utf8(filePath);
    co_return EngineReply::decode(co_await _native.jsonCall(envelope("downloadCancel", params))).ok();
}

QCoro::Task<FreeUpState> DaemonBridge::stateFreeUpDisk() {
    co_return FreeUpState::from(co_await _decodedCall(envelope("stateFreeUpDisk", std::string("{}"))));
}

QCoro::Task<FreeUpState> DaemonBridge::stateFreeUpDiskResp() {
    co_return FreeUpState::from(co_await _decodedCall(envelope("stateFreeUpDisk", std::string("{}"))));
}

// The size goes as a JSON number inside the parameters text.
QCoro::Task<FreeUpState> DaemonBridge::reqFreeUpDisk(qint64 size) {
    ojson params;
    params["size"] = size;
    co_return FreeUpState::from(co_await _decodedCall(envelope("reqFreeUpDisk", params)));
}
