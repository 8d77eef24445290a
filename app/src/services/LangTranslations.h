#pragma once

#include <QHash>
#include <QTranslator>

// The translation table: every text on screen is a key, shown in the current language.
// Tables are read from assets/i18n/<locale>.json; a key missing from the current language
// falls back to English, and a key missing from both shows as itself.
class LangTranslations : public QTranslator {
    Q_OBJECT
public:
    explicit LangTranslations(QObject *parent = nullptr);

    void setLocale(const QString &locale);
    QString locale() const { return _locale; }
    QString text(const QString &key) const;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }

private:
    static QHash<QString, QString> loadTable(const QString &locale);

    QString _locale;
    QHash<QString, QString> _current;
    QHash<QString, QString> _english;
};
