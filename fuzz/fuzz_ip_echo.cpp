// IP extraction from the replies of the IP-echo services: a JSON object's "ip", "IP", "ipt" or
// "data.ip", else the first dotted quad of the text.

#include "FuzzSupport.h"

#include "http/NetworkUtils.h"

#include <QLoggingCategory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    const QString body = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> ip = NetworkUtils::_extractIPFromResponse(body);
    FUZZ_CHECK(NetworkUtils::_extractIPFromResponse(body) == ip, "the same reply gives the same address");
    return 0;
}
