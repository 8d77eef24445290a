#pragma once

#include <QObject>

#include <memory>
#include <typeindex>
#include <unordered_map>

// The app-wide registry of services and page logics, one instance per type. A registered
// object lives as long as the registry keeps it; `find` answers null for a type never
// registered, which callers rely on (a page that has not been built has no logic yet).
class ServiceRegistry {
public:
    template <typename T> static T *put(std::unique_ptr<T> service) {
        T *raw = service.get();
        auto &slot = services()[std::type_index(typeid(T))];
        slot = std::unique_ptr<QObject>(service.release());
        return raw;
    }

    template <typename T> static T *find() {
        auto &all = services();
        auto it = all.find(std::type_index(typeid(T)));
        return it == all.end() ? nullptr : static_cast<T *>(it->second.get());
    }

    template <typename T> static void remove() { services().erase(std::type_index(typeid(T))); }

    // Drops every registered object (tests start each case from an empty registry).
    static void clear() { services().clear(); }

private:
    static std::unordered_map<std::type_index, std::unique_ptr<QObject>> &services() {
        static std::unordered_map<std::type_index, std::unique_ptr<QObject>> all;
        return all;
    }
};
