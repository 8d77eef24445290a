/*
 * Creates a file dialog on the heap, opens it application-modal and suspends until it finishes. It
 * then takes the first selected path and schedules the dialog's deletion.
 */
#include "kit/FileDialogPick.h"

#include <QCoroSignal>
#include <QPointer>

namespace FileDialogPick {

QCoro::Task<QString> pick(QFileDialog::FileMode mode, QString nameFilter, QFileDialog::Options options) {
    auto *dialog = new QFileDialog();
    dialog->setFileMode(mode);
    if (!nameFilter.isEmpty())
        dialog->setNameFilter(nameFilter);
    // Added to the dialog's existing options rather than replacing them.
    if (options)
        dialog->setOptions(dialog->options() | options);
    dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog can be destroyed while the coroutine waits. In that case no selection is read and
    // an empty text is returned.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    QString chosen;
    if (guard) {
        if (result == QDialog::Accepted && !guard->selectedFiles().isEmpty())
            chosen = guard->selectedFiles().constFirst();
        // Deleted through the event loop rather than at once, because the dialog has only just
        // emitted its own signal.
        guard->deleteLater();
    }
    co_return chosen;
}

} // namespace FileDialogPick
