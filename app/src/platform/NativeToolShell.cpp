// The shell side of NativeTool: the network interface in use and the restart of the program.
#include "platform/NativeTool.h"

#include "platform/NetworkOutputParser.h"
#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringDecoder>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

const QString kProgramName = QStringLiteral("halvo_network");

QString readSmallFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll());
}

} // namespace

QCoro::Task<QMap<QString, QString>> NativeTool::getCurrentNetworkConnection() {
#ifdef Q_OS_WIN
    QProcess process;
    process.setProgram(_systemProgram(QStringLiteral("netsh.exe")));
    process.setArguments({QStringLiteral("interface"), QStringLiteral("show"), QStringLiteral("interface")});
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly, std::chrono::milliseconds(-1));
    if (!started) {
        qDebug().noquote() << QStringLiteral("getCurrentNetworkConnection 出错：") + process.errorString();
        co_return NetworkOutputParser::unknownConnection();
    }
    if (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::finished);
    QStringDecoder decode(QStringDecoder::System);
    const QString output = decode(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        QStringDecoder decodeError(QStringDecoder::System);
        const QString error = decodeError(process.readAllStandardError());
        qDebug().noquote() << QStringLiteral("getCurrentNetworkConnection 出错：Command failed: ") + error;
        co_return NetworkOutputParser::unknownConnection();
    }
    co_return NetworkOutputParser::parseNetshInterfaces(output);
#else
    // The interface that carries the default route is the connection in use.
    QString name =
        NetworkOutputParser::defaultRouteInterface(readSmallFile(QStringLiteral("/proc/net/route")));
    if (name.isEmpty())
        name = NetworkOutputParser::defaultRouteInterfaceV6(
            readSmallFile(QStringLiteral("/proc/net/ipv6_route")));
    if (name.isEmpty())
        co_return NetworkOutputParser::unknownConnection();
    co_return NetworkOutputParser::connection(
        NetworkOutputParser::interfaceType(name, QStringLiteral("/sys/class/net")));
#endif
}

QString NativeTool::restartScriptPath() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("start_main_run.bat");
#else
    const QString name = QStringLiteral("start_main_run.sh");
#endif
    return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

QCoro::Task<> NativeTool::restartApplication() {
    const QString script = restartScriptPath();
    PlatformLog::appLog(QStringLiteral("restartApplication= ") + script);

    QString error;
    if (!QFileInfo::exists(script)) {
        error = script + QStringLiteral(" does not exist");
    } else {
        QProcess process;
        // The script learns which process to end and which program to start again.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HALVO_PARENT_PID"),
                           QString::number(QCoreApplication::applicationPid()));
        environment.insert(QStringLiteral("HALVO_APP_PATH"),
                           QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
        // A batch file needs cmd; the path is quoted as a whole ("/s" keeps the inner quotes)
        // so "&" or "^" in the install folder are plain characters.
        process.setProgram(_systemProgram(QStringLiteral("cmd.exe")));
        process.setNativeArguments(QStringLiteral("/d /s /c \"\"") + script + QStringLiteral("\"\""));
#else
        process.setProgram(_systemProgram(QStringLiteral("sh")));
        process.setArguments({script});
#endif
        const bool started =
            co_await qCoro(process).start(QIODevice::ReadOnly, std::chrono::milliseconds(-1));
        if (!started) {
            error = process.errorString();
        } else {
            if (process.state() != QProcess::NotRunning)
                co_await qCoro(&process, &QProcess::finished);
            if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
                error = script + QStringLiteral(" ended with ") + QString::number(process.exitCode());
        }
    }
    if (error.isEmpty())
        co_return; // the script ends this process and starts the program again
    PlatformLog::appLog(QStringLiteral("restartApplication=error: ") + error);
    // This process ends on quitApplication, so the new one is started first.
    startApplication();
    quitApplication();
}

void NativeTool::quitApplication() {
    // Ends this process only. A normal exit first; should anything hold it up, the process is
    // ended a few seconds later regardless.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(10));
        std::_Exit(0);
    }).detach();
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::exit(0);
    else
        std::_Exit(0);
}

void NativeTool::startApplication() {
    const QString program = QCoreApplication::applicationFilePath();
    // The working directory is kept: the app storage folder is found from it.
    if (!QProcess::startDetached(program, {}, QDir::currentPath())) {
        PlatformLog::appLog(QStringLiteral("startApplication=启动 ") + kProgramName +
                            QStringLiteral(" 出错：") + program + QStringLiteral(" could not be started"));
    }
}
