#pragma once

#include "bridge/KvMap.h"

#include <QJsonObject>
#include <QString>

// The node configuration held by the daemon bridge: the merged TOML document with typed
// accessors, and the node id and area id decoded from the node token. Setters change the
// document in memory only; the daemon bridge sends it to the engine ("mergeConfig").
class DaemonCfgs {
public:
    // The seven sections the configuration is made of, in merge order.
    static const std::vector<std::string> &sectionNames();

    // The empty configuration: no sections (what a failed load leaves).
    DaemonCfgs() = default;
    // Keeps the map and resolves a relative storage path ("./name") against
    // `appStorageDir`; without one, against the app storage directory of the run.
    explicit DaemonCfgs(KvMap kvMap, const QString &appStorageDir = {});

    // Lays the user's values over the defaults (in place) and returns the defaults. Sections
    // of the user's document outside the seven are dropped; one of the seven that the
    // defaults lack fails with a BridgeError.
    static KvMap &mergeToml(KvMap &defaults, const KvMap &user);

    // Base64 text of a UTF-8 JSON object; fails with a BridgeError at whichever step breaks.
    static QJsonObject decodeToken(const QString &token);
    // What can still be read of a damaged configuration text: each section header and each
    // one-line "key = value" that is TOML on its own, under the section above it. A node token
    // found anywhere ("Token = \"…\"" that decodes) lands in Basic even when its header is lost.
    static KvMap salvage(std::string_view text);

    QString token() const;
    QString webServerURL() const;
    QString locatorURL() const;
    QString nodeInfoURL() const;
    QString storagePath() const;
    qint64 storageGb() const;
    qint64 bandwidthUp() const;
    qint64 bandwidthDown() const;
    qint64 netflowUp() const;
    qint64 netflowDown() const;

    void setLocatorURL(const QString &value);
    void setStoragePath(const QString &value);
    void setStorageGb(qint64 value);
    void setBandwidthUp(qint64 value);
    void setBandwidthDown(qint64 value);
    void setNetflowUp(qint64 value);
    void setNetflowDown(qint64 value);

    // Node id and area id from the token; cached once found, decoded again while absent.
    QString id();
    QString areaID();

    // The node token is shown masked: it identifies the node and is never printed in the clear.
    QString toString() const;

    KvMap kvMap;

private:
    QString text(const char *section, const char *key) const;
    qint64 integer(const char *section, const char *key) const;
    void setText(const char *section, const char *key, const QString &value);
    void setInteger(const char *section, const char *key, qint64 value);
    QString fromToken(const char *field, QString &cache);

    QString _version = QStringLiteral("v1.0.0");
    QString _id;
    QString _areaID;
    bool _saveLog = false;
};
