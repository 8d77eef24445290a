/*
 * Reads TOML text into an ordered list of named sections and writes it back out. parse keeps only
 * the top-level tables, in the order they appear in the source, and copies each one's keys into a
 * TomlSection in source order too. A later toToml therefore follows the document's layout rather
 * than the table's own iteration order. toToml writes one key per line, with nested tables and
 * arrays inline and keys quoted when not bare. toString gives a one-line readable view of the same
 * data.
 */
#include "bridge/KvMap.h"

#include "bridge/BridgeError.h"

#include <QFile>

#include <algorithm>
#include <sstream>

namespace {

// Keeps non-ASCII characters and tabs literal inside written strings instead of escaping them.
constexpr auto valueFlags =
    toml::format_flags::allow_unicode_strings | toml::format_flags::allow_real_tabs_in_strings;

// Compares source positions, line first and then column.
bool before(const toml::source_region &a, const toml::source_region &b) {
    if (a.begin.line != b.begin.line)
        return a.begin.line < b.begin.line;
    return a.begin.column < b.begin.column;
}

// The entries of a table in the order they appear in the document.
std::vector<std::pair<const toml::key *, const toml::node *>> inDocumentOrder(const toml::table &table) {
    std::vector<std::pair<const toml::key *, const toml::node *>> items;
    for (auto &&[key, node] : table)
        items.emplace_back(&key, &node);
    // Sorting by each key's source position restores the order of the text; stable_sort keeps the
    // table's own order for keys whose positions are equal.
    std::stable_sort(items.begin(), items.end(), [](const auto &a, const auto &b) {
        return before(a.first->source(), b.first->source());
    });
    return items;
}

} // namespace

KvMap KvMap::parse(std::string_view text, const std::string &sourceName) {
    toml::table root;
    try {
        // A parse error becomes a BridgeError naming the source ("the document" when it has no
        // name), the line, the column and the library's description.
        root = toml::parse(text, sourceName);
    } catch (const toml::parse_error &error) {
        const auto &at = error.source().begin;
        throw BridgeError(QStringLiteral("%1 is not valid TOML (line %2, column %3): %4")
                              .arg(QString::fromStdString(sourceName.empty() ? "the document" : sourceName))
                              .arg(at.line)
                              .arg(at.column)
                              .arg(QString::fromUtf8(error.description().data(),
                                                     static_cast<qsizetype>(error.description().size()))));
    }
    KvMap map;
    for (const auto &[key, node] : inDocumentOrder(root)) {
        const toml::table *table = node->as_table();
        // Top-level values outside any section are skipped, so only keys under a section survive
        // into the map.
        if (table == nullptr)
            continue;
        TomlSection &section = map.addSection(std::string(key->str()));
        for (const auto &[childKey, child] : inDocumentOrder(*table))
            section.set(std::string(childKey->str()), *child);
    }
    return map;
}

KvMap KvMap::parseFile(const QString &path) {
    QFile file(path);
    // The path doubles as the source name, so parse errors say which file failed.
    if (!file.open(QIODevice::ReadOnly))
        throw BridgeError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    return parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), path.toStdString());
}

// Linear search by name; returns null when the name is absent, so callers must check the result.
TomlSection *KvMap::section(const std::string &name) {
    for (auto &s : _sections)
        if (s.first == name)
            return &s.second;
    return nullptr;
}

const TomlSection *KvMap::section(const std::string &name) const {
    for (const auto &s : _sections)
        if (s.first == name)
            return &s.second;
    return nullptr;
}

// A repeated name returns the existing section, so names stay unique and keep their first
// position.
TomlSection &KvMap::addSection(const std::string &name) {
    if (TomlSection *existing = section(name))
        return *existing;
    _sections.emplace_back(name, TomlSection());
    return _sections.back().second;
}

std::string KvMap::renderKey(const std::string &key) {
    // A key stays bare only if it is non-empty and every byte is A–Z, a–z, 0–9, _ or -. For
    // example, storage_path stays bare, while "my key", an empty key, or one with non-ASCII bytes
    // is written as a quoted string.
    const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
    if (bare)
        return key;
    std::ostringstream out;
    out << toml::toml_formatter(toml::value<std::string>(key), toml::format_flags::allow_unicode_strings);
    return out.str();
}

std::string KvMap::renderValue(const toml::node &node) {
    // Tables nested in a value are written inline, so a section's keys stay on their own lines.
    // Their keys go through renderKey like a section's own: the library's writer leaves a key
    // holding a tab, a line break or an apostrophe bare, which no reader accepts. The depth is
    // bounded by the TOML reader's own limit on nesting.
    if (const toml::table *table = node.as_table()) {
        if (table->empty())
            return "{}";
        std::string out = "{ ";
        bool first = true;
        for (const auto &[key, child] : inDocumentOrder(*table)) {
            out += (first ? "" : ", ") + renderKey(std::string(key->str())) + " = " + renderValue(*child);
            first = false;
        }
        return out + " }";
    }
    if (const toml::array *array = node.as_array()) {
        if (array->empty())
            return "[]";
        std::string out = "[ ";
        // Each element goes through renderValue, so a table inside an array is also inline; for
        // example [1, {a = 2}] becomes "[ 1, { a = 2 } ]".
        for (size_t i = 0; i < array->size(); ++i)
            out += (i == 0 ? "" : ", ") + renderValue(*array->get(i));
        return out + " ]";
    }
    // Scalars (strings, numbers, booleans, dates and times) go to the library's formatter with
    // valueFlags.
    std::ostringstream out;
    out << toml::toml_formatter(node, valueFlags);
    return out.str();
}

std::string KvMap::toToml() const {
    std::string out;
    // Sections are separated by one blank line. For example, a section a holding b = 1 renders
    // "[a]\nb = 1\n".
    for (const auto &[name, section] : _sections) {
        if (!out.empty())
            out += '\n';
        out += '[' + renderKey(name) + "]\n";
        for (const auto &[key, value] : section.entries())
            out += renderKey(key) + " = " + renderValue(*value) + '\n';
    }
    return out;
}

QString KvMap::toString() const {
    QStringList sections;
    for (const auto &[name, section] : _sections) {
        QStringList keys;
        for (const auto &[key, value] : section.entries()) {
            // Strings are shown as their raw text, without quotes or escapes; other values use
            // their TOML rendering. A section a with k = "x" and n = 1 thus shows as {a: {k: x, n:
            // 1}}.
            const QString text = value->is_string() ? QString::fromStdString(**value->as_string())
                                                    : QString::fromStdString(renderValue(*value));
            keys << QString::fromStdString(key) + QStringLiteral(": ") + text;
        }
        sections << QString::fromStdString(name) + QStringLiteral(": {") + keys.join(QStringLiteral(", ")) +
                        QLatin1Char('}');
    }
    return QLatin1Char('{') + sections.join(QStringLiteral(", ")) + QLatin1Char('}');
}
