/*
 * Hands addresses and folders to the system, or to a replacement set by setOpener. reportFailure
 * always logs a failure to the console, and also shows a warning tip unless the caller reports
 * failures itself.
 */
#include "kit/UrlLauncher.h"

#include "kit/DialogTipHelper.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {
// A function-local static holds the replacement; while it is empty, openWithSystem uses the
// desktop services.
UrlLauncher::OpenFn &opener() {
    static UrlLauncher::OpenFn fn;
    return fn;
}

bool openWithSystem(const QUrl &url) {
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

// The one way a failed open reaches the member: a warning tip with what could not be opened.
void reportFailure(const char *titleKey, const QString &target, UrlLauncher::Report report) {
    qDebug().noquote() << QStringLiteral("Could not launch ") + target;
    if (report != UrlLauncher::Report::Tip)
        return;
    DialogTipHelper::instance()->show(
        {{QStringLiteral("error"), QCoreApplication::translate("UrlLauncher", titleKey)},
         {QStringLiteral("msg"), target}},
        DialogTipHelper::Warning);
}
} // namespace

bool UrlLauncher::canLaunch(const QString &address) {
    // The address is trimmed and parsed strictly. The scheme is compared in lower case, so "HTTPS"
    // passes.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool UrlLauncher::launch(const QString &address, Report report) {
    if (canLaunch(address) && openWithSystem(QUrl(address.trimmed(), QUrl::StrictMode)))
        return true;
    reportFailure("openUrlError", address.trimmed(), report);
    return false;
}

bool UrlLauncher::openFolder(const QString &path, Report report) {
    const QFileInfo info(path);
    if (!path.isEmpty() && info.isDir() && openWithSystem(QUrl::fromLocalFile(info.absoluteFilePath())))
        return true;
    // An empty path is reported as empty; any other path is reported as its absolute form with
    // native separators.
    reportFailure("openFolderError",
                  path.isEmpty() ? path : QDir::toNativeSeparators(info.absoluteFilePath()), report);
    return false;
}

void UrlLauncher::setOpener(OpenFn fn) {
    opener() = std::move(fn);
}
