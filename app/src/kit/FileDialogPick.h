#pragma once

// The system's file dialog, opened (QDialog::open, never a nested event loop) and awaited: the
// first path the member chose, or an empty text when the member cancels or the dialog goes away
// first.
#include <QCoroTask>
#include <QFileDialog>
#include <QString>

namespace FileDialogPick {

// `mode` says what may be chosen (an existing file, a folder, ...), `nameFilter` which files are
// offered (empty: every file), `options` what is added to the dialog's own options.
QCoro::Task<QString> pick(QFileDialog::FileMode mode, QString nameFilter = QString(),
                          QFileDialog::Options options = {});

} // namespace FileDialogPick
