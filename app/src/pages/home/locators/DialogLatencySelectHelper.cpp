/*
 * Keeps at most one latency dialog open through the file-static openId. showLatencyHelper refuses
 * while openId is nonzero and otherwise stores the id that DialogHost returns. The last callback
 * given to open sets it back to 0, so closeDialog only asks the host to close.
 */
#include "pages/home/locators/DialogLatencySelectHelper.h"

#include "kit/DialogHost.h"
#include "kit/DialogKind.h"

#include <QQuickItem>

namespace {

int openId = 0; // the open dialog, 0 when none

} // namespace

bool DialogLatencySelectHelper::showLatencyHelper(QQuickItem *context) {
    if (openId != 0)
        return false;
    // Without a pill, the dialog's pill sits at 24, 18 with width 360. Otherwise it takes the
    // pill's scene position and width so that it covers the pill exactly.
    QPointF at(24, 18);
    qreal width = 360;
    if (context != nullptr) {
        at = context->mapToScene(QPointF(0, 0));
        width = context->width();
    }
    openId = DialogHost::instance()->open(
        DialogKind::Hosted,
        {{QStringLiteral("source"), source},
         {QStringLiteral("pillX"), at.x()},
         {QStringLiteral("pillY"), at.y()},
         {QStringLiteral("pillWidth"), width}},
        [](int, const QString &) {}, [] { openId = 0; });
    return true;
}

void DialogLatencySelectHelper::closeDialog() {
    if (openId != 0)
        DialogHost::instance()->close(openId);
}

bool DialogLatencySelectHelper::isOpen() {
    return openId != 0;
}

int DialogLatencySelectHelper::dialogId() {
    return openId;
}
