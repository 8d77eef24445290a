#pragma once

#include "core/ServiceRegistry.h"
#include "services/PageBaseLogic.h"

#include <QQmlEngine>

#include <memory>

// A page's logic with its state of type S, made with the logic. C++ reads the state typed
// through `pageState()`.
//
// A page finds its logic by the logic's type: each concrete logic is a QML singleton whose
// `create()` returns `registeredPageLogic<L>()`, the logic registered in the service registry
// (made and registered the first time a page asks; later pages, and later engines, get the same
// one; a test registers its own with `ServiceRegistry::use<L>` before the view first reads it).
// The concrete logic also names the state's type for QML,
//
//     Q_PROPERTY(PageSettingWifiState *pageState READ pageState CONSTANT)
//
// so that the view reads a typed state:
//
//     readonly property PageSettingWifiLogic logic: PageSettingWifiLogic
//     readonly property PageSettingWifiState pageState: logic.pageState
template <typename S> class PageLogic : public PageBaseLogic {
public:
    using State = S;

    explicit PageLogic(QObject *parent = nullptr) : PageBaseLogic(parent) { setState(new S()); }

    S *pageState() const { return static_cast<S *>(state()); }
};

// The registered logic of type L, made and registered when there is none yet. The registry
// keeps it: the QML engine that asked for it never deletes it.
//
// A page logic has no default constructor (it takes its parent): QML makes a singleton that has
// one by that constructor instead of asking `create()`, and the view would get a logic of its own
// that nobody else finds.
template <typename L> L *registeredPageLogic() {
    L *logic = ServiceRegistry::find<L>();
    if (logic == nullptr)
        logic = ServiceRegistry::put<L>(std::make_unique<L>(nullptr));
    QQmlEngine::setObjectOwnership(logic, QQmlEngine::CppOwnership);
    return logic;
}
