#include "node_config.h"
#include "paths.h"

#include "atomic_file.h"
#include "codes.h"

#include <nlohmann/json.hpp>
#include <sodium.h>
#include <toml++/toml.h>

#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace nodecore {

namespace {

// Reads an optional value of `section`.`key`; false when it is there with another type.
template <typename T> bool readValue(const toml::table &root, const char *section, const char *key, T &out) {
    const toml::node *node = root.at_path(std::string(section) + "." + key).node();
    if (node == nullptr)
        return true;
    if (const auto v = node->value_exact<T>()) {
        out = *v;
        return true;
    }
    return false;
}

std::string trimmed(const std::string &line) {
    const size_t b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = line.find_last_not_of(" \t\r");
    return line.substr(b, e - b + 1);
}

bool isHeader(const std::string &t) {
    return !t.empty() && t.front() == '[';
}

bool isBasicHeader(const std::string &t) {
    if (t.rfind("[Basic]", 0) != 0)
        return false;
    const std::string rest = trimmed(t.substr(7));
    return rest.empty() || rest.front() == '#';
}

bool isTokenLine(const std::string &t) {
    if (t.rfind("Token", 0) != 0)
        return false;
    const std::string rest = trimmed(t.substr(5));
    return !rest.empty() && rest.front() == '=';
}

// The file with Basic.Token set, edited line by line so that everything else stays as the
// member (or the client) wrote it.
std::string editToken(const std::string &text, const std::string &token) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::string tokenLine = "Token = \"" + token + "\"";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!isBasicHeader(trimmed(lines[i])))
            continue;
        size_t j = i + 1;
        for (; j < lines.size() && !isHeader(trimmed(lines[j])); ++j) {
            if (isTokenLine(trimmed(lines[j]))) {
                lines[j] = tokenLine;
                std::string out;
                for (const std::string &l : lines)
                    out += l + "\n";
                return out;
            }
        }
        lines.insert(lines.begin() + static_cast<long>(i) + 1, tokenLine);
        std::string out;
        for (const std::string &l : lines)
            out += l + "\n";
        return out;
    }
    std::string out = text;
    if (!out.empty() && out.back() != '\n')
        out += "\n";
    out += "\n[Basic]\n" + tokenLine + "\n";
    return out;
}

// The document without Basic.Token, for comparing everything else.
toml::table withoutToken(toml::table t) {
    if (toml::table *basic = t["Basic"].as_table()) {
        basic->erase("Token");
        if (basic->empty())
            t.erase("Basic");
    }
    return t;
}

// How the engine writes a whole document: strings as basic strings on one line, with escapes.
// The formatter's other string forms do not always read back as they were: a multi-line string
// starting with a line break loses it, a literal string may hold a real line break, a key may
// hold a real tab.
constexpr auto documentFlags =
    toml::toml_formatter::default_flags &
    ~(toml::format_flags::allow_literal_strings | toml::format_flags::allow_multi_line_strings |
      toml::format_flags::allow_real_tabs_in_strings);

std::string rendered(const toml::table &t) {
    std::ostringstream out;
    out << toml::toml_formatter(t, documentFlags);
    return out.str();
}

// Byte offset of a 1-based line and codepoint column of `text`; npos when it is not there.
size_t offsetOf(const std::string &text, const toml::source_position &at) {
    size_t offset = 0;
    for (toml::source_index line = 1; line < at.line; ++line) {
        offset = text.find('\n', offset);
        if (offset == std::string::npos)
            return std::string::npos;
        ++offset;
    }
    for (toml::source_index column = 1; column < at.column; ++column) {
        if (offset >= text.size() || text[offset] == '\n')
            return std::string::npos;
        ++offset;
        while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
            ++offset;
    }
    return offset;
}

// The numbers, dates and times of a whole document rewritten, spelled as the member wrote them
// (0x1F, 0o755, 0b1010, +0, -0, 1_000, 1e3): the writer knows only some of these notations.
// Each such value is swapped for a placeholder text, and the placeholder written is replaced by
// the value's own spelling from `text`.
class Spellings {
public:
    explicit Spellings(const std::string &text) : _text(text) {
        while (text.find(_mark) != std::string::npos)
            _mark += '~';
    }

    void keepIn(toml::node &node) {
        if (toml::table *table = node.as_table()) {
            for (auto &&[key, child] : *table) {
                if (auto mark = placeholderFor(child))
                    table->insert_or_assign(key, *mark);
                else
                    keepIn(child);
            }
        } else if (toml::array *array = node.as_array()) {
            for (auto it = array->begin(); it != array->end(); ++it) {
                if (auto mark = placeholderFor(*it))
                    it = array->replace(it, *mark);
                else
                    keepIn(*it);
            }
        }
    }

    std::string written(std::string out) const {
        for (size_t i = 0; i < _spellings.size(); ++i) {
            const std::string quoted = "\"" + _mark + std::to_string(i) + _mark + "\"";
            const size_t at = out.find(quoted);
            if (at != std::string::npos)
                out.replace(at, quoted.size(), _spellings[i]);
        }
        return out;
    }

private:
    std::optional<std::string> placeholderFor(const toml::node &node) {
        if (!node.is_number() && !node.is_date() && !node.is_time() && !node.is_date_time())
            return std::nullopt;
        const toml::source_region &where = node.source();
        const size_t begin = offsetOf(_text, where.begin);
        const size_t end = offsetOf(_text, where.end);
        if (begin == std::string::npos || end == std::string::npos || end <= begin)
            return std::nullopt;
        _spellings.push_back(_text.substr(begin, end - begin));
        return _mark + std::to_string(_spellings.size() - 1) + _mark;
    }

    const std::string &_text;
    std::string _mark = "~n~";
    std::vector<std::string> _spellings;
};

// Whether two documents hold the same values, compared as written (a NaN equals itself here).
bool sameValues(const toml::table &a, const toml::table &b) {
    return rendered(a) == rendered(b);
}

} // namespace

Outcome NodeConfig::load(const fs::path &repo, NodeConfig &out) {
    NodeConfig cfg;
    cfg.storagePath = utf8(repo / "storage");
    const fs::path file = repo / fileName;
    std::error_code ec;
    if (fs::exists(file, ec)) {
        std::string text;
        if (!fs::is_regular_file(file, ec) || !readFile(file, text))
            return {ConfigLocalDiskLoadError, "cannot read " + utf8(file)};
        toml::table root;
        try {
            root = toml::parse(text);
        } catch (const toml::parse_error &err) {
            return {ConfigInvalid, "config.toml is not valid TOML: " + std::string(err.description())};
        }
        const bool typesOk = readValue(root, "Basic", "Token", cfg.token) &&
                             readValue(root, "Network", "LocatorURL", cfg.locatorURL) &&
                             readValue(root, "Storage", "Path", cfg.storagePath) &&
                             readValue(root, "Storage", "StorageGB", cfg.storageGB) &&
                             readValue(root, "Bandwidth", "BandwidthUp", cfg.bandwidthUp) &&
                             readValue(root, "Bandwidth", "BandwidthDown", cfg.bandwidthDown) &&
                             readValue(root, "Netflow", "NetflowUp", cfg.netflowUp) &&
                             readValue(root, "Netflow", "NetflowDown", cfg.netflowDown);
        if (!typesOk)
            return {ConfigInvalid, "config.toml holds a value of the wrong type"};
        if (cfg.storageGB < 0 || cfg.bandwidthUp < 0 || cfg.bandwidthDown < 0 || cfg.netflowUp < 0 ||
            cfg.netflowDown < 0)
            return {ConfigInvalid, "config.toml holds a negative size or limit"};
    }
    if (cfg.storagePath.empty() || !fs::u8path(cfg.storagePath).is_absolute())
        return {ConfigStoragePathInvalid, "storage path \"" + cfg.storagePath + "\" is not an absolute path"};
    out = std::move(cfg);
    return {};
}

Outcome writeToken(const fs::path &repo, const std::string &token) {
    const fs::path file = repo / NodeConfig::fileName;
    std::string text;
    std::error_code ec;
    if (fs::exists(file, ec) && !readFile(file, text))
        return {ConfigLocalDiskLoadError, "cannot read " + utf8(file)};
    toml::table before;
    try {
        before = toml::parse(text);
    } catch (const toml::parse_error &err) {
        return {ConfigInvalid, "config.toml is not valid TOML: " + std::string(err.description())};
    }
    // What was edited holds the token and every other value of `expected`.
    auto sound = [&token](const std::string &edited, const toml::table &expected) {
        try {
            const toml::table after = toml::parse(edited);
            const auto value = after.at_path("Basic.Token").value<std::string>();
            return value && *value == token && sameValues(withoutToken(after), withoutToken(expected));
        } catch (const toml::parse_error &) {
            return false;
        }
    };
    std::string edited = editToken(text, token);
    if (!sound(edited, before)) {
        // An unusual layout (a dotted key, an inline table): rewrite the parsed document,
        // which keeps every value though not the comments.
        // The parsed nodes themselves are moved (a copy would lose where each value was written).
        toml::table merged = std::move(before);
        if (!merged["Basic"].is_table())
            merged.insert_or_assign("Basic", toml::table{});
        merged["Basic"].as_table()->insert_or_assign("Token", token);
        toml::table expected = toml::parse(text);
        if (!expected["Basic"].is_table())
            expected.insert_or_assign("Basic", toml::table{});
        expected["Basic"].as_table()->insert_or_assign("Token", token);
        Spellings spellings(text);
        spellings.keepIn(merged);
        edited = spellings.written(rendered(merged)) + "\n";
        if (!sound(edited, expected))
            return {ConfigInvalid, "config.toml holds values that cannot be written back unchanged"};
    }
    const std::string why = writeFileAtomically(file, edited);
    if (!why.empty())
        return {OpenPathError, why};
    return {};
}

std::string makeToken(const std::string &nodeId, const std::string &areaId) {
    nlohmann::ordered_json obj;
    obj["node_id"] = nodeId;
    obj["area_id"] = areaId;
    const std::string text = obj.dump();
    std::string out(sodium_base64_encoded_len(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char *>(text.data()),
                      text.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

} // namespace nodecore
