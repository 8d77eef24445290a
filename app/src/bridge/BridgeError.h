#pragma once

#include <QString>

#include <stdexcept>

// A failure of the node bridges: a configuration value that is absent or of another type, a
// token that cannot be decoded, an engine reply that is not what the operation expects.
class BridgeError : public std::runtime_error {
public:
    explicit BridgeError(const QString &what) : std::runtime_error(what.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};
