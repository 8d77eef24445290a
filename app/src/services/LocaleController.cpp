/*
 * Holds the current language and country pair, loads it from a LocaleStore when built and writes
 * it back on each change. A change first updates the codes and emits localeChanged. It then awaits
 * the store, and finally re-applies translations through _applyToApplication. That step sets
 * FaultGuide's English flag, the translation table and the attached QML engine, then emits
 * translationsChanged. install and instance keep a single controller in the ServiceRegistry for
 * the app.
 */
#include "services/LocaleController.h"

#include "core/Detach.h"

#include "core/ServiceRegistry.h"
#include "kit/FaultGuide.h"

#include "services/LangTranslations.h"
#include "services/MemoryLocaleStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

#include <stdexcept>

namespace {
bool isEnglishUS(const QString &languageCode, const QString &countryCode) {
    // Only the exact pair counts: ("en", "GB") is treated as the other locale.
    return languageCode == QLatin1String("en") && countryCode == QLatin1String("US");
}
} // namespace

LocaleController::LocaleController(std::shared_ptr<LocaleStore> store, LangTranslations *translations,
                                   QObject *parent)
    : QObject(parent), _store(std::move(store)),
      _translations(translations ? translations : LangTranslations::instance()) {
    // A null store is replaced by an in-memory one, so _store is never null after construction.
    if (!_store)
        _store = std::make_shared<MemoryLocaleStore>();
    _loadLocale();
}

LocaleController *LocaleController::install(std::shared_ptr<LocaleStore> store) {
    if (isInstalled())
        throw std::logic_error("the language controller is already set");
    // The registry takes ownership; the pointer returned stays owned there.
    return ServiceRegistry::put(std::make_unique<LocaleController>(std::move(store)));
}

bool LocaleController::isInstalled() {
    return ServiceRegistry::find<LocaleController>() != nullptr;
}

LocaleController *LocaleController::instance() {
    if (LocaleController *found = ServiceRegistry::find<LocaleController>())
        return found;
    return install(std::make_shared<MemoryLocaleStore>());
}

int LocaleController::locale() const {
    return isEnglishUS(_languageCode, _countryCode) ? 0 : 1;
}

void LocaleController::_loadLocale() {
    // If the store throws, the codes keep their en/US defaults and translations are not applied
    // here.
    try {
        // Missing entries fall back to en/US, so an empty store starts in English with
        // _startedInOtherLanguage false.
        const QString language = _store->text(langCodeKey).value_or(QStringLiteral("en"));
        const QString country = _store->text(countryCodeKey).value_or(QStringLiteral("US"));
        _languageCode = language;
        _countryCode = country;
        _applyToApplication();
        _startedInOtherLanguage = !isEnglishUS(language, country);
    } catch (const std::exception &error) {
        qDebug().noquote() << "_loadLocale error:" << error.what();
    }
}

QCoro::Task<> LocaleController::changeLocale(QString languageCode, QString countryCode) {
    // The coroutine suspends on the store; if the controller is destroyed meanwhile, this guard
    // lets the tail return without touching it.
    QPointer<LocaleController> self(this);
    // Observers see the new locale before storing finishes. An unchanged pair emits nothing but is
    // still stored and re-applied.
    if (_languageCode != languageCode || _countryCode != countryCode) {
        _languageCode = languageCode;
        _countryCode = countryCode;
        FaultGuide::setEnglish(locale() == 0);
        emit localeChanged();
    }
    // A local copy of the shared store keeps it alive across the awaits, even if the controller
    // goes away.
    std::shared_ptr<LocaleStore> store = _store;
    bool stored = false;
    try {
        stored = co_await store->setText(langCodeKey, languageCode);
        // The country is stored only when the language was; a false from the first setText skips
        // the second.
        if (stored)
            stored = co_await store->setText(countryCodeKey, countryCode);
    } catch (const std::exception &error) {
        qDebug().noquote() << "changeLocale error:" << error.what();
    }
    if (!stored)
        qDebug().noquote() << "changeLocale: the language could not be stored; it applies to this run only";
    if (!self)
        co_return;
    // The texts follow the current locale even when storing failed: the switch the member
    // asked for still takes effect now.
    self->_applyToApplication();
}

void LocaleController::setLanguage(const QString &languageCode, const QString &countryCode) {
    detach(changeLocale(languageCode, countryCode), this, QStringLiteral("language change"));
}

void LocaleController::switchLanguage() {
    // Locale 1 covers every pair other than en/US, so both ("zh", "CN") and ("fr", "FR") switch to
    // English.
    if (locale() == 1)
        detach(changeLocale(QStringLiteral("en"), QStringLiteral("US")), this,
               QStringLiteral("language change"));
    else
        detach(changeLocale(QStringLiteral("zh"), QStringLiteral("CN")), this,
               QStringLiteral("language change"));
}

void LocaleController::attachEngine(QQmlEngine *engine) {
    _engine = engine;
}

void LocaleController::_applyToApplication() {
    FaultGuide::setEnglish(locale() == 0);
    // _translations is a QPointer and reads null once the table it pointed to is destroyed.
    if (_translations)
        _translations->setLocale(_languageCode, _countryCode);
    if (_engine)
        _engine->retranslate();
    emit translationsChanged();
}
