// Version comparison of the update check. The input holds the running version and the newest
// one, split at the first line break.
//
// Properties: a newer version is newer than the current one both ways round (the order is
// antisymmetric), and two versions that compare are each equal to themselves.

#include "FuzzSupport.h"

#include "services/AppInfoManager.h"

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view input = fuzz::bytes(data, size);
    const std::size_t cut = input.find('\n');
    const std::string_view a = input.substr(0, cut);
    const std::string_view b = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
    const QString current = QString::fromUtf8(a.data(), qsizetype(a.size()));
    const QString newest = QString::fromUtf8(b.data(), qsizetype(b.size()));

    const int forward = AppInfoManager::compareVersions(current, newest);
    if (newest.isEmpty())
        FUZZ_CHECK(forward > 0, "an empty newest version is not newer");
    if (forward <= 0) {
        // Both are versions: each equals itself, and the order reverses when they swap places
        // (the leading "v" is only allowed on the newest).
        FUZZ_CHECK(AppInfoManager::compareVersions(current, current) == 0,
                   "the current version equals itself");
        if (!newest.startsWith(QLatin1Char('v'))) {
            FUZZ_CHECK(AppInfoManager::compareVersions(newest, newest) == 0,
                       "the newest version equals itself");
            FUZZ_CHECK(sign(AppInfoManager::compareVersions(newest, current)) == -sign(forward),
                       "the order reverses when the versions swap places");
        }
    }
    return 0;
}
