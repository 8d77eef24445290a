#pragma once

#include <toml++/toml.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One section of the node configuration: its keys in document order, each with a TOML value
// of its own type. Values are immutable and shared between copies; setting a key replaces its
// value in place, or appends the key when the section does not hold it yet.
class TomlSection {
public:
    using Value = std::shared_ptr<const toml::node>;
    using Entry = std::pair<std::string, Value>;

    bool contains(const std::string &key) const { return find(key) != nullptr; }
    // The value under `key`, or null.
    const toml::node *find(const std::string &key) const;
    void set(const std::string &key, Value value);
    // A copy of `node` under `key`.
    void set(const std::string &key, const toml::node &node);
    bool remove(const std::string &key);

    const std::vector<Entry> &entries() const { return _entries; }
    bool isEmpty() const { return _entries.empty(); }

    // A copy of any TOML node, held as a shared immutable value.
    static Value copyOf(const toml::node &node);

private:
    std::vector<Entry> _entries;
};
