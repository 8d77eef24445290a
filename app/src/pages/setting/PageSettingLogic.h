#pragma once

#include "pages/setting/PageSettingState.h"
#include "services/PageLogic.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

// The settings page: a menu of four entries and the pane of the selected one. Selecting an
// entry refreshes that pane's logic when the pane has been shown before (its logic is
// registered the first time its pane is built; until then there is nothing to refresh).
class PageSettingLogic : public PageLogic<PageSettingState> {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PageSettingState *pageState READ pageState CONSTANT)
public:
    explicit PageSettingLogic(QObject *parent);
    ~PageSettingLogic() override;

    static PageSettingLogic *create(QQmlEngine *, QJSEngine *) {
        return registeredPageLogic<PageSettingLogic>();
    }

    // A tap on entry `index`.
    Q_INVOKABLE void select(int index);
    // Runs the refresh of the pane at `index`; false when its logic is not registered yet.
    static bool refreshPane(int index);
};
