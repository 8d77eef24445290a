#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The notice list's records, asked of the back end in the interface language when the list is
// built. Each row: {"id", "name", "createdAt" and "invalidTo" (year-month-day, "" when the record
// has no readable date), "expired", "redirectUrl", "shown" (false for a record without a text
// name or readable dates: its row stays empty)}. A notice has expired once the local time is
// past 00:00 of its "invalid_to" day.
class NoticeListState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QVariantList list READ list NOTIFY listChanged)
    Q_PROPERTY(bool autoLoad MEMBER _autoLoad)
public:
    using NowFn = std::function<QDateTime()>;

    explicit NoticeListState(QObject *parent = nullptr);

    QVariantList list() const { return _list; }
    QCoro::Task<> load();
    void setRecords(const QJsonArray &records);

    // One row of a history record, judged at `now`.
    static QVariantMap row(const QJsonValue &record, const QDateTime &now);
    // The clock the expiry is judged by (tests set a day); empty brings back the local time.
    static void setNow(NowFn now);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void listChanged();

private:
    QVariantList _list;
    bool _autoLoad = true;
};
