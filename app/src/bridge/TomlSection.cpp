/*
 * Keeps a section's keys in a vector searched in order, so each lookup, replacement and removal
 * scans by key, and insertion order stays the document order.
 */
#include "bridge/TomlSection.h"

#include <algorithm>

const toml::node *TomlSection::find(const std::string &key) const {
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry &e) { return e.first == key; });
    return it == _entries.end() ? nullptr : it->second.get();
}

void TomlSection::set(const std::string &key, Value value) {
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry &e) { return e.first == key; });
    // Replacing a value keeps the key in its place; only a new key goes to the end.
    if (it != _entries.end())
        it->second = std::move(value);
    else
        _entries.emplace_back(key, std::move(value));
}

void TomlSection::set(const std::string &key, const toml::node &node) {
    set(key, copyOf(node));
}

bool TomlSection::remove(const std::string &key) {
    const auto it =
        std::find_if(_entries.begin(), _entries.end(), [&](const Entry &e) { return e.first == key; });
    if (it == _entries.end())
        return false;
    _entries.erase(it);
    return true;
}

// visit calls the lambda with the node's concrete type, so the shared copy keeps that type instead
// of being cut down to toml::node.
TomlSection::Value TomlSection::copyOf(const toml::node &node) {
    return node.visit(
        [](const auto &n) -> Value { return std::make_shared<std::remove_cvref_t<decltype(n)>>(n); });
}
