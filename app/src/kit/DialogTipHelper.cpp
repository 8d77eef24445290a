#include "kit/DialogTipHelper.h"

#include "core/ServiceRegistry.h"

#include "kit/KitSingleton.h"

#include <QDebug>

DialogTipHelper *DialogTipHelper::instance() {
    return &ServiceRegistry::instance<DialogTipHelper>();
}

DialogTipHelper *DialogTipHelper::create(QQmlEngine *, QJSEngine *) {
    return kitSingleton(instance());
}

bool DialogTipHelper::show(const QVariantMap &map, TipType type) {
    if (!_guard.acquire())
        return false;
    _title = map.value(QStringLiteral("error")).toString();
    _msg = map.value(QStringLiteral("msg")).toString();
    _color = colorOf(type);
    ++_toastId;
    emit toastChanged();
    emit showingChanged();
    return true;
}

void DialogTipHelper::close() {
    if (!_guard.isSet())
        return;
    _guard.release();
    emit showingChanged();
}

void DialogTipHelper::tapped() {
    qDebug().noquote() << QStringLiteral("Toast %1 tapped").arg(_toastId);
}

QColor DialogTipHelper::colorOf(TipType type) {
    switch (type) {
    case Warning:
        return QColor(0xFF, 0x6E, 0x40); // deep orange accent
    case Info:
        return QColor(0x21, 0x96, 0xF3);
    case Success:
        return QColor(0x4C, 0xAF, 0x50);
    case Error:
        return QColor(0xF4, 0x43, 0x36);
    default:
        return QColor(Qt::black);
    }
}
