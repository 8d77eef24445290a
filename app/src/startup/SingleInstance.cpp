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
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cstdio>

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

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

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
    for (;;) {
        if (_lock->tryLock(0))
            return listen(message) ? Claim::Owner : Claim::Failed;
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(kConnectStepMs)) {
            writeLine(&socket, request);
            socket.flush();
            reply = readReply(socket);
            if (reply.is_null()) {
                message = QStringLiteral("the running halvo_network did not answer");
                return Claim::Failed;
            }
            return Claim::Answered;
        }
        if (deadline.hasExpired()) {
            message = QStringLiteral("another halvo_network holds %1 but does not answer on %2")
                          .arg(lockPath(), socketPath());
            return Claim::Failed;
        }
        // The other launch is still starting.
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
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(path)) {
        message = QStringLiteral("cannot listen on %1: %2").arg(path, _server->errorString());
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    connect(_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    qDebug().noquote() << "instance: listening on" << path;
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket *socket = _server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            qWarning() << "instance: a caller of another user was refused";
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadable(socket); });
        if (socket->canReadLine())
            onReadable(socket);
    }
}

void SingleInstance::onReadable(QLocalSocket *socket) {
    if (socket->property("halvoRequest").toBool())
        return; // one request per connection; the rest is ignored
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kRequestLimit)
            socket->abort();
        return;
    }
    socket->setProperty("halvoRequest", true);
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
