#pragma once

#include <QString>
#include <QStringList>

// Every fixed address of the client in one table: the network's web pages, the location and
// testnet activity services and the public IP-echo services. The values below are the built-in
// ones; section [Client] of "client.toml" in the assets folder overrides any of them (that is
// how a local network and the tests point the client at loopback).
struct ClientAddresses {
    // Web pages opened in the browser.
    QString officialSiteURL;
    QString downloadPageURL;
    QString discordURL; // default invite, used when the back end names none
    QString telegramURL;
    QString twitterURL;
    QString faultGuideURLEn;
    QString faultGuideURLCn;
    QString helpDocURLEn; // node troubleshooting
    QString helpDocURLCn;
    QString identityCodeDocURLEn;
    QString identityCodeDocURLCn;
    QString awardDocURLEn; // online-loyalty reward coefficient
    QString awardDocURLCn;
    QString testnetGuideURLEn;
    QString testnetGuideURLCn;
    QString waitlistURL;

    // Services.
    QString locationURL;
    QString testnetActivityURL;
    QStringList ipEchoURLs;       // asked in order, 7
    QStringList ipEchoRandomURLs; // drawn at random, 9

    QString faultGuideURL(bool chinese) const { return chinese ? faultGuideURLCn : faultGuideURLEn; }
    QString helpDocURL(bool chinese) const { return chinese ? helpDocURLCn : helpDocURLEn; }
    QString identityCodeDocURL(bool chinese) const {
        return chinese ? identityCodeDocURLCn : identityCodeDocURLEn;
    }
    QString awardDocURL(bool chinese) const { return chinese ? awardDocURLCn : awardDocURLEn; }
    QString testnetGuideURL(bool chinese) const { return chinese ? testnetGuideURLCn : testnetGuideURLEn; }

    static ClientAddresses defaults();
    // `base` with the keys of section [Client] of the TOML file applied. A missing file changes
    // nothing; a malformed file, or a key that is not an http(s) address (or list of them), is
    // skipped with a warning.
    static ClientAddresses fromToml(const QString &path, ClientAddresses base);

    // The table in use: the built-in values overridden by the assets' "client.toml", read on
    // first use.
    static const ClientAddresses &current();
    static void setCurrent(const ClientAddresses &addresses);
    // Reads the assets' "client.toml" again.
    static void reload();
};
