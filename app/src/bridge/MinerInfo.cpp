/*
 * Holds the reward and account figures taken from node-information poll replies and tells
 * listeners under "income", "incomeChart" and "account" when they change. updateFromJSON reads one
 * reply section by section, hands the month list to applyMonthIncomes and returns the reply's
 * since value; updateIncome adds the per-step increment that the info section set. The injected
 * clock decides today's date for chart keys, padding and sorting. Chart keys are "MM-dd" without a
 * year, and keyDate places them in the clock's current year.
 */
#include "bridge/MinerInfo.h"

#include "bridge/TimeManager.h"
#include "core/JsonNumbers.h"
#include "logs/LogCategories.h"

#include <QDate>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>

namespace {

// Day keys come from subtracting whole multiples of this span from the current moment, not from
// calendar arithmetic.
constexpr qint64 kDayMs = qint64(24) * 3600 * 1000;

double number(const QJsonObject &object, const char *key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // An absent or non-numeric field counts as 0, so a partial object still overwrites the figure.
    return value.isDouble() ? value.toDouble() : 0.0;
}

QString compact(const QJsonObject &object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Month and day of a "MM-dd" key as a date of the current year; invalid when unreadable.
QDate keyDate(const QString &key, int year) {
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return {};
    bool okMonth = false, okDay = false;
    const int month = parts[0].toInt(&okMonth);
    const int day = parts[1].toInt(&okDay);
    if (!okMonth || !okDay)
        return {};
    // QDate is invalid for an impossible month or day, such as "02-30", which the caller treats as
    // unreadable.
    return QDate(year, month, day);
}

} // namespace

MinerInfo::MinerInfo(std::function<QDateTime()> clock, QObject *parent)
    : QObject(parent), _clock(std::move(clock)) {
    // Views only borrow the model: the script engine must never collect it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

QString MinerInfo::dayKey(const QDateTime &moment) {
    return moment.toString(QStringLiteral("MM-dd"));
}

void MinerInfo::initData() {
    chartIncomes.clear();
    const QDateTime now = _clock();
    // Example: with the clock on 15 March the chart runs from 01 March to 14 March, today left
    // out.
    for (int daysBack = 14; daysBack >= 1; --daysBack)
        chartIncomes.append(IncomeData{dayKey(now.addMSecs(-daysBack * kDayMs)), 0});
}

void MinerInfo::clearIncome() {
    todayIncome = 0;
    incomeIncr = 0;
}

void MinerInfo::updateIncome(TimeManager &timeManager) {
    // Without a positive increment no figure changes, but listeners are still told every step.
    if (incomeIncr > 0) {
        // On a new day the increment is dropped as well, so the += below adds 0 and growth waits
        // for the next poll's info section.
        if (!timeManager.isSameDay()) {
            todayIncome = 0;
            incomeIncr = 0;
        }
        todayIncome += incomeIncr;
    }
    notify(QStringLiteral("income"));
}

void MinerInfo::applyMonthIncomes(const QJsonValue &list) {
    QList<IncomeData> entries;
    for (const QJsonValue &item : list.toArray()) {
        const QJsonObject entry = item.toObject();
        if (!entry.value(QLatin1String("k")).isString())
            continue; // "k" is required; an entry without it cannot be placed on a day
        entries.append(IncomeData{entry.value(QLatin1String("k")).toString(), number(entry, "v")});
    }
    const qsizetype n = entries.size();
    // Example: with 28 entries i takes 28 and 29, giving the keys of 2 days and 1 day before now;
    // each is prepended only when no entry already has that key, so the list can stay shorter than
    // 30.
    if (n < 30) {
        // Days of the last 30 that the server left out count as 0, in front of its entries.
        const QDateTime now = _clock();
        QList<IncomeData> padded;
        for (qsizetype i = n; i <= 29; ++i) {
            const QString key = dayKey(now.addMSecs(-(30 - i) * kDayMs));
            const bool known = std::any_of(entries.cbegin(), entries.cend(),
                                           [&key](const IncomeData &e) { return e.k == key; });
            if (!known)
                padded.append(IncomeData{key, 0});
        }
        padded.append(entries);
        entries = padded;
    }
    monthIncomes = entries;
    // The chart is the last 14 entries by list position; with 30 entries that is indices 16 to 29.
    chartIncomes = monthIncomes.mid(std::max<qsizetype>(0, monthIncomes.size() - 14));

    weekIncome = 0;
    // Week and month totals likewise go by list position, the last 7 entries and all of them, not
    // by date.
    for (qsizetype i = std::max<qsizetype>(0, monthIncomes.size() - 7); i < monthIncomes.size(); ++i)
        weekIncome += monthIncomes[i].v;
    monthIncome = 0;
    for (const IncomeData &e : monthIncomes)
        monthIncome += e.v;

    // Read before sorting, so it goes by list position: index 12 is the next-to-last of a full
    // 14-entry chart; a shorter chart uses its last entry.
    if (chartIncomes.size() >= 13)
        yesterdayIncome = chartIncomes[12].v;
    else if (!chartIncomes.isEmpty())
        yesterdayIncome = chartIncomes.last().v;

    const int year = _clock().date().year();
    const bool readable = std::all_of(chartIncomes.cbegin(), chartIncomes.cend(),
                                      [year](const IncomeData &e) { return keyDate(e.k, year).isValid(); });
    // Sorted only when every key parses; stable_sort keeps server order among equal dates.
    if (readable) {
        std::stable_sort(chartIncomes.begin(), chartIncomes.end(),
                         [year](const IncomeData &a, const IncomeData &b) {
                             return keyDate(a.k, year) < keyDate(b.k, year);
                         });
    }
}

bool MinerInfo::saysUnbound(const QJsonObject &reply) {
    if (reply.value(QLatin1String("code")).toInt(-1) != 0 || !reply.value(QLatin1String("data")).isObject())
        return false;
    // The server sends "account" only while the node is bound; null says the same.
    const QJsonValue named = reply.value(QLatin1String("data")).toObject().value(QLatin1String("account"));
    return named.isUndefined() || named.isNull();
}

qint64 MinerInfo::updateFromJSON(const QJsonObject &reply) {
    // The bound account's identity code is the member's secret: the logged reply masks it.
    QJsonObject logged = reply;
    QJsonObject loggedData = logged.value(QLatin1String("data")).toObject();
    QJsonObject loggedAccount = loggedData.value(QLatin1String("account")).toObject();
    // The nested objects are edited as copies and inserted back, since QJsonObject hands out
    // values; the reply itself stays unchanged.
    if (!loggedAccount.value(QLatin1String("code")).toString().isEmpty()) {
        loggedAccount.insert(QLatin1String("code"), QStringLiteral("***"));
        loggedData.insert(QLatin1String("account"), loggedAccount);
        logged.insert(QLatin1String("data"), loggedData);
    }
    qCInfo(lcMinerInfo).noquote() << "jMap: " + compact(logged);
    const int replyCode = reply.value(QLatin1String("code")).toInt(-1);
    // A non-zero or missing code leaves every figure as it was and returns 0, which the caller
    // reads as no new since.
    if (replyCode != 0) {
        qCInfo(lcMinerInfo).noquote() << "rspBody: code= " + QString::number(replyCode);
        return 0;
    }
    const QJsonValue dataValue = reply.value(QLatin1String("data"));
    if (!dataValue.isObject())
        return 0;
    const QJsonObject data = dataValue.toObject();
    bool incomeChanged = false;
    bool chartChanged = false;

    if (data.value(QLatin1String("income")).isObject()) {
        const QJsonObject income = data.value(QLatin1String("income")).toObject();
        const double today = number(income, "today");
        qCInfo(lcMinerInfo).noquote()
            << "_todayIncome: " + QString::number(todayIncome) + ";;;;today= " + QString::number(today);
        // The server's figure replaces the one grown locally since the last poll.
        todayIncome = today;
        totalIncome = number(income, "total");
        incomeChanged = true;
    }
    if (data.value(QLatin1String("epoch")).isObject()) {
        const QString token =
            data.value(QLatin1String("epoch")).toObject().value(QLatin1String("token")).toString();
        // A changed token refreshes both views even when empty, but an empty token never replaces
        // the stored one.
        if (token != epochToken) {
            if (!token.isEmpty())
                epochToken = token;
            incomeChanged = true;
            chartChanged = true;
        }
    }
    if (data.value(QLatin1String("info")).isObject())
        incomeIncr = number(data.value(QLatin1String("info")).toObject(), "income_incr") / 360.0;
    if (data.value(QLatin1String("month_incomes")).isArray()) {
        applyMonthIncomes(data.value(QLatin1String("month_incomes")));
        incomeChanged = true;
        chartChanged = true;
    }
    if (incomeChanged)
        notify(QStringLiteral("income"));
    if (chartChanged)
        notify(QStringLiteral("incomeChart"));

    if (saysUnbound(reply)) {
        // Listeners hear of it only when something was stored, so repeated unbound replies notify
        // once.
        if (!account.isEmpty() || !walletAddress.isEmpty() || !code.isEmpty()) {
            account.clear();
            walletAddress.clear();
            code.clear();
            notify(QStringLiteral("account"));
        }
    } else if (data.value(QLatin1String("account")).isObject()) {
        const QJsonObject acc = data.value(QLatin1String("account")).toObject();
        const QString userId = acc.value(QLatin1String("user_id")).toString();
        const QString wallet = acc.value(QLatin1String("wallet_address")).toString();
        const QString boundCode = acc.value(QLatin1String("code")).toString();
        // Notifies only when one of the three fields differs from what is stored.
        if (userId != account || wallet != walletAddress || boundCode != code) {
            account = userId;
            walletAddress = wallet;
            code = boundCode;
            notify(QStringLiteral("account"));
        }
    }
    const QJsonValue since = data.value(QLatin1String("since"));
    // When truncated yields no value, 0 is returned, the same as an absent since.
    return since.isDouble() ? JsonNumbers::truncated(since.toDouble()).value_or(0) : 0;
}
