// REST and node-info reply decoding: a reply body is decoded as the web layer decodes it
// (HTTPClientHelper::parseObject, with the default bound on values), then applied to the reward
// model as a node-info poll reply (MinerInfo::updateFromJSON), with a fixed clock.

#include "FuzzSupport.h"

#include "bridge/MinerInfo.h"
#include "http/HTTPClientHelper.h"

#include <QLoggingCategory>

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<QJsonObject> reply =
        HTTPClientHelper::parseObject(text, HTTPClientHelper::Limits{}.maxReplyValues, &error);
    if (!reply) {
        FUZZ_CHECK(!error.isEmpty(), "a refused reply says why");
        return 0;
    }
    const QDateTime now(QDate(2024, 5, 17), QTime(12, 0), Qt::UTC);
    MinerInfo info([now] { return now; });
    info.initData();
    const qint64 since = info.updateFromJSON(*reply);
    if (!reply->value(QLatin1String("data")).toObject().value(QLatin1String("since")).isDouble())
        FUZZ_CHECK(since == 0, "no since is kept from a reply without one");
    for (double figure :
         {info.todayIncome, info.totalIncome, info.yesterdayIncome, info.monthIncome, info.weekIncome})
        FUZZ_CHECK(!std::isnan(figure), "a figure is a number");
    // A second reply of the same text is taken the same way.
    MinerInfo again([now] { return now; });
    again.initData();
    FUZZ_CHECK(again.updateFromJSON(*reply) == since, "the same reply keeps the same since");
    return 0;
}
