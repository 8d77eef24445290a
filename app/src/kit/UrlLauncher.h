#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens addresses in the member's browser, and local folders in the file browser. Only http and https
// addresses are ever handed to the system: a link from a server with another scheme (file:, a custom handler,
// a script) counts as one that cannot be opened.
class UrlLauncher {
public:
    using OpenFn = std::function<bool(const QUrl &)>;

    // True for a well-formed http or https address with a host.
    static bool canLaunch(const QString &address);
    // Opens the address when it can be launched; false when it cannot or the system refused.
    static bool launch(const QString &address);

    // Shows a local folder in the system's file browser (an existing folder only); false when
    // it is not a folder or the system refused. Goes through the same opener as launch.
    static bool openFolder(const QString &path);

    // Replaces the system call (tests record the addresses instead); empty brings it back.
    static void setOpener(OpenFn opener);
};
