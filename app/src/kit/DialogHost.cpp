#include "kit/DialogHost.h"

#include "core/ServiceRegistry.h"

#include "kit/KitSingleton.h"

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
    _entries.push_back(Entry{id, kind, props, std::move(onAction), std::move(onClosed)});
    endInsertRows();
    emit countChanged();
    emit opened(id, kind);
    return id;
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
}

void DialogHost::act(int id, const QString &action) {
    const int row = rowOf(id);
    if (row < 0)
        return;
    // A copy: the handler may close the dialog, which removes the entry.
    const ActionFn handler = _entries[row].onAction;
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
    _entries[row].props = props;
    emit dataChanged(index(row), index(row), {PropsRole});
}

int DialogHost::topmost(DialogKind::Kind kind) const {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it)
        if (it->kind == kind)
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
