#pragma once

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

// The app-wide registry of services and page logics, one object per type: the one way a part
// of the client finds another. `find` answers null for a type never registered, which callers
// rely on (a page that has not been built has no logic yet); `instance` makes the object on
// first use. Tests swap a service by registering their own (`use`, not owned).
//
// The registry is emptied on the program's exit path (`clear`), newest first, so that no
// service outlives the application object or is destroyed by a static destructor.
class ServiceRegistry {
public:
    // Registers an object the registry owns, replacing (and destroying) an earlier one.
    template <typename T> static T *put(std::unique_ptr<T> service) {
        T *raw = service.release();
        store(std::type_index(typeid(T)), raw, [raw] { delete raw; });
        return raw;
    }

    // Registers an object owned elsewhere; null removes the entry.
    template <typename T> static T *use(T *service) {
        if (service == nullptr)
            remove<T>();
        else
            store(std::type_index(typeid(T)), service, {});
        return service;
    }

    template <typename T> static T *find() {
        auto &all = entries();
        auto it = all.find(std::type_index(typeid(T)));
        return it == all.end() ? nullptr : static_cast<T *>(it->second.object);
    }

    // The registered object, made with its default constructor on first use.
    template <typename T> static T &instance() {
        if (T *found = find<T>())
            return *found;
        return *put(std::unique_ptr<T>(new T()));
    }

    template <typename T> static void remove() { erase(std::type_index(typeid(T))); }

    // Drops every registered object, newest first (the exit path; tests between cases).
    static void clear();

private:
    struct Entry {
        void *object = nullptr;
        std::function<void()> destroy; // empty for objects owned elsewhere
        unsigned long long order = 0;
    };
    static void store(std::type_index type, void *object, std::function<void()> destroy);
    static void erase(std::type_index type);
    static std::unordered_map<std::type_index, Entry> &entries();
};
