/*
 * Gives the award line its text and link in the active language. chinese() decides both from
 * LocaleController's locale, and each localeChanged is passed on as languageChanged so that all
 * three properties are read again. open hands the link to BaseViewTool's jumpToWeb with the
 * caller's context.
 */
#include "pages/home/earnings/NodeAwardState.h"

#include "http/ClientAddresses.h"
#include "kit/BaseViewTool.h"
#include "services/LocaleController.h"

NodeAwardState::NodeAwardState(QObject *parent) : QObject(parent) {
    connect(LocaleController::instance(), &LocaleController::localeChanged, this,
            &NodeAwardState::languageChanged);
}

bool NodeAwardState::chinese() const {
    // Any locale other than English (United States) reads as Chinese, as everywhere in the app.
    return LocaleController::instance()->locale() != 0;
}

QString NodeAwardState::text() const {
    return chinese() ? QStringLiteral("奖励计划加成中") : QStringLiteral("Reward plan bonus in progress");
}

QString NodeAwardState::address() const {
    return ClientAddresses::current().awardDocURL(chinese());
}

bool NodeAwardState::open(QObject *context) {
    return BaseViewTool::instance()->jumpToWeb(context, address());
}
