#include "pages/setting/storage/StorageMigration.h"

#include "core/ServiceRegistry.h"

StorageMigration &StorageMigration::instance() {
    return ServiceRegistry::instance<StorageMigration>();
}

QCoro::Task<> StorageMigration::onChangePath(QPointer<QObject> context, QString currentPath) {
    Q_UNUSED(context);
    Q_UNUSED(currentPath);
    co_return;
}

QCoro::Task<> StorageMigration::clearStorage() {
    co_return;
}
