#pragma once

#include <QObject>

#include <memory>

class QNetworkAccessManager;

// Deletes a QObject through the event loop: a client or reply may still be inside one of its own
// signals when the coroutine that used it finishes.
struct DeleteLaterDeleter {
    void operator()(QObject *object) const;
};
using HttpClient = std::unique_ptr<QNetworkAccessManager, DeleteLaterDeleter>;
