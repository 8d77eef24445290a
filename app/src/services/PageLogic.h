#pragma once

#include "services/PageBaseLogic.h"

// A page's logic with its state of type S, made with the logic. C++ reads the state typed
// through `pageState()`; the page's view declares the type once,
//
//     BasePage { id: base; logicType: "PageSettingWifiLogic" }
//     readonly property PageSettingWifiState pageState: base.state
//
// so that every binding below reads a typed state.
template <typename S> class PageLogic : public PageBaseLogic {
public:
    using State = S;

    explicit PageLogic(QObject *parent = nullptr) : PageBaseLogic(parent) { setState(new S()); }

    S *pageState() const { return static_cast<S *>(state()); }
};
