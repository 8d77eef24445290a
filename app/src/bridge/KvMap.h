#pragma once

#include "bridge/TomlSection.h"

#include <QString>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The node configuration as a two-level map: TOML section, key, value. Sections and keys keep
// the order of the document they were read from (the TOML library sorts its own tables, so
// the order is taken from the source positions and kept here). Keys at the top level of a
// document that are not sections have no place in the node configuration and are not kept.
class KvMap {
public:
    using Section = std::pair<std::string, TomlSection>;

    // Parses a TOML document; fails with a BridgeError that names `sourceName` and the cause.
    static KvMap parse(std::string_view text, const std::string &sourceName = {});
    static KvMap parseFile(const QString &path);

    bool isEmpty() const { return _sections.empty(); }
    bool contains(const std::string &name) const { return section(name) != nullptr; }
    TomlSection *section(const std::string &name);
    const TomlSection *section(const std::string &name) const;
    // The section of that name, appended empty when absent.
    TomlSection &addSection(const std::string &name);
    const std::vector<Section> &sections() const { return _sections; }

    // The document as TOML text: one table per section, keys in order, each value of its type.
    std::string toToml() const;
    // {section: {key: value, ...}, ...}, texts unquoted.
    QString toString() const;

    // One value as TOML text (a table inside a section is written inline).
    static std::string renderValue(const toml::node &node);
    // A key or section name, bare when TOML allows it, quoted otherwise.
    static std::string renderKey(const std::string &key);

private:
    std::vector<Section> _sections;
};
