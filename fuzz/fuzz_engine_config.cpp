// The engine's configuration merge: a node configuration from disk is read (NodeConfig::load)
// and its token replaced in place (writeToken), keeping every other value. The input is the
// file's text, then optionally a NUL byte and the token (printable ASCII; the engine's tokens
// are Base64).
//
// Properties: when the text is TOML, the token is written, the file reads back as TOML with
// Basic.Token set and every other value unchanged, and what the daemon reads of it differs
// from before only in the token.

#include "FuzzSupport.h"

#include "node_config.h"

#include <toml++/toml.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The integers of a document in plain decimal: how a number is spelled is not its value.
void plainIntegers(toml::node &node) {
    if (toml::table *table = node.as_table()) {
        for (auto &&[key, child] : *table)
            plainIntegers(child);
    } else if (toml::array *array = node.as_array()) {
        for (toml::node &child : *array)
            plainIntegers(child);
    } else if (toml::value<int64_t> *integer = node.as_integer()) {
        integer->flags(toml::value_flags::none);
    }
}

bool sameExceptToken(const nodecore::NodeConfig &a, const nodecore::NodeConfig &b) {
    return a.locatorURL == b.locatorURL && a.storagePath == b.storagePath && a.storageGB == b.storageGB &&
           a.bandwidthUp == b.bandwidthUp && a.bandwidthDown == b.bandwidthDown &&
           a.netflowUp == b.netflowUp && a.netflowDown == b.netflowDown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input = fuzz::bytes(data, size);
    const std::size_t cut = input.find('\0');
    const std::string text(input.substr(0, cut));
    std::string token = "eyJub2RlX2lkIjoiZnV6eiJ9";
    if (cut != std::string_view::npos) {
        token.clear();
        for (char c : input.substr(cut + 1))
            if (c >= 0x20 && c < 0x7f)
                token += c;
    }

    const fs::path repo = fuzz::scratchDir() / "repo";
    std::error_code ec;
    fs::remove_all(repo, ec);
    fs::create_directories(repo);
    {
        std::ofstream out(repo / nodecore::NodeConfig::fileName, std::ios::binary);
        out.write(text.data(), std::streamsize(text.size()));
    }

    nodecore::NodeConfig before;
    const nodecore::Outcome loaded = nodecore::NodeConfig::load(repo, before);

    toml::table original;
    try {
        original = toml::parse(text);
    } catch (const toml::parse_error &) {
        FUZZ_CHECK(!loaded.ok(), "a text that is not TOML is refused");
        FUZZ_CHECK(!nodecore::writeToken(repo, token).ok(),
                   "no token is written into a text that is not TOML");
        FUZZ_CHECK(readAll(repo / nodecore::NodeConfig::fileName) == text,
                   "a refused file is left as it was");
        return 0;
    }

    const nodecore::Outcome written = nodecore::writeToken(repo, token);
    FUZZ_CHECK(written.ok(), "the token is written into any TOML document");
    const std::string edited = readAll(repo / nodecore::NodeConfig::fileName);
    toml::table after;
    try {
        after = toml::parse(edited);
    } catch (const toml::parse_error &) {
        FUZZ_CHECK(false, "the merged file is TOML");
    }
    const auto value = after.at_path("Basic.Token").value<std::string>();
    FUZZ_CHECK(value && *value == token, "Basic.Token holds the token");
    if (original["Basic"].is_table() || !original.contains("Basic")) {
        toml::table expected = original;
        if (!expected.contains("Basic"))
            expected.insert("Basic", toml::table{});
        expected["Basic"].as_table()->insert_or_assign("Token", token);
        // Compared as written: toml++ compares floats by value, and NaN differs from itself.
        plainIntegers(expected);
        plainIntegers(after);
        std::ostringstream a, b;
        a << expected;
        b << after;
        FUZZ_CHECK(a.str() == b.str(), "every other value is kept");
    }

    nodecore::NodeConfig merged;
    const nodecore::Outcome reloaded = nodecore::NodeConfig::load(repo, merged);
    if (loaded.ok()) {
        FUZZ_CHECK(reloaded.ok(), "a configuration the daemon read is still read after the merge");
        FUZZ_CHECK(merged.token == token, "the daemon reads the new token");
        FUZZ_CHECK(sameExceptToken(before, merged), "the daemon reads the same values but the token");
    }
    return 0;
}
