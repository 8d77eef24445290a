#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Opens addresses in the member's browser, and local folders in the file browser. Only http and https
// addresses are ever handed to the system: a link from a server with another scheme (file:, a custom handler,
// a script) counts as one that cannot be opened.
//
// Every opener of the client goes through here, and so does the member's word on a failure: when
// something cannot be opened (no browser or file manager, a refused address, a folder that is not
// there), a warning tip names it, unless the caller says it reports the failure its own way.
class UrlLauncher {
public:
    using OpenFn = std::function<bool(const QUrl &)>;
    // Who tells the member about a failure: the launcher's tip, or the caller.
    enum class Report { Tip, ByCaller };

    // True for a well-formed http or https address with a host.
    static bool canLaunch(const QString &address);
    // Opens the address when it can be launched; false when it cannot or the system refused.
    static bool launch(const QString &address, Report report = Report::Tip);

    // Shows a local folder in the system's file browser (an existing folder only); false when
    // it is not a folder or the system refused. Goes through the same opener as launch.
    static bool openFolder(const QString &path, Report report = Report::Tip);

    // Replaces the system call (tests record the addresses instead); empty brings it back.
    static void setOpener(OpenFn opener);
};
