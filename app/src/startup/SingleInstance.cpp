#include "startup/SingleInstance.h"

#include "core/AppFolders.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

using ojson = nlohmann::ordered_json;

namespace {

constexpr int kConnectStepMs = 300;
constexpr int kPauseMs = 200;
constexpr int kReplyLimitMs = 15000;
// A request line is small; a caller sending more is not one of ours.
constexpr qint64 kRequestLimit = 64 * 1024;
// Callers closed in a burst are told in one log line per this period.
constexpr int kDropLogPeriodMs = 10000;

Q_LOGGING_CATEGORY(lcInstance, "SingleInstance")

std::chrono::milliseconds configuredIdleLimit() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("HALVO_INSTANCE_IDLE_MS", &ok);
    return ok && ms > 0 ? std::chrono::milliseconds(ms) : SingleInstance::idleLimit;
}

QString runtimeDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

// Per user and per data folder: tests with their own homes never meet each other.
QString baseName() {
    QByteArray key = AppFolders::appDocDir().toUtf8();
#ifdef Q_OS_UNIX
    key += '\n' + QByteArray::number(static_cast<qulonglong>(::geteuid()));
#endif
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(12);
    return QStringLiteral("halvo_network-") + QString::fromLatin1(hash);
}

// True when the peer runs as this user (always true where the system cannot tell).
bool sameUser(QLocalSocket *socket) {
#ifdef Q_OS_LINUX
    struct ucred cred = {};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &length) !=
        0)
        return false;
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

// The last line of the reply (the one with "end"), or a null value when the instance closed first.
ojson readReply(QLocalSocket &socket) {
    QByteArray buffer;
    QDeadlineTimer deadline(kReplyLimitMs);
    while (!deadline.hasExpired()) {
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine().trimmed();
            const ojson parsed = ojson::parse(line.constData(), nullptr, false);
            if (parsed.is_object() && parsed.value("end", false))
                return parsed;
        }
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    return {};
}

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent), _idleLimit(configuredIdleLimit()) {}

SingleInstance::~SingleInstance() {
    if (_server != nullptr)
        _server->close();
}

QString SingleInstance::socketPath() {
    return QDir(runtimeDir()).filePath(baseName() + QStringLiteral(".sock"));
}

QString SingleInstance::lockPath() {
    return QDir(runtimeDir()).filePath(baseName() + QStringLiteral(".lock"));
}

bool SingleInstance::listening() const {
    return _server != nullptr && _server->isListening();
}

std::unique_ptr<QLocalSocket> SingleInstance::connectToRunning(std::chrono::milliseconds wait,
                                                               bool *lockHeld) {
    if (lockHeld != nullptr)
        *lockHeld = false;
    QDeadlineTimer deadline(wait);
    for (;;) {
        auto socket = std::make_unique<QLocalSocket>();
        socket->connectToServer(socketPath());
        if (socket->waitForConnected(kConnectStepMs))
            return socket;
        // Nobody listens. Without a holder of the lock nobody is starting either (a lock left
        // by a killed process counts as free).
        QLockFile probe(lockPath());
        probe.setStaleLockTime(0);
        if (probe.tryLock(0)) {
            probe.unlock();
            return nullptr;
        }
        if (deadline.hasExpired()) {
            if (lockHeld != nullptr)
                *lockHeld = true;
            return nullptr;
        }
        QThread::msleep(kPauseMs);
    }
}

void SingleInstance::writeLine(QLocalSocket *socket, const ojson &line) {
    QByteArray bytes = QByteArray::fromStdString(line.dump(-1, ' ', false, ojson::error_handler_t::replace));
    bytes += '\n';
    socket->write(bytes);
}

SingleInstance::Claim SingleInstance::claim(const ojson &request, ojson &reply, QString &message) {
    QDir().mkpath(runtimeDir());
    _lock = std::make_unique<QLockFile>(lockPath());
    // Only a lock whose process is gone is stale, however old a running one's lock is.
    _lock->setStaleLockTime(0);
    QDeadlineTimer deadline(startingWait);
    bool ending = false;
    for (;;) {
        if (_lock->tryLock(0))
            return listen(message) ? Claim::Owner : Claim::Failed;
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kConnectStepMs)) {
            writeLine(&socket, request);
            socket.flush();
            reply = readReply(socket);
            if (reply.is_object() && reply.value("ending", false)) {
                // The running instance is on its way out: this launch takes over once it has
                // ended, rather than leaving nothing running.
                if (!ending) {
                    ending = true;
                    deadline = QDeadlineTimer(endingWait);
                    std::fputs("halvo_network: the running halvo_network is ending; waiting for it to end\n",
                               stderr);
                }
            } else if (!reply.is_null()) {
                return Claim::Answered;
            } else if (deadline.hasExpired()) {
                // Closed without an answer, again and again. (An instance closes a launch's
                // connection unanswered in the last moments of its exit: then the lock is free
                // at the next look.)
                message = QStringLiteral("the running halvo_network did not answer");
                return Claim::Failed;
            }
        }
        if (deadline.hasExpired()) {
            message = ending ? QStringLiteral("the running halvo_network did not end within %1 s; try again "
                                              "once it has ended")
                                   .arg(endingWait.count() / 1000)
                             : QStringLiteral("another halvo_network holds %1 but does not answer on %2")
                                   .arg(lockPath(), socketPath());
            return Claim::Failed;
        }
        // The other launch is still starting, or the running one still ending.
        QThread::msleep(kPauseMs);
    }
}

int SingleInstance::claimForLaunch() {
    ojson reply;
    QString message;
    switch (claim(ojson{{"cmd", "raise"}}, reply, message)) {
    case Claim::Owner:
        return -1;
    case Claim::Answered:
        message = QString::fromStdString(reply.value("message", std::string()));
        if (!message.isEmpty())
            std::fprintf(stderr, "halvo_network: %s\n", qPrintable(message));
        else
            std::fputs("halvo_network: already running; its window was brought to the front\n", stderr);
        return reply.value("exit", 0);
    case Claim::Failed:
        break;
    }
    std::fprintf(stderr, "halvo_network: %s\n", qPrintable(message));
    return 1;
}

bool SingleInstance::listen(QString &message) {
    const QString path = socketPath();
    // A socket file left by a killed process would refuse the name.
    QLocalServer::removeServer(path);
    if (_server == nullptr) {
        _server = new QLocalServer(this);
        _server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
        auto *check = new QTimer(this);
        check->setInterval(listenCheck);
        connect(check, &QTimer::timeout, this, &SingleInstance::checkListening);
        check->start();
    }
    if (!_server->listen(path)) {
        message = QStringLiteral("cannot listen on %1: %2").arg(path, _server->errorString());
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    qDebug().noquote() << "instance: listening on" << path;
    return true;
}

void SingleInstance::checkListening() {
    if (_server == nullptr || _server->isListening())
        return;
    // The server closes (and removes) its socket when it cannot take a caller in, which happens
    // when the process has no file descriptor left. The lock is still this instance's: listen
    // again as soon as a descriptor is free, so that commands and launches keep finding it.
    if (!_listenLost) {
        _listenLost = true;
        qCWarning(lcInstance).noquote()
            << "instance: the command socket" << socketPath()
            << "stopped listening:" << _server->errorString() << "- listening again as soon as it can";
    }
    QString message;
    if (listen(message)) {
        _listenLost = false;
        qCWarning(lcInstance).noquote() << "instance: the command socket listens again";
    }
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        if (!sameUser(socket)) {
            qWarning() << "instance: a caller of another user was refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        admit(socket);
    }
}

void SingleInstance::admit(QLocalSocket *socket) {
    if (_callers.size() >= maxConnections) {
        if (!_silent.isEmpty()) {
            dropSilent(_silent.first(), "to make room for a new one");
        } else {
            // Every caller held is being served (a start, a followed log): the newcomer is told so.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            writeLine(socket, ojson{{"end", true},
                                    {"ok", false},
                                    {"exit", 1},
                                    {"message", "halvo_network is serving too many callers; try again"}});
            socket->flush();
            socket->disconnectFromServer();
            noteDropped(QStringLiteral("refused a caller: %1 are being served").arg(maxConnections));
            return;
        }
    }
    _callers.insert(socket);
    _silent.append(socket);
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { forget(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
    QTimer::singleShot(_idleLimit, socket, [this, socket] {
        if (_silent.contains(socket))
            dropSilent(socket, "that sent no request in time");
    });
    if (socket->canReadLine())
        onReadable(socket);
}

void SingleInstance::forget(QLocalSocket *socket) {
    if (!_callers.remove(socket))
        return;
    _silent.removeOne(socket);
    socket->deleteLater();
}

void SingleInstance::dropSilent(QLocalSocket *socket, const char *why) {
    _silent.removeOne(socket);
    _callers.remove(socket);
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
    noteDropped(QStringLiteral("closed a caller %1").arg(QLatin1String(why)));
}

void SingleInstance::noteDropped(const QString &what) {
    // A flood of callers is told once, then counted: one line per period while it lasts.
    ++_dropped;
    if (_dropLogPending)
        return;
    qCWarning(lcInstance).noquote() << "instance:" << what
                                    << QStringLiteral(
                                           "(at most %1 callers at once, each with %2 ms to send its "
                                           "request)")
                                           .arg(maxConnections)
                                           .arg(_idleLimit.count());
    _dropped = 0;
    _dropLogPending = true;
    QTimer::singleShot(kDropLogPeriodMs, this, &SingleInstance::tellDropped);
}

void SingleInstance::tellDropped() {
    _dropLogPending = false;
    if (_dropped == 0)
        return;
    qCWarning(lcInstance).noquote() << "instance:" << _dropped << "more callers closed or refused in"
                                    << kDropLogPeriodMs / 1000 << "s";
    _dropped = 0;
    _dropLogPending = true;
    QTimer::singleShot(kDropLogPeriodMs, this, &SingleInstance::tellDropped);
}

void SingleInstance::onReadable(QLocalSocket *socket) {
    if (socket->property("halvoRequest").toBool())
        return; // one request per connection; the rest is ignored
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kRequestLimit)
            dropSilent(socket, "that sent more than a request");
        return;
    }
    socket->setProperty("halvoRequest", true);
    _silent.removeOne(socket);
    const QByteArray line = socket->readLine().trimmed();
    ojson request = ojson::parse(line.constData(), nullptr, false);
    if (!request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
        writeLine(socket, ojson{{"end", true}, {"ok", false}, {"exit", 2}, {"message", "malformed request"}});
        socket->disconnectFromServer();
        return;
    }
    if (_handler)
        _handler(socket, std::move(request));
    else
        socket->disconnectFromServer();
}
