#include "bridge/DaemonCfgs.h"

#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"

#include <QDir>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

namespace {

const TomlSection &sectionOf(const KvMap &map, const char *section) {
    const TomlSection *s = map.section(section);
    if (s == nullptr)
        throw BridgeError(QStringLiteral("the configuration has no section %1").arg(QLatin1String(section)));
    return *s;
}

TomlSection &sectionOf(KvMap &map, const char *section) {
    TomlSection *s = map.section(section);
    if (s == nullptr)
        throw BridgeError(QStringLiteral("the configuration has no section %1").arg(QLatin1String(section)));
    return *s;
}

const toml::node &valueOf(const KvMap &map, const char *section, const char *key) {
    const toml::node *node = sectionOf(map, section).find(key);
    if (node == nullptr)
        throw BridgeError(QStringLiteral("the configuration has no key %1.%2")
                              .arg(QLatin1String(section), QLatin1String(key)));
    return *node;
}

} // namespace

const std::vector<std::string> &DaemonCfgs::sectionNames() {
    static const std::vector<std::string> names = {"Network", "Bandwidth", "Netflow", "Storage",
                                                   "Memory",  "CPU",       "Basic"};
    return names;
}

DaemonCfgs::DaemonCfgs(KvMap map, const QString &appStorageDir) : kvMap(std::move(map)) {
    TomlSection *storage = kvMap.section("Storage");
    const toml::node *path = storage != nullptr ? storage->find("Path") : nullptr;
    if (path == nullptr || !path->is_string())
        return;
    const QString value = QString::fromStdString(**path->as_string());
    // Only the exact prefix "./" is relative; ".\" and everything else is kept as written.
    if (!value.startsWith(QLatin1String("./")))
        return;
    const QString base = appStorageDir.isEmpty() ? BridgeMgr::appStorageDocPath() : appStorageDir;
    const QString resolved = base + QDir::separator() + value.mid(2);
    storage->set("Path", toml::value<std::string>(resolved.toStdString()));
}

KvMap &DaemonCfgs::mergeToml(KvMap &defaults, const KvMap &user) {
    for (const std::string &name : sectionNames()) {
        const TomlSection *userSection = user.section(name);
        if (userSection == nullptr)
            continue;
        TomlSection *target = defaults.section(name);
        if (target == nullptr)
            throw BridgeError(QStringLiteral("the default configuration has no section %1")
                                  .arg(QString::fromStdString(name)));
        for (const auto &[key, value] : userSection->entries())
            target->set(key, value);
    }
    return defaults;
}

QJsonObject DaemonCfgs::decodeToken(const QString &token) {
    const bool ascii = std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 0x80; });
    const auto decoded =
        QByteArray::fromBase64Encoding(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ascii || !decoded)
        throw BridgeError(QStringLiteral("the node token is not Base64 text"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*decoded);
    if (utf8.hasError())
        throw BridgeError(QStringLiteral("the node token is not UTF-8 text"));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw BridgeError(QStringLiteral("the node token is not a JSON object"));
    return doc.object();
}

QString DaemonCfgs::text(const char *section, const char *key) const {
    const toml::node &node = valueOf(kvMap, section, key);
    if (!node.is_string())
        throw BridgeError(
            QStringLiteral("%1.%2 is not a text").arg(QLatin1String(section), QLatin1String(key)));
    return QString::fromStdString(**node.as_string());
}

qint64 DaemonCfgs::integer(const char *section, const char *key) const {
    const toml::node &node = valueOf(kvMap, section, key);
    if (!node.is_integer())
        throw BridgeError(
            QStringLiteral("%1.%2 is not an integer").arg(QLatin1String(section), QLatin1String(key)));
    return **node.as_integer();
}

void DaemonCfgs::setText(const char *section, const char *key, const QString &value) {
    sectionOf(kvMap, section).set(key, toml::value<std::string>(value.toStdString()));
}

void DaemonCfgs::setInteger(const char *section, const char *key, qint64 value) {
    sectionOf(kvMap, section).set(key, toml::value<int64_t>(value));
}

QString DaemonCfgs::token() const {
    return text("Basic", "Token");
}
QString DaemonCfgs::webServerURL() const {
    return text("Network", "WebServerURL");
}
QString DaemonCfgs::locatorURL() const {
    return text("Network", "LocatorURL");
}
QString DaemonCfgs::nodeInfoURL() const {
    return text("Network", "NodeInfoURL");
}
QString DaemonCfgs::storagePath() const {
    return text("Storage", "Path");
}
qint64 DaemonCfgs::storageGb() const {
    return integer("Storage", "StorageGB");
}
qint64 DaemonCfgs::bandwidthUp() const {
    return integer("Bandwidth", "BandwidthUp");
}
qint64 DaemonCfgs::bandwidthDown() const {
    return integer("Bandwidth", "BandwidthDown");
}
qint64 DaemonCfgs::netflowUp() const {
    return integer("Netflow", "NetflowUp");
}
qint64 DaemonCfgs::netflowDown() const {
    return integer("Netflow", "NetflowDown");
}

void DaemonCfgs::setLocatorURL(const QString &value) {
    setText("Network", "LocatorURL", value);
}
void DaemonCfgs::setStoragePath(const QString &value) {
    setText("Storage", "Path", value);
}
void DaemonCfgs::setStorageGb(qint64 value) {
    setInteger("Storage", "StorageGB", value);
}
void DaemonCfgs::setBandwidthUp(qint64 value) {
    setInteger("Bandwidth", "BandwidthUp", value);
}
void DaemonCfgs::setBandwidthDown(qint64 value) {
    setInteger("Bandwidth", "BandwidthDown", value);
}
void DaemonCfgs::setNetflowUp(qint64 value) {
    setInteger("Netflow", "NetflowUp", value);
}
void DaemonCfgs::setNetflowDown(qint64 value) {
    setInteger("Netflow", "NetflowDown", value);
}

QString DaemonCfgs::fromToken(const char *field, QString &cache) {
    if (!cache.isEmpty())
        return cache;
    const QString value = token();
    if (value.isEmpty())
        return cache;
    const QJsonObject object = decodeToken(value);
    const auto it = object.constFind(QLatin1String(field));
    if (it == object.constEnd())
        return cache;
    if (!it->isString())
        throw BridgeError(QStringLiteral("the node token's %1 is not a text").arg(QLatin1String(field)));
    cache = it->toString();
    return cache;
}

QString DaemonCfgs::id() {
    return fromToken("node_id", _id);
}
QString DaemonCfgs::areaID() {
    return fromToken("area_id", _areaID);
}

QString DaemonCfgs::toString() const {
    KvMap shown = kvMap;
    if (TomlSection *basic = shown.section("Basic")) {
        const toml::node *token = basic->find("Token");
        if (token != nullptr && !(token->is_string() && token->as_string()->get().empty()))
            basic->set("Token", toml::value<std::string>("***"));
    }
    return QStringLiteral("DaemonCfgs{kvMap: ") + shown.toString() + QStringLiteral(", _version: ") +
           _version + QStringLiteral(", _id: ") + _id + QStringLiteral(", _areaID: ") + _areaID +
           QStringLiteral(", _saveLog: ") + (_saveLog ? QStringLiteral("true") : QStringLiteral("false")) +
           QLatin1Char('}');
}
