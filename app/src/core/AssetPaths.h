#pragma once

#include <QString>

// Where the client's read-only assets live: <exe dir>/assets, or the folder named by
// HALVO_ASSETS_DIR (the devnet and the tests point the client at their own assets this way).
namespace AssetPaths {

QString assetsDir();
// Path of a file given relative to the assets folder ("images/app_icon.ico").
QString asset(const QString &relative);
// The same, as a URL for views.
QString assetUrl(const QString &relative);

} // namespace AssetPaths
