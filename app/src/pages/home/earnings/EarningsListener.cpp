/*
 * Lets several views share one listener slot on a reward model. A process-wide table notes which
 * EarningsListener last registered each model, key and id. Only that listener removes the model's
 * listener when it stops. listen always stops first, and the destructor stops too.
 */
#include "EarningsListener.h"

#include <QHash>

namespace {

// Which listener holds each (model, key, id) at the moment.
QHash<QString, const EarningsListener *> &holders() {
    static QHash<QString, const EarningsListener *> table;
    return table;
}

QString slot(const MinerInfo *info, const QString &key, const QString &id) {
    return QString::number(reinterpret_cast<quintptr>(info), 16) + QLatin1Char('/') + key + QLatin1Char('/') +
           id;
}

} // namespace

EarningsListener::EarningsListener(QString key, QString id, std::function<void()> callback)
    : _key(std::move(key)), _id(std::move(id)), _callback(std::move(callback)) {}

EarningsListener::~EarningsListener() {
    stop();
}

void EarningsListener::listen(MinerInfo *info) {
    if (info == _info && info)
        return;
    stop();
    _info = info;
    if (!info)
        return;
    _slot = slot(info, _key, _id);
    holders().insert(_slot, this);
    info->addListener(_key, _id, _callback);
}

void EarningsListener::stop() {
    // When a newer listener has taken the slot, this one only forgets its own state and leaves the
    // model's listener alone. A model that was already destroyed leaves _info null and is not
    // called.
    if (!_slot.isEmpty() && holders().value(_slot) == this) {
        holders().remove(_slot);
        if (_info)
            _info->removeListener(_key, _id);
    }
    _slot.clear();
    _info = nullptr;
}
