#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QTranslator>

// The translation table: every text on screen is a key, looked up in the current language.
// `keys` maps a table name ("en_US", "zh_CN": language code, "_", country code) to the texts
// of that language. The application's two tables are read from assets/i18n/<name>.json.
//
// A key is looked up, for the current language and country:
//   1. in the table of the language and country ("zh_CN");
//   2. in a table of the same language under another country ("zh_TW", or plain "zh");
//   3. in the fallback English tables, "en_US" and then "en";
//   4. otherwise the key itself is the text, so a text that is not a key shows unchanged.
// Keys are case-sensitive.
class LangTranslations : public QTranslator {
    Q_OBJECT
public:
    using Table = QHash<QString, QString>;
    using Tables = QMap<QString, Table>;

    // Reads the application's tables from the assets folder.
    explicit LangTranslations(QObject *parent = nullptr);
    // Uses the given tables (tests, or tables built elsewhere).
    explicit LangTranslations(Tables tables, QObject *parent = nullptr);

    // The app-wide table, created and installed in the application on first use.
    static LangTranslations *instance();

    // The names of the tables the application ships.
    static QStringList tableNames();
    // Reads one table file; a missing or unreadable file gives an empty table.
    static Table loadTable(const QString &path);

    const Tables &keys() const { return _tables; }

    void setLocale(const QString &languageCode, const QString &countryCode);
    QString languageCode() const { return _languageCode; }
    QString countryCode() const { return _countryCode; }

    // The text of `key` in the current language (the lookup chain above).
    QString text(const QString &key) const;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    void rebuildChain();

    Tables _tables;
    QString _languageCode = QStringLiteral("en");
    QString _countryCode = QStringLiteral("US");
    // The tables in the order the lookup tries them, for the current language.
    QList<Table> _chain;
};
