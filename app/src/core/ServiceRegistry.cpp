#include "core/ServiceRegistry.h"

#include <algorithm>

namespace {
unsigned long long nextOrder = 0;
} // namespace

std::unordered_map<std::type_index, ServiceRegistry::Entry> &ServiceRegistry::entries() {
    // Only pointers: the objects themselves are freed by `clear` or `remove`, never at static
    // destruction.
    static auto *all = new std::unordered_map<std::type_index, Entry>();
    return *all;
}

void ServiceRegistry::store(std::type_index type, void *object, std::function<void()> destroy) {
    erase(type);
    entries()[type] = Entry{object, std::move(destroy), nextOrder++};
}

void ServiceRegistry::erase(std::type_index type) {
    auto &all = entries();
    auto it = all.find(type);
    if (it == all.end())
        return;
    std::function<void()> destroy = std::move(it->second.destroy);
    all.erase(it);
    // A destructor may look up other services: it runs once the entry is gone.
    if (destroy)
        destroy();
}

void ServiceRegistry::clear() {
    auto &all = entries();
    while (!all.empty()) {
        auto newest = std::max_element(all.begin(), all.end(), [](const auto &a, const auto &b) {
            return a.second.order < b.second.order;
        });
        erase(newest->first);
    }
}
