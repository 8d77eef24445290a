/*
 * Builds the table of client addresses from built-in defaults overridden by section [Client] of a
 * TOML file, and keeps one process-wide copy. Two tables pair each TOML key with a pointer to the
 * field it sets, so fromToml walks them instead of naming every field. Every value is checked as
 * an http(s) address before anything is replaced. current() loads the copy lazily on first use;
 * setCurrent() and reload() replace it.
 */
#include "http/ClientAddresses.h"

#include "core/AssetPaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QUrl>

#include <toml++/toml.h>

#include <algorithm>
#include <optional>

namespace {

// A pointer to a QString field, applied as base.*member, so one loop can set any text field by its
// key.
struct TextKey {
    const char *name;
    QString ClientAddresses::*member;
};

// The same for the two list fields.
struct ListKey {
    const char *name;
    QStringList ClientAddresses::*member;
};

// A field without an entry here is never read from the file, and its key is warned about as
// unknown.
const TextKey kTextKeys[] = {
    {"OfficialSiteURL", &ClientAddresses::officialSiteURL},
    {"DownloadPageURL", &ClientAddresses::downloadPageURL},
    {"DiscordURL", &ClientAddresses::discordURL},
    {"TelegramURL", &ClientAddresses::telegramURL},
    {"TwitterURL", &ClientAddresses::twitterURL},
    {"FaultGuideURLEn", &ClientAddresses::faultGuideURLEn},
    {"FaultGuideURLCn", &ClientAddresses::faultGuideURLCn},
    {"HelpDocURLEn", &ClientAddresses::helpDocURLEn},
    {"HelpDocURLCn", &ClientAddresses::helpDocURLCn},
    {"IdentityCodeDocURLEn", &ClientAddresses::identityCodeDocURLEn},
    {"IdentityCodeDocURLCn", &ClientAddresses::identityCodeDocURLCn},
    {"AwardDocURLEn", &ClientAddresses::awardDocURLEn},
    {"AwardDocURLCn", &ClientAddresses::awardDocURLCn},
    {"TestnetGuideURLEn", &ClientAddresses::testnetGuideURLEn},
    {"TestnetGuideURLCn", &ClientAddresses::testnetGuideURLCn},
    {"WaitlistURL", &ClientAddresses::waitlistURL},
    {"LocationURL", &ClientAddresses::locationURL},
    {"TestnetActivityURL", &ClientAddresses::testnetActivityURL},
};

const ListKey kListKeys[] = {
    {"IPEchoURLs", &ClientAddresses::ipEchoURLs},
    {"IPEchoRandomURLs", &ClientAddresses::ipEchoRandomURLs},
};

bool isWebAddress(const QString &text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Only a TOML string is accepted; a number, array or table gives nullopt. Surrounding spaces are
// trimmed before the check, so the value is stored without them.
std::optional<QString> webAddress(const toml::node &node) {
    const auto text = node.value<std::string>();
    if (!text)
        return std::nullopt;
    const QString value = QString::fromStdString(*text).trimmed();
    if (!isWebAddress(value))
        return std::nullopt;
    return value;
}

// A function-local static, built empty on the first call; empty means the table is not loaded yet.
std::optional<ClientAddresses> &loaded() {
    static std::optional<ClientAddresses> table;
    return table;
}

} // namespace

// The built-in values, which serve as the base that the TOML overrides apply to.
ClientAddresses ClientAddresses::defaults() {
    ClientAddresses a;
    a.officialSiteURL = QStringLiteral("https://halvo.network/");
    a.downloadPageURL = QStringLiteral("https://halvo.network/download");
    a.discordURL = QStringLiteral("https://discord.gg/halvonetwork");
    a.telegramURL = QStringLiteral("https://t.me/halvonetwork");
    a.twitterURL = QStringLiteral("https://x.com/halvonetwork");
    a.faultGuideURLEn = QStringLiteral("https://docs.halvo.network/en/node/fault-guide");
    a.faultGuideURLCn = QStringLiteral("https://docs.halvo.network/cn/node/fault-guide");
    a.helpDocURLEn = QStringLiteral("https://docs.halvo.network/en/node/troubleshooting");
    a.helpDocURLCn = QStringLiteral("https://docs.halvo.network/cn/node/troubleshooting");
    a.identityCodeDocURLEn = QStringLiteral("https://docs.halvo.network/en/node/identity-code");
    a.identityCodeDocURLCn = QStringLiteral("https://docs.halvo.network/cn/node/identity-code");
    a.awardDocURLEn = QStringLiteral("https://docs.halvo.network/en/rewards/online-loyalty");
    a.awardDocURLCn = QStringLiteral("https://docs.halvo.network/cn/rewards/online-loyalty");
    a.testnetGuideURLEn = QStringLiteral("https://docs.halvo.network/en/testnet4/guide");
    a.testnetGuideURLCn = QStringLiteral("https://docs.halvo.network/cn/testnet4/guide");
    a.waitlistURL = QStringLiteral("https://halvo.network/testnet4/waitlist");
    a.locationURL = QStringLiteral("https://location.halvo.network");
    a.testnetActivityURL = QStringLiteral("https://activity.halvo.network");
    a.ipEchoURLs = {
        QStringLiteral("https://api.ipify.org?format=json"), QStringLiteral("https://ipinfo.io/json"),
        QStringLiteral("https://api.ip.sb/jsonip"),          QStringLiteral("https://ifconfig.me/ip"),
        QStringLiteral("https://ipv4.icanhazip.com"),        QStringLiteral("https://checkip.amazonaws.com"),
        QStringLiteral("https://api.seeip.org/jsonip"),
    };
    a.ipEchoRandomURLs = {
        QStringLiteral("https://api.ipify.org?format=json"),
        QStringLiteral("https://api64.ipify.org?format=json"),
        QStringLiteral("https://ipinfo.io/json"),
        QStringLiteral("https://api.ip.sb/jsonip"),
        QStringLiteral("https://api.myip.com"),
        QStringLiteral("https://ifconfig.co/json"),
        QStringLiteral("https://ipapi.co/json"),
        QStringLiteral("https://ipwho.is"),
        QStringLiteral("https://jsonip.com"),
    };
    return a;
}

ClientAddresses ClientAddresses::fromToml(const QString &path, ClientAddresses base) {
    // A missing file is not an error: base comes back unchanged, and no warning is logged.
    if (!QFileInfo::exists(path))
        return base;
    toml::table doc;
    try {
        // toml++ reports syntax errors by throwing parse_error. The whole file is then ignored
        // rather than applied in part.
        doc = toml::parse_file(path.toStdString());
    } catch (const toml::parse_error &e) {
        qWarning().noquote() << "client.toml is not valid TOML, built-in addresses kept:"
                             << QString::fromUtf8(e.description().data(), qsizetype(e.description().size()));
        return base;
    }
    // A missing [Client], or a Client key that is not a table, leaves base unchanged without a
    // warning.
    const toml::table *section = doc["Client"].as_table();
    if (!section)
        return base;

    // This loop only warns; unknown keys never stop the known ones below from being applied.
    // FaultGuideURL counts as known although it is in neither table.
    for (const auto &[name, node] : *section) {
        const std::string_view key = name.str();
        const bool known = key == "FaultGuideURL" ||
                           std::any_of(std::begin(kTextKeys), std::end(kTextKeys),
                                       [key](const TextKey &k) { return key == k.name; }) ||
                           std::any_of(std::begin(kListKeys), std::end(kListKeys),
                                       [key](const ListKey &k) { return key == k.name; });
        if (!known)
            qWarning().noquote() << "client.toml: [Client] has an unknown key"
                                 << QString::fromUtf8(key.data(), qsizetype(key.size())) << "; ignored";
    }
    // Each field is replaced only by a valid address; an invalid value keeps the base value and
    // logs a warning.
    for (const TextKey &key : kTextKeys) {
        const toml::node *node = section->get(key.name);
        if (!node)
            continue;
        if (const auto value = webAddress(*node))
            base.*key.member = *value;
        else
            qWarning().noquote() << "client.toml: [Client]" << key.name
                                 << "is not an http(s) address; ignored";
    }
    // "FaultGuideURL" alone sets both languages; the per-language keys win over it.
    if (const toml::node *node = section->get("FaultGuideURL")) {
        // An invalid FaultGuideURL sets nothing. A per-language key that is present still blocks
        // it even when its own value was invalid: with FaultGuideURLEn = 5 and a valid
        // FaultGuideURL, the English page keeps its base value.
        if (const auto value = webAddress(*node)) {
            if (!section->contains("FaultGuideURLEn"))
                base.faultGuideURLEn = *value;
            if (!section->contains("FaultGuideURLCn"))
                base.faultGuideURLCn = *value;
        }
    }
    // A list replaces its field whole or not at all.
    for (const ListKey &key : kListKeys) {
        const toml::node *node = section->get(key.name);
        if (!node)
            continue;
        const toml::array *array = node->as_array();
        QStringList list;
        // An empty array, a value that is not an array, or any single invalid item rejects the
        // whole list: [valid, 5] logs a warning and keeps the base list.
        bool ok = array && !array->empty();
        if (array) {
            for (const toml::node &item : *array) {
                const auto value = webAddress(item);
                if (!value) {
                    ok = false;
                    break;
                }
                list.append(*value);
            }
        }
        if (ok)
            base.*key.member = list;
        else
            qWarning().noquote() << "client.toml: [Client]" << key.name
                                 << "is not a list of http(s) addresses; ignored";
    }
    return base;
}

// The file is read only once; later calls return the cached table until setCurrent or reload
// replaces it.
const ClientAddresses &ClientAddresses::current() {
    auto &table = loaded();
    if (!table)
        table = fromToml(AssetPaths::asset(QStringLiteral("client.toml")), defaults());
    return *table;
}

// Replaces the table without reading any file; the next current() returns it.
void ClientAddresses::setCurrent(const ClientAddresses &addresses) {
    loaded() = addresses;
}

void ClientAddresses::reload() {
    // Starts again from the defaults, so values installed by setCurrent are dropped.
    loaded() = fromToml(AssetPaths::asset(QStringLiteral("client.toml")), defaults());
}
