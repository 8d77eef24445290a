#pragma once

#include "services/LocaleStore.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class LangTranslations;
class QQmlEngine;

// Which language is current, how it is kept across runs and how it is changed. Two locales
// are used: English (United States), ("en", "US"), and Chinese (China), ("zh", "CN"). The
// locale starts as English and is replaced by the stored one while the controller is built.
class LocaleController : public QObject {
    Q_OBJECT
    // 0 for English (United States), 1 for any other locale (callers read 1 as Chinese).
    Q_PROPERTY(int locale READ locale NOTIFY localeChanged)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY localeChanged)
    Q_PROPERTY(QString countryCode READ countryCode NOTIFY localeChanged)
public:
    static inline const QString langCodeKey = QStringLiteral("langCode");
    static inline const QString countryCodeKey = QStringLiteral("countryCode");

    // Loads the stored locale at once. Without `translations` the app-wide table is used.
    explicit LocaleController(std::shared_ptr<LocaleStore> store, LangTranslations *translations = nullptr,
                              QObject *parent = nullptr);

    // Creates the app-wide controller over `store`. There is one for the run: a second call
    // throws std::logic_error.
    static LocaleController *install(std::shared_ptr<LocaleStore> store);
    // The app-wide controller; created over an in-memory store when none was installed.
    static LocaleController *instance();
    static bool isInstalled();

    int locale() const;
    QString languageCode() const { return _languageCode; }
    QString countryCode() const { return _countryCode; }
    // Whether the locale loaded at start-up was other than English (United States); the
    // app-wide state keeps this flag for the run.
    bool startedInOtherLanguage() const { return _startedInOtherLanguage; }

    // Makes the locale current, stores it and retranslates every visible text.
    QCoro::Task<> changeLocale(QString languageCode, QString countryCode);
    // For views: the same, without waiting.
    Q_INVOKABLE void setLanguage(const QString &languageCode, const QString &countryCode);
    // The home page's switch: English when the locale is 1, Chinese when it is 0.
    Q_INVOKABLE void switchLanguage();

    // The engine whose texts are looked up again on every change.
    void attachEngine(QQmlEngine *engine);

signals:
    // The current locale changed (observers see it at once).
    void localeChanged();
    // The application now translates in the current locale; texts built in code follow here.
    void translationsChanged();

private:
    void _loadLocale();
    void _applyToApplication();

    std::shared_ptr<LocaleStore> _store;
    QPointer<LangTranslations> _translations;
    QPointer<QQmlEngine> _engine;
    QString _languageCode = QStringLiteral("en");
    QString _countryCode = QStringLiteral("US");
    bool _startedInOtherLanguage = false;
};
