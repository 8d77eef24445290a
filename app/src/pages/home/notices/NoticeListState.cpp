/*
 * Turns the back end's notice history into rows for QML. load fetches the history, and setRecords
 * maps each record through row, judging expiry against one reading of a clock that setNow can
 * replace. componentComplete starts load unless autoLoad was set false.
 */
#include "pages/home/notices/NoticeListState.h"

#include "core/Detach.h"
#include "http/HTTPService.h"
#include "pages/home/notices/AdsController.h"

#include <QJsonObject>
#include <QPointer>

namespace {

NoticeListState::NowFn &nowFn() {
    static NoticeListState::NowFn fn;
    return fn;
}

QDateTime now() {
    return nowFn() ? nowFn()() : QDateTime::currentDateTime();
}

// "2026-11-20 10:00:00" (or an ISO form); invalid when it cannot be read.
QDateTime readDate(const QJsonValue &value) {
    if (!value.isString())
        return {};
    const QString text = value.toString().trimmed();
    // Tries the space-separated form first, then ISO. Last, it reads only the first ten characters
    // as a day at its midnight, so trailing text after a readable day still yields that day.
    QDateTime at = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid()) {
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            at = day.startOfDay();
    }
    return at;
}

} // namespace

NoticeListState::NoticeListState(QObject *parent) : QObject(parent) {}

void NoticeListState::setNow(NowFn fn) {
    nowFn() = std::move(fn);
}

QVariantMap NoticeListState::row(const QJsonValue &record, const QDateTime &at) {
    const QJsonObject o = record.toObject();
    const QVariantMap clean = AdsController::cleanRecord(record);
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QDateTime created = readDate(o.value(QStringLiteral("created_at")));
    const QDateTime invalid = readDate(o.value(QStringLiteral("invalid_to")));
    // A row is shown only when all four checks hold. A missing or unreadable date blanks every
    // text field but keeps id and redirectUrl.
    const bool shown = record.isObject() && name.isString() && created.isValid() && invalid.isValid();
    // expired compares against midnight of the invalid_to day and ignores that day's time. A
    // notice is therefore expired from the first moment of its invalid_to day.
    return {{QStringLiteral("id"), clean.value(QStringLiteral("id"), -1)},
            {QStringLiteral("redirectUrl"), clean.value(QStringLiteral("redirectUrl"), QString())},
            {QStringLiteral("shown"), shown},
            {QStringLiteral("name"), shown ? name.toString() : QString()},
            {QStringLiteral("createdAt"), shown ? created.date().toString(Qt::ISODate) : QString()},
            {QStringLiteral("invalidTo"), shown ? invalid.date().toString(Qt::ISODate) : QString()},
            {QStringLiteral("expired"), shown && at >= invalid.date().startOfDay()}};
}

void NoticeListState::setRecords(const QJsonArray &records) {
    // Read once so every row is judged at the same instant.
    const QDateTime at = now();
    QVariantList rows;
    for (const QJsonValue &record : records)
        rows << row(record, at);
    _list = rows;
    emit listChanged();
}

QCoro::Task<> NoticeListState::load() {
    QPointer<NoticeListState> self(this);
    const std::optional<QJsonObject> reply = co_await HTTPService::getAdsHistory(HTTPService::lang());
    // The object may have been destroyed while awaiting; a failed reply keeps the old list.
    if (!self || !reply)
        co_return;
    setRecords(AdsController::listOf(*reply));
}

void NoticeListState::componentComplete() {
    if (_autoLoad)
        detach(load(), this, QStringLiteral("notice history"));
}
