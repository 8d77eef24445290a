/*
 * Opens the update view as a hosted dialog backed by a fresh UpdateAppWidgetState parented to the
 * AppInfoManager. Presses other than "close" go to that state. When the dialog goes, the state
 * stops polling and is deleted later. While the dialog is open, each manager change sends the
 * view's texts again.
 */
#include "services/UpdateAppDialog.h"

#include "kit/DialogHost.h"
#include "services/AppInfoManager.h"
#include "services/UpdateAppWidgetState.h"

#include <QPointer>

namespace UpdateAppDialog {

namespace {

QVariantMap props(int height) {
    QVariantMap map = UpdateAppWidgetState::viewProps(true, height);
    map.insert(QStringLiteral("source"), source);
    return map;
}

} // namespace

int open(int height) {
    AppInfoManager &manager = AppInfoManager::instance();
    auto *state = new UpdateAppWidgetState(&manager);
    // The callbacks check this guard, so a press or a close that arrives after the state is
    // deleted does nothing.
    const QPointer<UpdateAppWidgetState> guard(state);
    DialogHost *host = DialogHost::instance();
    const int id = host->open(
        DialogKind::Hosted, props(height),
        [guard, host](int dialogId, const QString &action) {
            if (action == QLatin1String("close"))
                host->close(dialogId);
            else if (guard)
                guard->act(action);
        },
        [guard] {
            // The dialog is gone: its polling ends with it.
            if (guard) {
                guard->stopPolling();
                guard->deleteLater();
            }
        });
    // The view follows what the manager learns while it is open.
    QObject::connect(&manager, &AppInfoManager::changed, state, [id, height, host] {
        if (host->isOpen(id))
            host->update(id, props(height));
    });
    state->setShownCheck([id, host] { return host->isOpen(id); });
    return id;
}

} // namespace UpdateAppDialog
