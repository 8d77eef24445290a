#include "kit/DialogHost.h"

#include "core/ServiceRegistry.h"

#include "kit/KitSingleton.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <coroutine>

// The answer of one dialog, and the coroutines awaiting it. It outlives the dialog's row, so that
// a coroutine awaiting a dialog that has just closed still reads the answer.
struct DialogHost::Answering {
    struct Waiter {
        std::coroutine_handle<> handle;
        bool ownerGone = false;
    };

    QString action; // the last press
    bool ended = false;
    std::vector<Waiter *> waiters;

    void forget(Waiter *waiter) { std::erase(waiters, waiter); }

    // Resumes each waiter once, in the order they came; a waiter resumed here may add or end
    // others (a coroutine that asks again awaits another dialog).
    void end() {
        ended = true;
        while (!waiters.empty()) {
            Waiter *waiter = waiters.front();
            waiters.erase(waiters.begin());
            waiter->handle.resume();
        }
    }
};

DialogHost *DialogHost::instance() {
    return &ServiceRegistry::instance<DialogHost>();
}

DialogHost *DialogHost::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

int DialogHost::open(DialogKind::Kind kind, const QVariantMap &props, ActionFn onAction, ClosedFn onClosed) {
    const int id = _nextId++;
    const int row = int(_entries.size());
    beginInsertRows({}, row, row);
    _entries.push_back(Entry{id, kind, props, std::move(onAction), std::move(onClosed), false,
                             std::make_shared<Answering>()});
    endInsertRows();
    emit countChanged();
    emit opened(id, kind);
    return id;
}

int DialogHost::openAsk(DialogKind::Kind kind, const QVariantMap &props, ClosedFn onClosed) {
    const int id = open(kind, props, {}, std::move(onClosed));
    // Found again: whoever heard `opened` may have opened or closed dialogs meanwhile.
    if (const int row = rowOf(id); row >= 0)
        _entries[row].asked = true;
    return id;
}

QCoro::Task<DialogAnswer> DialogHost::ask(QObject *owner, DialogKind::Kind kind, QVariantMap props) {
    return answer(owner, openAsk(kind, props));
}

QCoro::Task<DialogAnswer> DialogHost::ask(QObject *owner, ConfirmAsk what) {
    return answer(owner, openAsk(what));
}

QCoro::Task<DialogAnswer> DialogHost::ask(QObject *owner, ConfirmImageAsk what) {
    return answer(owner, openAsk(what));
}

namespace {

// Suspends the awaiting coroutine until the dialog's answer has come; leaves the waiter list if
// it goes away first, so that nothing resumes a coroutine twice or after its end.
template <typename Answering> class AwaitAnswer {
public:
    AwaitAnswer(std::shared_ptr<Answering> answering, typename Answering::Waiter &waiter)
        : _answering(std::move(answering)), _waiter(waiter) {}
    AwaitAnswer(const AwaitAnswer &) = delete;
    AwaitAnswer &operator=(const AwaitAnswer &) = delete;
    ~AwaitAnswer() { _answering->forget(&_waiter); }

    bool await_ready() const noexcept { return _answering->ended; }
    void await_suspend(std::coroutine_handle<> handle) {
        _waiter.handle = handle;
        _answering->waiters.push_back(&_waiter);
    }
    DialogAnswer await_resume() const {
        if (_waiter.ownerGone)
            throw DialogOwnerGone();
        return DialogAnswer{_answering->action};
    }

private:
    std::shared_ptr<Answering> _answering;
    typename Answering::Waiter &_waiter;
};

} // namespace

QCoro::Task<DialogAnswer> DialogHost::answer(QObject *owner, int id) {
    const int row = rowOf(id);
    if (row < 0)
        co_return DialogAnswer{};
    const std::shared_ptr<Answering> answering = _entries[row].answering;
    Answering::Waiter waiter;
    QMetaObject::Connection watch;
    if (owner != nullptr) {
        // The dialog goes with the object the answer was for.
        Answering::Waiter *mine = &waiter;
        watch = connect(owner, &QObject::destroyed, this, [this, id, mine] {
            mine->ownerGone = true;
            close(id);
        });
    }
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    co_return co_await AwaitAnswer<Answering>(answering, waiter);
}

void DialogHost::close(int id) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    // The row goes first, so that a callback may open the next dialog at once.
    beginRemoveRows({}, row, row);
    Entry entry = std::move(_entries[row]);
    _entries.erase(_entries.begin() + row);
    endRemoveRows();
    emit countChanged();
    emit closed(entry.id, entry.kind);
    if (entry.onClosed)
        entry.onClosed();
    entry.answering->end();
}

void DialogHost::act(int id, const QString &action) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    Entry &entry = _entries[row];
    entry.answering->action = action;
    if (entry.asked) {
        close(id);
        return;
    }
    // A copy: the handler may close the dialog, which removes the entry.
    const ActionFn handler = entry.onAction;
    if (handler)
        handler(id, action);
}

bool DialogHost::isOpen(int id) const {
    return rowOf(id) >= 0;
}

void DialogHost::update(int id, const QVariantMap &props) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    QVariantMap next = props;
    const QString source = QStringLiteral("source");
    if (_entries[row].kind == DialogKind::Hosted && !next.contains(source))
        next.insert(source, _entries[row].props.value(source));
    _entries[row].props = next;
    emit dataChanged(index(row), index(row), {PropsRole});
}

int DialogHost::topmost(DialogKind::Kind kind) const {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
        if (it->kind == kind)
            return it->id;
    return 0;
}

int DialogHost::topmostHosted(const QString &source) const {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
        if (it->kind == DialogKind::Hosted && it->props.value(QStringLiteral("source")).toString() == source)
            return it->id;
    return 0;
}

std::optional<DialogKind::Kind> DialogHost::kind(int id) const {
    const int row = rowOf(id);
    if (row < 0)
        return std::nullopt;
    return _entries[row].kind;
}

QVariantMap DialogHost::props(int id) const {
    const int row = rowOf(id);
    return row < 0 ? QVariantMap() : _entries[row].props;
}

void DialogHost::closeAll() {
    while (!_entries.empty())
        close(_entries.back().id);
}

int DialogHost::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(_entries.size());
}

QVariant DialogHost::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= int(_entries.size()))
        return {};
    const Entry &entry = _entries[index.row()];
    switch (role) {
    case DialogIdRole:
        return entry.id;
    case KindRole:
        return int(entry.kind);
    case PropsRole:
        return entry.props;
    default:
        return {};
    }
}

QHash<int, QByteArray> DialogHost::roleNames() const {
    return {{DialogIdRole, "dialogId"}, {KindRole, "kind"}, {PropsRole, "props"}};
}

int DialogHost::rowOf(int id) const {
    for (int row = 0; row < int(_entries.size()); ++row)
        if (_entries[row].id == id)
            return row;
    return -1;
}
