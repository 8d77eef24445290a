/*
 * Turns migration history records into the rows the history page shows, and deletes what a row's
 * migration left behind. Records are copied from the storage pane's state when that pane is
 * registered, and any change to the records, the deletion state or the locale rebuilds every row
 * through rowOf. onDelete picks the folder and hands onDed to detach; onDed marks the row as
 * deleting, awaits the native delete, then writes the remaining size and the delete code back to
 * the history store.
 */
#include "pages/setting/storage/PageHistoryLogic.h"

#include "core/Detach.h"
#include "core/ServiceRegistry.h"
#include "kit/CustomToast.h"
#include "kit/Extensions.h"
#include "pages/setting/storage/PageSettingStorageLogic.h"
#include "platform/NativeTool.h"
#include "services/LocaleController.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include <QDebug>
#include <QPointer>

#include <exception>
#include <optional>

PageHistoryLogic::PageHistoryLogic(QObject *parent) : PageLogic(parent) {
    // Records are set here before any connection exists, so the refreshRows call at the end builds
    // the first rows.
    followHistory();
    connect(pageState(), &PageHistoryState::recordsChanged, this, &PageHistoryLogic::refreshRows);
    connect(pageState(), &PageHistoryState::deleteStateChanged, this, &PageHistoryLogic::refreshRows);
    connect(pageState(), &PageHistoryState::deletingIndexChanged, this, &PageHistoryLogic::refreshRows);
    connect(LocaleController::instance(), &LocaleController::localeChanged, this,
            &PageHistoryLogic::refreshRows);
    refreshRows();
}

void PageHistoryLogic::followHistory() {
    auto *storage = ServiceRegistry::find<PageSettingStorageLogic>();
    if (storage == nullptr)
        return;
    PageSettingStorageState *source = storage->pageState();
    pageState()->setRecords(source->historyList());
    connect(source, &PageSettingStorageState::historyListChanged, this,
            [this, source] { pageState()->setRecords(source->historyList()); });
}

void PageHistoryLogic::onBuild() {
    // Read again on each build so that onDelete compares against the current storage folder.
    _newStorePath = PreferencesHelper::getString(QStringLiteral("newStorePath")).value_or(QString());
}

bool PageHistoryLogic::isNULL(const QString &size) {
    return size.isEmpty() || size == QLatin1String("0KB") || size == QLatin1String("0.0KB") ||
           size == QLatin1String("0") || size == QLatin1String("0.0");
}

QVariantMap PageHistoryLogic::rowOf(const QVariantMap &record, int index, int deleteState, int deletingIndex,
                                    bool chinese) {
    const QString size = record.value(QStringLiteral("size")).toString();
    const bool empty = isNULL(size);
    const int freeStatus = record.value(QStringLiteral("freeStatus")).toInt();
    // Only the newest record tells how the release of its leftovers stands.
    QString label;
    if (index == 0) {
        if (freeStatus == 1 && !empty)
            label = tr("historyToBeReleased");
        else if (freeStatus == 2)
            label = tr("historyReleasing");
        else if (freeStatus == 3 && !(chinese && empty))
            label = tr("historyReleaseFailed");
    }
    // deletingIndex starts at 0, so row 0 spins whenever its freeStatus is 2, even before any
    // deletion starts from this page.
    const bool spinning = deletingIndex == index && (deleteState == 2 || freeStatus == 2);
    return {
        {QStringLiteral("time"), record.value(QStringLiteral("time")).toString()},
        {QStringLiteral("oldPath"),
         tr("OriginalPath") + QStringLiteral("：") + record.value(QStringLiteral("oldPath")).toString()},
        {QStringLiteral("newPath"),
         tr("targetPath") + QStringLiteral("：") + record.value(QStringLiteral("newPath")).toString()},
        {QStringLiteral("statusText"),
         record.value(QStringLiteral("status")).toBool() ? tr("historySuccess") : tr("historyFailure")},
        {QStringLiteral("sizeText"), empty ? QStringLiteral("0KB") : size},
        {QStringLiteral("label"), label},
        {QStringLiteral("linkText"), empty ? QString() : tr("deleteResidualFiles")},
        {QStringLiteral("spinning"), spinning},
    };
}

void PageHistoryLogic::refreshRows() {
    const PageHistoryState *s = pageState();
    // The locale code is passed on as rowOf's chinese flag, and every row is rebuilt, not only the
    // one that changed.
    const bool chinese = LocaleController::instance()->locale() == 1;
    QVariantList rows;
    const QVariantList records = s->records();
    for (int i = 0; i < records.size(); ++i)
        rows.append(rowOf(records.at(i).toMap(), i, s->deleteState(), s->deletingIndex(), chinese));
    pageState()->setRows(rows);
}

void PageHistoryLogic::onDelete(int index) {
    const QVariantList records = pageState()->records();
    if (index < 0 || index >= records.size())
        return;
    const QVariantMap record = records.at(index).toMap();
    // Rows whose size means nothing is left show no link, and a call for them does nothing.
    if (isNULL(record.value(QStringLiteral("size")).toString()))
        return;
    // What a successful migration leaves is its old folder; a failed one leaves its partial copy.
    const QString path = record.value(QStringLiteral("status")).toBool()
                             ? record.value(QStringLiteral("oldPath")).toString()
                             : record.value(QStringLiteral("newPath")).toString();
    if (path == _newStorePath) {
        CustomToast::instance()->showToast(tr("deletionProhibited"));
        return;
    }
    detach(onDed(path, index), this, QStringLiteral("delete residual files"));
}

QCoro::Task<> PageHistoryLogic::onDed(QString path, int index) {
    // The page logic may be destroyed while the delete is awaited; the guard stops any use of it
    // afterwards.
    QPointer<PageHistoryLogic> self(this);
    pageState()->setDeletingIndex(index);
    pageState()->setDeleteState(2);
    const int r = co_await NativeTool::deleteFile2(path);
    if (!self)
        co_return;
    // Delete code 0 shows as done; any other code shows as failed.
    pageState()->setDeleteState(r == 0 ? 1 : 3);
    QList<TableHistory> list;
    // A store error leaves the list empty, so the size update below is skipped.
    try {
        list = HiveUtils::historyGetList();
    } catch (const std::exception &error) {
        qDebug().noquote() << "historyGetList:" << error.what();
    }
    // The fresh list is indexed by the row's index, so the update goes to the record at that
    // place; its size becomes what remains at the path, and the delete code becomes its
    // freeStatus.
    if (index < list.size()) {
        const double bytes = co_await NativeTool::getFolderSize(path, QStringLiteral("bytes"));
        co_await HiveUtils::historyUpdate(list.at(index).hId, std::nullopt, std::nullopt,
                                          Extensions::formatBytes(bytes), std::nullopt, std::nullopt, r);
    }
    if (auto *storage = ServiceRegistry::find<PageSettingStorageLogic>())
        storage->upData();
}
