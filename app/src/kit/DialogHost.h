#pragma once

#include "kit/DialogAsk.h"
#include "kit/DialogKind.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QJSEngine;

// The stack of open dialogs and sheets, top last. Helpers open a dialog of a kind with its texts;
// the overlay view draws one view per row and reports every button press back through `act`.
// What a press does is decided by the helper that opened the dialog, never by the view.
//
// A dialog can also be asked: `ask` opens it and ends with the member's answer, so that a flow
// asks and acts in one function:
//
//     const DialogAnswer answer = co_await DialogHost::instance()->ask(this, ConfirmAsk{…});
//     if (!answer.confirmed())
//         co_return;
//
// Any press on an asked dialog closes it and ends the ask with the press's action; a dialog
// closed otherwise (`close`, `closeAll`) ends it with a closed answer. Each awaiting coroutine
// is resumed once. When the owner named in the ask is destroyed first, the dialog closes and the
// awaiting coroutine ends with DialogOwnerGone instead of going on.
class DialogHost : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Roles { DialogIdRole = Qt::UserRole + 1, KindRole, PropsRole };

    using ActionFn = std::function<void(int id, const QString &action)>;
    using ClosedFn = std::function<void()>;

    static DialogHost *instance();
    static DialogHost *create(QQmlEngine *, QJSEngine *);

    // Opens a dialog on top of the others and returns its id. `onAction` runs for every press the
    // view reports; `onClosed` runs once, however the dialog goes away.
    int open(DialogKind::Kind kind, const QVariantMap &props, ActionFn onAction, ClosedFn onClosed = {});
    // Opens an asked dialog (see above) and returns its id; its answer is awaited with `answer`.
    // `onClosed` runs once, however it goes, before the answer is given.
    int openAsk(DialogKind::Kind kind, const QVariantMap &props, ClosedFn onClosed = {});
    int openAsk(const ConfirmAsk &what) { return openAsk(DialogKind::ConfirmTip, what.props()); }
    int openAsk(const ConfirmImageAsk &what) { return openAsk(DialogKind::ConfirmImage, what.props()); }
    // Ends when the dialog `id` closes, with the last button pressed on it (a closed answer when
    // none was, or when it is not open). `owner` (may be null) is the object the awaiting
    // coroutine works for.
    QCoro::Task<DialogAnswer> answer(QObject *owner, int id);
    // openAsk, then answer.
    QCoro::Task<DialogAnswer> ask(QObject *owner, DialogKind::Kind kind, QVariantMap props);
    QCoro::Task<DialogAnswer> ask(QObject *owner, ConfirmAsk what);
    QCoro::Task<DialogAnswer> ask(QObject *owner, ConfirmImageAsk what);
    // Closes the dialog when it is open; nothing otherwise.
    Q_INVOKABLE void close(int id);
    // A button of the dialog's view was pressed.
    Q_INVOKABLE void act(int id, const QString &action);
    Q_INVOKABLE bool isOpen(int id) const;
    // Replaces the texts of an open dialog (a hosted one keeps its "source").
    void update(int id, const QVariantMap &props);

    int count() const { return int(_entries.size()); }
    // Id of the topmost dialog of that kind, or 0.
    int topmost(DialogKind::Kind kind) const;
    // Id of the topmost hosted dialog showing the QML file `source`, or 0.
    int topmostHosted(const QString &source) const;
    // The kind of an open dialog; nothing when it is not open.
    std::optional<DialogKind::Kind> kind(int id) const;
    QVariantMap props(int id) const;
    // Closes every dialog (tests, and the end of the run).
    void closeAll();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();
    void opened(int id, DialogKind::Kind kind);
    void closed(int id, DialogKind::Kind kind);

private:
    friend class ServiceRegistry; // makes the one instance of the run
    DialogHost() = default;

    struct Answering; // the answer of one dialog and the coroutines awaiting it
    struct Entry {
        int id;
        DialogKind::Kind kind;
        QVariantMap props;
        ActionFn onAction;
        ClosedFn onClosed;
        bool asked = false;
        std::shared_ptr<Answering> answering;
    };
    int rowOf(int id) const;

    std::vector<Entry> _entries;
    int _nextId = 1;
};
