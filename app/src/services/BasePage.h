#pragma once

#include "core/ServiceRegistry.h"
#include "services/PageBaseLogic.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

// The base of a page: placed in the page's view, it gets the page's logic by the logic's
// registered name (making it and registering it in the service registry the first time the page
// is built; later builds reuse the registered one) and takes the logic's state. `logic` and
// `state` are each set once; a second assignment is refused as an error.
//
//     BasePage { id: base; logicType: "PageSettingWifiLogic" }
//     Text { text: base.state.title }
class BasePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString logicType READ logicType WRITE setLogicType NOTIFY logicChanged)
    Q_PROPERTY(PageBaseLogic *logic READ logic NOTIFY logicChanged)
    Q_PROPERTY(QObject *state READ state NOTIFY stateChanged)
public:
    using Factory = std::function<PageBaseLogic *()>;

    explicit BasePage(QObject *parent = nullptr);
    ~BasePage() override;

    // Makes a logic type known to pages by its name.
    template <typename L> static void registerLogic(const QString &name) {
        factories().insert(name, [] { return static_cast<PageBaseLogic *>(logicFor<L>()); });
    }
    // The registered logic of that type, made and registered when there is none yet.
    template <typename L> static L *logicFor() {
        if (L *found = ServiceRegistry::find<L>())
            return found;
        return ServiceRegistry::put<L>(std::make_unique<L>());
    }
    static bool isKnownLogic(const QString &name) { return factories().contains(name); }

    // Takes the logic of that type and its state (the C++ form of the page's construction).
    template <typename L> L *attach() {
        L *made = logicFor<L>();
        return setLogic(made) && setState(made->state()) ? made : nullptr;
    }

    QString logicType() const { return _logicType; }
    // Gets the logic registered under `name` and takes its state.
    void setLogicType(const QString &name);

    PageBaseLogic *logic() const { return _logic; }
    QObject *state() const { return _state; }
    // Each succeeds once; a second assignment leaves the first value and reports an error.
    bool setLogic(PageBaseLogic *logic);
    bool setState(QObject *state);

signals:
    void logicChanged();
    void stateChanged();

private:
    static QHash<QString, Factory> &factories();
    void reportError(const QString &message);

    QString _logicType;
    QPointer<PageBaseLogic> _logic;
    QPointer<QObject> _state;
    bool _logicSet = false;
    bool _stateSet = false;
};
