#pragma once

#include <QList>
#include <QObject>
#include <QSet>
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
//
// The instance holds at most `maxConnections` callers at once, so that callers can never take
// all of its file descriptors: past that, the oldest caller that has not sent a whole request
// yet is closed (or, when every one is being served, the newcomer is told to try again). A
// caller that sends no whole request within `idleLimit` is closed. Should the socket still stop
// listening (the process ran out of descriptors elsewhere), it is named in the log and listened
// on again as soon as it can be.
//
// An instance that is ending answers a launch's request with "ending": true; the launch then
// waits for it to end (at most `endingWait`) and becomes the instance itself.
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
    // How long a launch waits for an instance that is ending (its node's stop and its engine's
    // end are bounded by the exit path well within this).
    static constexpr std::chrono::milliseconds endingWait{30000};
    // Callers held at once.
    static constexpr int maxConnections = 64;
    // How long a caller may hold a connection without sending a whole request;
    // HALVO_INSTANCE_IDLE_MS sets another.
    static constexpr std::chrono::milliseconds idleLimit{30000};
    // How often the instance checks that its socket still listens.
    static constexpr std::chrono::milliseconds listenCheck{1000};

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
    // Takes a new caller in, making room for it first when the instance holds the most.
    void admit(QLocalSocket *socket);
    void forget(QLocalSocket *socket);
    // Closes a caller that sent no whole request; `why` is counted for the log.
    void dropSilent(QLocalSocket *socket, const char *why);
    void noteDropped(const QString &what);
    void tellDropped();
    void checkListening();

    std::unique_ptr<QLockFile> _lock;
    QLocalServer *_server = nullptr;
    Handler _handler;
    // Every caller held, and those of them that have sent no whole request yet, oldest first.
    QSet<QLocalSocket *> _callers;
    QList<QLocalSocket *> _silent;
    std::chrono::milliseconds _idleLimit = idleLimit;
    // Callers closed or refused since the last log line about it, and whether the next line is due.
    int _dropped = 0;
    bool _dropLogPending = false;
    bool _listenLost = false;
};
