#include "LangTranslations.h"

#include "AssetPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

LangTranslations::LangTranslations(QObject *parent) : QTranslator(parent) {
    _english = loadTable(QStringLiteral("en_US"));
    setLocale(QStringLiteral("en_US"));
}

QHash<QString, QString> LangTranslations::loadTable(const QString &locale) {
    QHash<QString, QString> table;
    QFile file(AssetPaths::asset(QStringLiteral("i18n/%1.json").arg(locale)));
    if (!file.open(QIODevice::ReadOnly))
        return table;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), it.value().toString());
    return table;
}

void LangTranslations::setLocale(const QString &locale) {
    _locale = locale;
    _current = locale == QLatin1String("en_US") ? _english : loadTable(locale);
}

QString LangTranslations::text(const QString &key) const {
    if (const auto it = _current.constFind(key); it != _current.constEnd())
        return *it;
    if (const auto it = _english.constFind(key); it != _english.constEnd())
        return *it;
    return key;
}

QString LangTranslations::translate(const char *, const char *sourceText, const char *, int) const {
    return text(QString::fromUtf8(sourceText));
}
