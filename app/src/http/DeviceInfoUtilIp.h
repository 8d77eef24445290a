#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

// The public IP address for the device-status sheet: 9 attempts, each at an IP-echo service drawn
// at random from its own list of 9.
class DeviceInfoUtilIp {
public:
    // The address, or "Unknown".
    static QCoro::Task<QString> getUserIP();

    // What one decoded answer says: an address (or a null one, which ends the attempts with
    // "Unknown"), or nothing usable (the next attempt follows).
    struct Answer {
        bool usable = false;
        std::optional<QString> ip;
    };
    static Answer readAnswer(const QJsonObject &body);

    // Makes the draws repeatable (tests).
    static void setSeed(quint32 seed);
};
