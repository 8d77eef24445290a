#pragma once

#include <QString>

// Fixed addresses that the kit opens: the network's official website and the fault guide
// (troubleshooting page of the documentation) in English and Chinese.
namespace KitLinks {

QString officialWebsite();
QString faultGuide(bool english);

} // namespace KitLinks
