/*
 * Records the running and offered versions, compares them part by part, and serves three update
 * paths that share the recorded answer. The automatic path (upDataVersion, then _autoCheck) asks
 * the network without waiting and marks the question open meanwhile. It hands the answer to
 * DialogUtils, whose callback turns off later automatic prompts. offerWaitingDialog reuses the
 * recorded version, and onCheckVer builds on getNewVer. Each coroutine holds a QPointer so it
 * stops if the manager is gone once the network answers.
 */
#include "services/AppInfoManager.h"

#include "core/Detach.h"
#include "core/ServiceRegistry.h"

#include "http/HTTPService.h"
#include "kit/KitSingleton.h"
#include "services/DialogUtils.h"
#include "services/UpdateAppDialog.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <optional>
#include <vector>

namespace {

// Drops one leading "v" only: "vv1.2" keeps "v1.2", which parts then refuses.
QString withoutV(QString version) {
    if (version.startsWith(QLatin1Char('v')))
        version.remove(0, 1);
    return version;
}

// The parts of a version text; nothing when one is not a decimal number of at most 18 digits.
std::optional<std::vector<qint64>> parts(const QString &version) {
    std::vector<qint64> out;
    // split keeps empty parts, so "1..2" or a trailing "." is refused by the isEmpty check.
    for (const QString &part : version.split(QLatin1Char('.'))) {
        // Eighteen digits always fit in qint64, whose maximum has nineteen, so toLongLong cannot
        // overflow here.
        if (part.isEmpty() || part.size() > 18)
            return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        out.push_back(part.toLongLong());
    }
    return out;
}

} // namespace

AppInfoManager &AppInfoManager::instance() {
    return ServiceRegistry::instance<AppInfoManager>();
}

AppInfoManager *AppInfoManager::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(&instance());
}

int AppInfoManager::compareVersions(const QString &current, const QString &newest) {
    if (current.isEmpty() || newest.isEmpty())
        return 1;
    const auto have = parts(current);
    // Only newest loses a "v"; a current text of "v1.0" is refused as not a version.
    const auto offered = parts(withoutV(newest));
    if (!have || !offered) {
        qDebug().noquote() << "compareVersions: not a version:" << current.left(40) << newest.left(40);
        return 1;
    }
    // Example: current 1.2.3 against newest 1.2 returns 1 at i=2; current 1.2 against 1.2.1 passes
    // both parts, and the longer offer gives -1 after the loop.
    for (size_t i = 0; i < have->size(); ++i) {
        if (i >= offered->size())
            return 1;
        if ((*have)[i] < (*offered)[i])
            return -1;
        if ((*have)[i] > (*offered)[i])
            return 1;
    }
    return offered->size() > have->size() ? -1 : 0;
}

void AppInfoManager::setCurrentVersion(const QString &version) {
    _currentVersion = version;
    // Recomputed on either side's change, so the flag is right whichever version is learnt first;
    // with no offer yet the empty newest gives 1 and the flag stays false.
    _hasNewVersion = compareVersions(_currentVersion, _newVersion) < 0;
    emit changed();
}

void AppInfoManager::setNewVer(QString ver, QString url, QString cid) {
    _newVersion = withoutV(ver);
    _url = url;
    _cid = cid;
    _hasNewVersion = compareVersions(_currentVersion, _newVersion) < 0;
    emit changed();
}

void AppInfoManager::upDataVersion() {
    // Once the dialog callback clears _autoPrompt, no tick asks again; while a question is open, a
    // tick skips so questions never overlap.
    if (!_autoPrompt || _autoCheckOpen)
        return;
    detach(_autoCheck(), this, QStringLiteral("automatic version check"));
}

QCoro::Task<> AppInfoManager::_autoCheck() {
    const QPointer<AppInfoManager> self(this);
    _autoCheckOpen = true;
    const std::optional<QJsonObject> answer = co_await HTTPService::upDataVersion();
    // If the manager was destroyed during the wait, nothing on it is touched, not even
    // _autoCheckOpen.
    if (!self)
        co_return;
    // Cleared before the answer is checked, so a failed request lets the next tick ask again.
    _autoCheckOpen = false;
    if (!answer || !_autoPrompt)
        co_return;
    // The answer is recorded even when the dialog is held back, and the callback runs only when it
    // opens, so _autoPrompt stays true until the dialog has been shown.
    DialogUtils::instance()->openUpdateAppDialog(answer->toVariantMap(), [self] {
        if (self)
            self->_autoPrompt = false;
    });
}

void AppInfoManager::offerWaitingDialog() {
    // Sends no request: it uses the version already recorded, under the same show-once rule as the
    // automatic path.
    if (!_autoPrompt || _autoCheckOpen || !_hasNewVersion)
        return;
    const QPointer<AppInfoManager> self(this);
    DialogUtils::instance()->openUpdateAppDialog(
        {{QStringLiteral("ver"), _newVersion}, {QStringLiteral("url"), _url}, {QStringLiteral("cid"), _cid}},
        [self] {
            if (self)
                self->_autoPrompt = false;
        });
}

QCoro::Task<bool> AppInfoManager::getNewVer() {
    // What an earlier answer said stays until a new answer replaces it: a check that fails
    // (network down) tells nothing about the versions.
    const QPointer<AppInfoManager> self(this);
    const std::optional<QJsonObject> answer = co_await HTTPService::upDataVersion();
    if (self && answer)
        setNewVer(answer->value(QLatin1String("ver")).toString(),
                  answer->value(QLatin1String("url")).toString(),
                  answer->value(QLatin1String("cid")).toString());
    co_return true;
}

QCoro::Task<> AppInfoManager::onCheckVer() {
    const QPointer<AppInfoManager> self(this);
    co_await getNewVer();
    // Because getNewVer keeps the previous answer when a request fails, a newer version learnt
    // earlier still opens the dialog.
    if (!self || !_hasNewVersion)
        co_return;
    if (_raiseWindow)
        _raiseWindow();
    UpdateAppDialog::open(0);
}

void AppInfoManager::reset() {
    _currentVersion.clear();
    _newVersion.clear();
    _hasNewVersion = false;
    _url.clear();
    _cid.clear();
    _autoPrompt = true;
    // Also clears an open question, so one still in flight from before no longer holds ticks back.
    _autoCheckOpen = false;
    emit changed();
}
