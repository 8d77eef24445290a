// The client's TOML configuration reading and writing (KvMap), differential round trip against
// toml++: any document KvMap reads is written as TOML that toml++ reads back with the same
// sections, keys, values and types; writing what was read back gives the same text again.

#include "FuzzSupport.h"

#include "bridge/BridgeError.h"
#include "bridge/KvMap.h"

#include <toml++/toml.h>

#include <cmath>

namespace {

// Compares two toml++ nodes by type and value. The type check comes first, so every branch below
// may cast b to the same kind as a without a null check. Tables must have the same size and each
// key of a must be found in b, so key order does not matter; arrays compare element by element in
// order.
bool sameValue(const toml::node &a, const toml::node &b) {
    if (a.type() != b.type())
        return false;
    if (const toml::table *ta = a.as_table()) {
        const toml::table &tb = *b.as_table();
        if (ta->size() != tb.size())
            return false;
        for (const auto &[key, child] : *ta) {
            const toml::node *other = tb.get(key.str());
            if (other == nullptr || !sameValue(child, *other))
                return false;
        }
        return true;
    }
    if (const toml::array *aa = a.as_array()) {
        const toml::array &ab = *b.as_array();
        if (aa->size() != ab.size())
            return false;
        for (size_t i = 0; i < aa->size(); ++i)
            if (!sameValue(*aa->get(i), *ab.get(i)))
                return false;
        return true;
    }
    // Any two NaNs count as equal, and zeros must agree in sign: for x = -0.0 and y = 0.0, x == y
    // holds but the sign bits differ, so the result is false.
    if (const auto *fa = a.as_floating_point()) {
        const double x = fa->get(), y = b.as_floating_point()->get();
        return (std::isnan(x) && std::isnan(y)) || (x == y && std::signbit(x) == std::signbit(y));
    }
    if (const auto *sa = a.as_string())
        return sa->get() == b.as_string()->get();
    if (const auto *ia = a.as_integer())
        return ia->get() == b.as_integer()->get();
    if (const auto *ba = a.as_boolean())
        return ba->get() == b.as_boolean()->get();
    if (const auto *da = a.as_date())
        return da->get() == b.as_date()->get();
    if (const auto *ma = a.as_time())
        return ma->get() == b.as_time()->get();
    if (const auto *dt = a.as_date_time())
        return dt->get() == b.as_date_time()->get();
    // Reached only for a node kind that none of the branches above handles; such a pair counts as
    // different.
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    KvMap map;
    // A document that KvMap refuses with a BridgeError ends the case without a check, so only
    // accepted documents are round-tripped.
    try {
        map = KvMap::parse(fuzz::bytes(data, size), "fuzz.toml");
    } catch (const BridgeError &) {
        return 0;
    }
    const std::string written = map.toToml();
    toml::table back;
    try {
        back = toml::parse(written);
    } catch (const toml::parse_error &err) {
        // The written text and toml++'s description are printed before the abort, so the crash
        // report shows what KvMap produced.
        std::fprintf(stderr, "written:\n%s\nerror: %.*s\n", written.c_str(), int(err.description().size()),
                     err.description().data());
        FUZZ_CHECK(false, "what KvMap writes is TOML");
    }
    // Sections are counted during the walk, so the check after the loop shows that toml++ found no
    // top-level key beyond KvMap's sections.
    size_t sections = 0;
    for (const auto &[name, section] : map.sections()) {
        ++sections;
        // get_as gives null both when the name is missing and when it is not a table; either case
        // fails the next check.
        const toml::table *table = back.get_as<toml::table>(name);
        FUZZ_CHECK(table != nullptr, "every section is read back as a table");
        FUZZ_CHECK(table->size() == section.entries().size(), "a section reads back with as many keys");
        for (const auto &[key, value] : section.entries()) {
            const toml::node *readBack = table->get(key);
            FUZZ_CHECK(readBack != nullptr, "every key is read back");
            FUZZ_CHECK(sameValue(*value, *readBack), "every value reads back with its type and value");
        }
    }
    FUZZ_CHECK(back.size() == sections, "nothing else is written");

    KvMap again;
    try {
        // Read again under another source name. The last check requires write(read(write(x))) to
        // equal write(x), so the text is fixed after a single round.
        again = KvMap::parse(written, "written.toml");
    } catch (const BridgeError &) {
        FUZZ_CHECK(false, "KvMap reads what it wrote");
    }
    FUZZ_CHECK(again.toToml() == written, "writing what was read back gives the same text");
    return 0;
}
