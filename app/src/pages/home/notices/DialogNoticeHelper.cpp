/*
 * Keeps at most one notice-list dialog open by holding the host's id in openId. showHelper refuses
 * while that id is nonzero, and the last callback passed to open resets it to 0.
 */
#include "pages/home/notices/DialogNoticeHelper.h"

#include "kit/DialogHost.h"
#include "kit/DialogKind.h"

namespace {

int openId = 0; // the open list, 0 when none

} // namespace

bool DialogNoticeHelper::showHelper() {
    if (openId != 0)
        return false;
    openId = DialogHost::instance()->open(
        DialogKind::Hosted, {{QStringLiteral("source"), source}}, [](int, const QString &) {},
        [] { openId = 0; });
    return true;
}

void DialogNoticeHelper::closeDialog() {
    if (openId != 0)
        DialogHost::instance()->close(openId);
}

bool DialogNoticeHelper::isOpen() {
    return openId != 0;
}
