#include "kit/UrlLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>

namespace {
UrlLauncher::OpenFn &opener() {
    static UrlLauncher::OpenFn fn;
    return fn;
}
} // namespace

bool UrlLauncher::canLaunch(const QString &address) {
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlLauncher::launch(const QString &address) {
    if (!canLaunch(address))
        return false;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

bool UrlLauncher::openFolder(const QString &path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return false;
    const QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

void UrlLauncher::setOpener(OpenFn fn) {
    opener() = std::move(fn);
}
