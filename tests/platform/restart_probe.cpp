// Stands in for the program in the restart test: each start appends its process id to the
// file named by PROBE_FILE; the first start asks for a restart, the second one ends.
#include "platform/NativeTool.h"
#include "platform/PlatformLog.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QTimer>

namespace {

void append(const QString &path, const QByteArray &line) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(line + "\n");
}

QCoro::Task<> restart() {
    co_await NativeTool::restartApplication();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const QString probe = qEnvironmentVariable("PROBE_FILE");
    if (probe.isEmpty())
        return 2;
    const QString log = probe + QStringLiteral(".log");
    PlatformLog::setWriter([log](const QString &line) { append(log, line.toUtf8()); });

    QFile file(probe);
    const int starts = file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    file.close();
    append(probe, QByteArray::number(QCoreApplication::applicationPid()));
    if (starts >= 1)
        return 0;
    QTimer::singleShot(0, [] { restart(); });
    return app.exec();
}
