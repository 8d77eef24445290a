/*
 * Setters for the history page's state. Each one stores its value and emits its change signal only
 * when the value differs, so setting the same records or rows again triggers no rebuild.
 */
#include "pages/setting/storage/PageHistoryState.h"

void PageHistoryState::setRecords(const QVariantList &value) {
    if (_records == value)
        return;
    _records = value;
    emit recordsChanged();
}

void PageHistoryState::setDeleteState(int value) {
    if (_deleteState == value)
        return;
    _deleteState = value;
    emit deleteStateChanged();
}

void PageHistoryState::setDeletingIndex(int value) {
    if (_deletingIndex == value)
        return;
    _deletingIndex = value;
    emit deletingIndexChanged();
}

void PageHistoryState::setRows(const QVariantList &value) {
    if (_rows == value)
        return;
    _rows = value;
    emit rowsChanged();
}
