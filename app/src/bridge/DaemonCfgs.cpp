/*
 * Wraps the node configuration's TOML map with typed getters and setters, the merge of a user file
 * over the defaults, the decoding of the node token and a salvage pass for damaged files. Getters
 * go through valueOf, which throws BridgeError for a missing section or key, and then check the
 * TOML type. Setters require the section to exist but create or overwrite the key. The node id and
 * area id are read lazily from the Base64 JSON token and cached in the object. Construction
 * rewrites a Storage.Path starting with "./" into a path under the app storage directory.
 */
#include "bridge/DaemonCfgs.h"

#include "bridge/BridgeError.h"
#include "bridge/BridgeMgr.h"

#include <QDir>
#include <QJsonDocument>
#include <QStringDecoder>

#include <QRegularExpression>

#include <algorithm>

namespace {

// The const and mutable overloads follow the same rule: a missing section throws rather than being
// created.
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

// The fixed set of sections mergeToml copies. Sections not listed are ignored when merging.
const std::vector<std::string> &DaemonCfgs::sectionNames() {
    static const std::vector<std::string> names = {"Network", "Bandwidth", "Netflow", "Storage",
                                                   "Memory",  "CPU",       "Basic"};
    return names;
}

// For example, Path "./data" with base B becomes B + separator + "data", using the native
// separator. A missing Storage section, or a Path that is not text, leaves the map unchanged.
DaemonCfgs::DaemonCfgs(KvMap map, const QString &appStorageDir) : kvMap(std::move(map)) {
    TomlSection *storage = kvMap.section("Storage");
    const toml::node *path = storage != nullptr ? storage->find("Path") : nullptr;
    if (path == nullptr || !path->is_string())
        return;
    const QString value = QString::fromStdString(**path->as_string());
    // Only the exact prefix "./" is relative; ".\" and everything else is kept as written.
    if (!value.startsWith(QLatin1String("./")))
        return;
    // An empty argument falls back to the process-wide storage directory from BridgeMgr.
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
        // Each user entry replaces or adds its key. Keys found only in the defaults stay.
        for (const auto &[key, value] : userSection->entries())
            target->set(key, value);
    }
    return defaults;
}

QJsonObject DaemonCfgs::decodeToken(const QString &token) {
    // Every character must be ASCII. AbortOnBase64DecodingErrors makes a character outside the
    // alphabet fail the decode instead of being skipped.
    const bool ascii = std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() < 0x80; });
    const auto decoded =
        QByteArray::fromBase64Encoding(token.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!ascii || !decoded)
        throw BridgeError(QStringLiteral("the node token is not Base64 text"));
    // Stateless strict decoding: invalid UTF-8 sets hasError instead of passing as replacement
    // characters.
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

// The section must exist; the key is created or overwritten with a text value.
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

// An empty cache means "not found yet". An empty token or a missing field returns empty without
// caching, and the lookup runs again on the next call. Once a value is cached, it is returned even
// if the token changes later. A missing Basic.Token, or one that is not Base64 JSON, throws.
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

// Works on a copy, so the real token is untouched. A non-empty token, or one of another type, is
// shown as "***". An empty text token stays empty, so its absence remains visible.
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

// Reads a damaged file line by line and keeps what parses. Each key line under a plain section
// header becomes an entry in that section. A Token line whose value decodes as a token is
// remembered wherever it appears, and the last valid one wins.
KvMap DaemonCfgs::salvage(std::string_view text) {
    KvMap out;
    std::string section;
    std::string token;
    static const QRegularExpression tokenLine(
        QStringLiteral(R"re(^\s*Token\s*=\s*"([A-Za-z0-9+/=_-]+)"\s*(#.*)?$)re"));
    size_t start = 0;
    // The `<=` together with `end + 1` lets the last line be read even without a trailing newline.
    // A file ending in a newline yields one extra empty line, which adds no keys.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '[') {
            // A header: a section of its own when it reads as one plain table; the keys under a
            // header that cannot be read (or names a sub-table) are not placed anywhere.
            section.clear();
            try {
                // "[Network]" parses to one empty table and becomes the section. "[a.b]" (a
                // non-empty table) and "[[x]]" (an array) do not.
                const toml::table header = toml::parse(line);
                if (header.size() == 1 && header.cbegin()->second.is_table() &&
                    header.cbegin()->second.as_table()->empty())
                    section = std::string(header.cbegin()->first.str());
            } catch (const toml::parse_error &) {
            }
            continue;
        }
        // Checked on every line, even outside a section, so the token survives when its header is
        // broken.
        if (const auto match = tokenLine.match(QString::fromStdString(line)); match.hasMatch()) {
            try {
                decodeToken(match.captured(1));
                token = match.captured(1).toStdString();
            } catch (const std::exception &) {
            }
        }
        if (section.empty())
            continue;
        // A key line parsed on its own gives a table with that key. A line that fails to parse is
        // dropped without stopping the pass.
        try {
            const toml::table entry = toml::parse(line);
            TomlSection &target = out.addSection(section);
            for (auto &&[key, value] : entry)
                target.set(std::string(key.str()), value);
        } catch (const toml::parse_error &) {
        }
    }
    // A non-empty text Token already placed under Basic is kept. Otherwise the remembered token is
    // set, and Basic is created if needed.
    if (!token.empty()) {
        TomlSection &basic = out.addSection("Basic");
        if (const toml::node *kept = basic.find("Token");
            kept == nullptr || !kept->is_string() || (**kept->as_string()).empty())
            basic.set("Token", toml::value<std::string>(token));
    }
    return out;
}
