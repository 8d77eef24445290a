/*
 * Loads the translation tables into a map by name and, each time the locale changes, rebuilds an
 * ordered chain of tables to search. text walks that chain and returns the first match, or the key
 * itself when none matches. translate is the QTranslator entry point that sends Qt's tr lookups
 * into the same chain. instance() creates the shared translator once and installs it in the
 * application.
 */
#include "services/LangTranslations.h"

#include "core/ServiceRegistry.h"

#include "core/AssetPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString fallbackLanguage = QStringLiteral("en");
const QString fallbackTable = QStringLiteral("en_US");

// The language part of a table name: "zh" for "zh_CN" and for "zh".
QString languageOf(const QString &tableName) {
    // section returns the whole name when it has no "_".
    return tableName.section(QLatin1Char('_'), 0, 0);
}
} // namespace

LangTranslations::LangTranslations(QObject *parent) : QTranslator(parent) {
    for (const QString &name : tableNames())
        _tables.insert(name, loadTable(AssetPaths::asset(QStringLiteral("i18n/%1.json").arg(name))));
    rebuildChain();
}

LangTranslations::LangTranslations(Tables tables, QObject *parent)
    : QTranslator(parent), _tables(std::move(tables)) {
    rebuildChain();
}

LangTranslations *LangTranslations::instance() {
    if (LangTranslations *found = ServiceRegistry::find<LangTranslations>())
        return found;
    LangTranslations *made = ServiceRegistry::put(std::make_unique<LangTranslations>());
    // Installed only when first made, so repeated calls never install it twice.
    QCoreApplication::installTranslator(made);
    return made;
}

QStringList LangTranslations::tableNames() {
    return {QStringLiteral("en_US"), QStringLiteral("zh_CN")};
}

LangTranslations::Table LangTranslations::loadTable(const QString &path) {
    Table table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

void LangTranslations::setLocale(const QString &languageCode, const QString &countryCode) {
    _languageCode = languageCode;
    _countryCode = countryCode;
    rebuildChain();
}

void LangTranslations::rebuildChain() {
    _chain.clear();
    // Example: language "zh" and country "CN" give "zh_CN"; an empty country gives "zh_", which
    // matches no shipped table, so the same-language loop then finds zh_CN.
    const QString exact = _languageCode + QLatin1Char('_') + _countryCode;
    QStringList used;
    auto add = [this, &used](const QString &name) {
        const auto it = _tables.constFind(name);
        // The used list keeps a table from entering the chain twice, as when the exact name is
        // already "en_US" and the fallback adds it again.
        if (it != _tables.constEnd() && !used.contains(name)) {
            used.append(name);
            _chain.append(*it);
        }
    };
    add(exact);
    // The same language under any other country, in name order so the result is stable.
    for (auto it = _tables.constBegin(); it != _tables.constEnd(); ++it) {
        if (it.key() != exact && languageOf(it.key()) == _languageCode)
            add(it.key());
    }
    // With language "zh" and country "CN" the chain becomes zh_CN then en_US; "en" joins only when
    // the map holds such a table, and the asset-reading constructor never loads one.
    add(fallbackTable);
    add(fallbackLanguage);
}

QString LangTranslations::text(const QString &key) const {
    for (const Table &table : _chain) {
        if (const auto it = table.constFind(key); it != table.constEnd())
            return *it;
    }
    return key;
}

QString LangTranslations::translate(const char *, const char *sourceText, const char *, int) const {
    // A null source gives an empty string rather than a key.
    if (sourceText == nullptr)
        return {};
    return text(QString::fromUtf8(sourceText));
}
