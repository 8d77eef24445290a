#pragma once
// A devnet for the web layer's tests: started on a free loopback port with a fixed seed, its
// assets emitted into a temporary folder so the client reads its fixed addresses from the
// devnet's client.toml, and short-hands for its control endpoints (faults, public IP).

#include "DevnetProcess.h"
#include "http/ClientAddresses.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

class DevnetFixture {
public:
    // Empty when the devnet started; else why not.
    QString start() {
        if (!_devnet.start({QStringLiteral("--seed"), QStringLiteral("7")}) ||
            !_devnet.emitAssets(_assets.path()))
            return _devnet.errorText();
        ClientAddresses::setCurrent(ClientAddresses::fromToml(_assets.filePath(QStringLiteral("client.toml")),
                                                              ClientAddresses::defaults()));
        return {};
    }
    void stop() { _devnet.stop(); }

    int port() const { return _devnet.port(); }
    QString base() const { return _devnet.base(); }
    QString rest() const { return base() + QStringLiteral("/rest"); }

    // POST (or DELETE when `remove`) to a control endpoint; the reply's JSON object.
    QJsonObject control(const QString &path, const QJsonObject &body, bool remove = false) {
        return _devnet
            .request(remove ? "DELETE" : "POST", path,
                     remove ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact))
            .json();
    }

    // The reply of GET /control/state.
    QJsonObject state() { return _devnet.request("GET", QStringLiteral("/control/state")).json(); }

    bool fault(const QJsonObject &rule) {
        return control(QStringLiteral("/control/faults"), rule)["code"] == 0;
    }
    void clearFaults() { control(QStringLiteral("/control/faults"), {}, true); }
    bool setPublicIp(const QString &ip) {
        return control(QStringLiteral("/control/public-ip"), {{"ip", ip}})["code"] == 0;
    }

private:
    DevnetProcess _devnet;
    QTemporaryDir _assets;
};
