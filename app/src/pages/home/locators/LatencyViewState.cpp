/*
 * Lets a QML pill reach the shared latency provider, making it and later removing it from the
 * registry only when the pill is allowed to make it.
 */
#include "pages/home/locators/LatencyViewState.h"

#include "core/ServiceRegistry.h"
#include "pages/home/locators/DialogLatencySelectHelper.h"
#include "pages/home/locators/LatencyDataProvider.h"

LatencyViewState::LatencyViewState(QObject *parent) : QObject(parent) {}

LatencyViewState::~LatencyViewState() {
    // Removes the registry entry only if this pill made the provider and the registered one is
    // still that same provider.
    if (_owns && ServiceRegistry::find<LatencyDataProvider>() == _provider.data())
        ServiceRegistry::remove<LatencyDataProvider>();
}

void LatencyViewState::componentComplete() {
    _provider = LatencyDataProvider::shared();
    if (_provider == nullptr && _makesProvider) {
        _provider = ServiceRegistry::put(std::make_unique<LatencyDataProvider>());
        _owns = true;
    }
    emit providerChanged();
}

void LatencyViewState::open(QQuickItem *pill) {
    DialogLatencySelectHelper::showLatencyHelper(pill);
}
