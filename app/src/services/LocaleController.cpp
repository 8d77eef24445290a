#include "LocaleController.h"

#include "LangTranslations.h"
#include "MemoryLocaleStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

#include <stdexcept>

LocaleController *LocaleController::_instance = nullptr;

namespace {
bool isEnglishUS(const QString &languageCode, const QString &countryCode) {
    return languageCode == QLatin1String("en") && countryCode == QLatin1String("US");
}
} // namespace

LocaleController::LocaleController(std::shared_ptr<LocaleStore> store, LangTranslations *translations,
                                   QObject *parent)
    : QObject(parent), _store(std::move(store)),
      _translations(translations ? translations : LangTranslations::instance()) {
    if (!_store)
        _store = std::make_shared<MemoryLocaleStore>();
    _loadLocale();
}

LocaleController *LocaleController::install(std::shared_ptr<LocaleStore> store) {
    if (_instance != nullptr)
        throw std::logic_error("the language controller is already set");
    _instance = new LocaleController(std::move(store), nullptr, QCoreApplication::instance());
    return _instance;
}

LocaleController *LocaleController::instance() {
    if (_instance == nullptr)
        install(std::make_shared<MemoryLocaleStore>());
    return _instance;
}

int LocaleController::locale() const {
    return isEnglishUS(_languageCode, _countryCode) ? 0 : 1;
}

void LocaleController::_loadLocale() {
    try {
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
    QPointer<LocaleController> self(this);
    if (_languageCode != languageCode || _countryCode != countryCode) {
        _languageCode = languageCode;
        _countryCode = countryCode;
        emit localeChanged();
    }
    std::shared_ptr<LocaleStore> store = _store;
    bool stored = false;
    try {
        stored = co_await store->setText(langCodeKey, languageCode);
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
    changeLocale(languageCode, countryCode);
}

void LocaleController::switchLanguage() {
    if (locale() == 1)
        changeLocale(QStringLiteral("en"), QStringLiteral("US"));
    else
        changeLocale(QStringLiteral("zh"), QStringLiteral("CN"));
}

void LocaleController::attachEngine(QQmlEngine *engine) {
    _engine = engine;
}

void LocaleController::_applyToApplication() {
    if (_translations)
        _translations->setLocale(_languageCode, _countryCode);
    if (_engine)
        _engine->retranslate();
    emit translationsChanged();
}
