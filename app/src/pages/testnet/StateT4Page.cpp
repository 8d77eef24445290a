/*
 * Holds the state behind the fourth-testnet page. On construction it shows the stored location
 * record, then fetches and stores a fresh location, reads the record again and asks the activity
 * service whether the testnet is open. Each asynchronous step holds a QPointer to the page and
 * stops once the page is gone, so a page destroyed during a request is never touched. "Check"
 * either plays the timed checking view with the answer already held or, after a failed attempt,
 * asks again first. The verdict goes to GlobalService, and getWidget prefers it over this page's
 * own view.
 */
#include "pages/testnet/StateT4Page.h"

#include "core/Detach.h"
#include "http/ClientAddresses.h"
#include "http/FileStorageHelper.h"
#include "http/HTTPService.h"
#include "kit/KitClock.h"
#include "kit/UrlLauncher.h"
#include "services/GlobalService.h"
#include "services/LocaleController.h"

#include <QDebug>

#include <exception>

namespace {

// Locale value 1 makes _getMapData pick the "cn" record and makes the guide address use its first
// variant.
bool interfaceChinese() {
    return LocaleController::instance()->locale() == 1;
}

// A missing record, or a key that is missing or not a string, gives an empty string, so ip shows
// "" and location shows empty parts between dashes.
QString field(const std::optional<QJsonObject> &record, const char *key) {
    return record ? record->value(QLatin1String(key)).toString() : QString();
}

} // namespace

StateT4Page::StateT4Page(QObject *parent) : QObject(parent), _globalService(&GlobalService::instance()) {
    connect(LocaleController::instance(), &LocaleController::localeChanged, this, &StateT4Page::reloadRecord);
    // The start-up sequence runs detached and is not awaited, so construction returns before any
    // file or network work.
    detach(runInit(QPointer<StateT4Page>(this)), this, QStringLiteral("testnet page"));
}

QCoro::Task<> StateT4Page::runInit(QPointer<StateT4Page> self) {
    // The stored record is read before the network lookup, so the page shows the last known
    // location at once.
    co_await readRecord(self);
    if (self)
        co_await self->initData();
}

QCoro::Task<> StateT4Page::initData() {
    QPointer<StateT4Page> self(this);
    // 1. The location, stored for this and later runs; a failed lookup keeps the stored one.
    std::optional<QJsonObject> location;
    try {
        // A failed lookup is only logged; location stays empty, nothing is saved, and the stored
        // file is read again unchanged.
        location = co_await HTTPService::instance().getLocation();
    } catch (const std::exception &error) {
        qDebug().noquote() << "t4 location:" << error.what();
    }
    // An answer is saved only when it holds a "cn" or "en" object, the only keys _getMapData
    // reads, so an unusable answer never replaces a usable stored file.
    const bool usable = location && (location->value(QLatin1String("cn")).isObject() ||
                                     location->value(QLatin1String("en")).isObject());
    if (usable)
        co_await FileStorageHelper::saveMapToFile(*location);
    // This check comes after the save, so the file is written even if the page closed during the
    // lookup.
    if (!self)
        co_return;
    co_await readRecord(self);
    // 2. The verdict.
    co_await askActivity(self);
}

QCoro::Task<> StateT4Page::askActivity(QPointer<StateT4Page> self) {
    if (!self)
        co_return;
    // _asking already starts true, so the spinner turns before this first call; clearing
    // _checkFailed hides the failure line while a retry runs.
    self->_asking = true;
    self->_checkFailed = false;
    emit self->readyChanged();
    std::optional<QJsonObject> activity;
    try {
        activity = co_await HTTPService::instance().checkActivity();
    } catch (const std::exception &error) {
        qDebug().noquote() << "t4 activity:" << error.what();
    }
    if (!self)
        co_return;
    self->_asking = false;
    const QJsonValue open = activity ? activity->value(QLatin1String("open")) : QJsonValue();
    // Only a boolean "open" counts. A thrown request, a missing answer or a value of another type
    // sets _checkFailed and leaves _open and _dataReady as they were.
    if (open.isBool()) {
        self->_open = open.toBool();
        self->_dataReady = true;
    } else {
        qDebug().noquote() << "t4 activity: no usable answer";
        self->_checkFailed = true;
    }
    emit self->readyChanged();
}

QCoro::Task<std::optional<QJsonObject>> StateT4Page::_getMapData() {
    const std::optional<QJsonObject> map = co_await FileStorageHelper::readMapFromFile();
    if (!map)
        co_return std::nullopt;
    // The record is chosen by the interface language at the moment of reading, which is why a
    // language switch calls reloadRecord.
    const QJsonValue record = map->value(interfaceChinese() ? QLatin1String("cn") : QLatin1String("en"));
    if (!record.isObject())
        co_return std::nullopt;
    co_return record.toObject();
}

QCoro::Task<> StateT4Page::readRecord(QPointer<StateT4Page> self) {
    if (!self)
        co_return;
    // Only the last read is shown.
    const quint64 read = ++self->_reads;
    std::optional<QJsonObject> record = co_await _getMapData();
    if (!self || read != self->_reads)
        co_return;
    self->_record = std::move(record);
    emit self->recordChanged();
}

void StateT4Page::reloadRecord() {
    detach(readRecord(QPointer<StateT4Page>(this)), this, QStringLiteral("testnet location"));
}

int StateT4Page::getWidget() const {
    // The run-wide verdict wins, so a page opened after an earlier check shows the result without
    // checking again. Otherwise the page's own view is used, and an unrecognised view value falls
    // back to the introduction.
    if (_globalService->t4Result == Eligible)
        return Eligible;
    if (_globalService->t4Result == NotEligible)
        return NotEligible;
    switch (_viewState) {
    case Checking:
    case Eligible:
    case NotEligible:
        return _viewState;
    default:
        return Intro;
    }
}

void StateT4Page::setViewState(int view) {
    if (_viewState == view)
        return;
    _viewState = view;
    emit viewChanged();
}

QCoro::Task<> StateT4Page::onHandleTestEnvironment() {
    QPointer<StateT4Page> self(this);
    _checking = true;
    setViewState(Checking);
    // The pause is a fixed checkMs; the verdict was already fetched, and _open is read only after
    // the wait.
    co_await KitClock::sleep(checkMs);
    if (!self)
        co_return;
    const int verdict = _open ? Eligible : NotEligible;
    _globalService->t4Result = verdict;
    _checking = false;
    setViewState(verdict);
    emit viewChanged();
}

void StateT4Page::check() {
    // Presses during a check or a request are ignored. Before any answer has come, when the data
    // is neither ready nor failed, a press does nothing.
    if (_checking || _asking)
        return;
    if (_dataReady) {
        detach(onHandleTestEnvironment(), this, QStringLiteral("testnet check"));
        return;
    }
    if (_checkFailed)
        detach(retryAndCheck(QPointer<StateT4Page>(this)), this, QStringLiteral("testnet check"));
}

QCoro::Task<> StateT4Page::retryAndCheck(QPointer<StateT4Page> self) {
    co_await askActivity(self);
    // The check runs only if the retry gave a usable answer; another failure leaves checkFailed
    // set for the next press.
    if (self && self->_dataReady)
        co_await self->onHandleTestEnvironment();
}

QString StateT4Page::ip() const {
    return field(_record, "ip");
}

QString StateT4Page::location() const {
    // Without a record the placeholder is shown; with one, all four parts are joined by "-" even
    // when some are empty.
    if (!_record)
        return QStringLiteral("---");
    return QStringList{field(_record, "continent"), field(_record, "country"), field(_record, "province"),
                       field(_record, "city")}
        .join(QLatin1Char('-'));
}

bool StateT4Page::chinese() const {
    return interfaceChinese();
}

bool StateT4Page::openGuide() {
    return openUrl(ClientAddresses::current().testnetGuideURL(interfaceChinese()));
}

bool StateT4Page::openWaitlist() {
    return openUrl(ClientAddresses::current().waitlistURL);
}

bool StateT4Page::openUrl(const QString &url) {
    return UrlLauncher::launch(url);
}
