#pragma once

#include "pages/setting/storage/PageHistoryState.h"
#include "services/PageLogic.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The migration history page, shown inside the storage pane: its records follow the storage
// pane's historyList, and a row's link deletes what its migration left behind (never the folder
// the node stores in now, the preference "newStorePath").
class PageHistoryLogic : public PageLogic<PageHistoryState> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PageHistoryState *pageState READ pageState CONSTANT)
public:
    explicit PageHistoryLogic(QObject *parent);

    static PageHistoryLogic *create(QQmlEngine *, QJSEngine *) {
        return registeredPageLogic<PageHistoryLogic>();
    }

    // The page was built: reads "newStorePath" again.
    Q_INVOKABLE void onBuild();
    QString newStorePath() const { return _newStorePath; }

    // The link of row `index`.
    Q_INVOKABLE void onDelete(int index);
    QCoro::Task<> onDed(QString path, int index);

    // A size text that means nothing is left: "0KB", "0.0KB", "0", "0.0" (and none at all).
    static bool isNULL(const QString &size);
    // The row of `record` at `index` as the page shows it, in the current language.
    static QVariantMap rowOf(const QVariantMap &record, int index, int deleteState, int deletingIndex,
                             bool chinese);

private:
    void followHistory();
    void refreshRows();

    QString _newStorePath;
};
