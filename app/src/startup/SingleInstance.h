#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// One running instance per user and data folder. The instance holds a lock file and listens
// on a local socket in the user's runtime folder (mode 0600, and only the same user is served);
// a later launch finds it there and hands it its request instead of starting a second node.
// The protocol is line-based JSON: the caller writes one request line ({"cmd": …}), the
// instance answers with lines, the last of which holds "end": true.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Owner,    // this process is the instance now
        Answered, // another instance runs and answered the request
        Failed,   // neither: `message` says why
    };
    using Handler = std::function<void(QLocalSocket *socket, nlohmann::ordered_json request)>;

    // How long a launch waits for an instance that holds the lock but does not listen yet.
    static constexpr std::chrono::milliseconds startingWait{10000};

    explicit SingleInstance(QObject *parent = nullptr);
    ~SingleInstance() override;

    // Named from the application's name and data folder (set those first).
    static QString socketPath();
    static QString lockPath();

    // Becomes the instance, or, when one runs (or is still starting, waited for at most
    // `startingWait`), sends it `request` and keeps its last reply line in `reply`.
    // Blocking: called before the event loop runs.
    Claim claim(const nlohmann::ordered_json &request, nlohmann::ordered_json &reply, QString &message);

    // claim() for a launch of the program: -1 when this process is the instance now, else the
    // exit code of the launch (0 when the running instance answered; its message is printed).
    int claimForLaunch();

    // A connected socket to the running instance, or null when none runs. While another
    // launch holds the lock without listening yet, waits for it at most `wait`; a holder still
    // not listening then is told through `lockHeld`.
    static std::unique_ptr<QLocalSocket> connectToRunning(std::chrono::milliseconds wait,
                                                          bool *lockHeld = nullptr);
    // Writes one JSON line.
    static void writeLine(QLocalSocket *socket, const nlohmann::ordered_json &line);

    // Receives each request of the instance's callers; the handler answers and closes.
    void setHandler(Handler handler) { _handler = std::move(handler); }
    bool listening() const;

private:
    bool listen(QString &message);
    void onNewConnection();
    void onReadable(QLocalSocket *socket);

    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
    Handler _handler;
};
