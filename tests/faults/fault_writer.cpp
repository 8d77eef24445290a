// A child for the fault matrix: the client's own store, log and configuration code writing in a
// loop, so that its parent can kill it at any moment of a write or starve it of disk.
//
//   fault_writer WHAT DIR FROM            writes values FROM, FROM+1, ... forever and prints
//                                         "saved N" once the value N is reported saved
//   fault_writer full-WHAT DIR [LIMIT]    writes a small value, then one far too big for the
//                                         disk (or for the file-size LIMIT in bytes, set after
//                                         the small write), then a small one again; prints
//                                         "saved good", "failed: <reason>", "saved after",
//                                         "alive"; the values are 1, 2 (too big), 2 (small)
//
// WHAT is one of "prefs" (the preferences file), "history" (a migration-history record in the
// box store), "config" (the node configuration, through the daemon bridge and the real engine)
// and "logs" (a batch of log lines appended to the day's file). Before writing it prints
// "path <file or folder>" so the parent knows what to check.
#include "FaultFiles.h"
#include "bridge/DaemonBridge.h"
#include "core/Detach.h"
#include "logs/LogManager.h"
#include "store/BoxStore.h"
#include "store/PreferencesStore.h"
#include "store/TableHistoryAdapter.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <stdexcept>

#include <sys/resource.h>

namespace {

void say(const QString &line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The bytes the next value costs: a write big enough to take a while, so a kill often lands in
// the middle of it.
QString filler(qint64 n, int size) {
    return QString(size, QLatin1Char('a' + static_cast<char>(n % 26)));
}

TableHistory historyRecord(qint64 n, int fillerSize) {
    TableHistory record;
    record.hId = FaultFiles::historyKey(n);
    record.time = QStringLiteral("2024-05-07 10:00:00");
    record.size = QStringLiteral("%1KB").arg(n);
    record.oldPath = QStringLiteral("/data/old/") + filler(n, fillerSize);
    record.newPath = QStringLiteral("/data/new/%1").arg(n);
    record.status = true;
    return record;
}

QList<LogEntry> logBatch(qint64 n) {
    QList<LogEntry> batch;
    for (int i = 0; i < FaultFiles::kLogBatch; ++i)
        batch.append(LogEntry(QStringLiteral("INFO"), QStringLiteral("FaultWriter"),
                              FaultFiles::logMessage(n, i) + filler(n, 200),
                              QStringLiteral("2024-05-07 10:00:00.000")));
    return batch;
}

class Writer {
public:
    Writer(QString what, QString dir) : _what(std::move(what)), _dir(std::move(dir)) {}

    // Opens what is written and prints its path.
    QCoro::Task<> open() {
        QDir().mkpath(_dir);
        if (_what == QLatin1String("prefs")) {
            _prefs = std::make_unique<PreferencesStore>(FaultFiles::prefsPath(_dir));
            _prefs->load();
            say(QStringLiteral("path ") + _prefs->path());
        } else if (_what == QLatin1String("history")) {
            _box = std::make_unique<BoxStore>(_dir);
            _box->open();
            _box->openBox(FaultFiles::historyBox());
            say(QStringLiteral("path ") + _box->databasePath());
        } else if (_what == QLatin1String("config")) {
            _bridge = std::make_unique<DaemonBridge>();
            co_await _bridge->loadDaemonConfig();
            if (_bridge->cfgs().kvMap.toToml().empty())
                throw std::runtime_error("the node configuration did not load");
            say(QStringLiteral("path ") +
                QDir(DaemonBridge::edgeHomeDir()).filePath(QStringLiteral("config.toml")));
        } else if (_what == QLatin1String("logs")) {
            _logs = std::make_unique<LogManager>();
            _logs->setClock([] { return QDateTime(QDate(2024, 5, 7), QTime(10, 0)); });
            say(QStringLiteral("path ") +
                LogManager::getLogFilePath(QDateTime(QDate(2024, 5, 7), QTime(10, 0))));
        } else {
            throw std::runtime_error("unknown kind of write: " + _what.toStdString());
        }
    }

    // Writes value n with `size` bytes of filler; throws when the write is reported failed.
    QCoro::Task<> write(qint64 n, int size) {
        if (_prefs) {
            co_await _prefs->setString(QStringLiteral("filler"), filler(n, size));
            co_await _prefs->setString(FaultFiles::counterKey(), QString::number(n));
        } else if (_box) {
            QFuture<QString> put = _box->put(FaultFiles::historyBox(), FaultFiles::historyKey(n),
                                             TableHistoryAdapter::write(historyRecord(n, size)));
            const QString error = co_await put;
            if (!error.isEmpty())
                throw std::runtime_error(error.toStdString());
        } else if (_bridge) {
            _bridge->cfgs().setNetflowUp(n);
            _bridge->cfgs().setLocatorURL(QStringLiteral("https://locator.example/") + filler(n, size));
            const EngineReply result = co_await _bridge->writeDaemonCfgs();
            if (!result.ok())
                throw std::runtime_error("the engine did not write the node configuration");
        } else if (_logs) {
            co_await _logs->saveLogEntry(logBatch(n));
        }
    }

private:
    QString _what;
    QString _dir;
    std::unique_ptr<PreferencesStore> _prefs;
    std::unique_ptr<BoxStore> _box;
    std::unique_ptr<DaemonBridge> _bridge;
    std::unique_ptr<LogManager> _logs;
};

QCoro::Task<int> loop(QString what, QString dir, qint64 from) {
    Writer writer(what, dir);
    co_await writer.open();
    for (qint64 n = from;; ++n) {
        co_await writer.write(n, 64 * 1024);
        say(QStringLiteral("saved %1").arg(n));
    }
}

QCoro::Task<int> starve(QString what, QString dir, qint64 limit) {
    Writer writer(what, dir);
    co_await writer.open();
    co_await writer.write(1, 16);
    say(QStringLiteral("saved good"));
    if (limit > 0) {
        // Writes past the limit fail with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
        setrlimit(RLIMIT_FSIZE, &bound);
    }
    try {
        co_await writer.write(2, 4 * 1024 * 1024);
        say(QStringLiteral("written: the big value fit"));
        co_return 1;
    } catch (const std::exception &error) {
        say(QStringLiteral("failed: ") + QString::fromUtf8(error.what()));
    }
    co_await writer.write(2, 16);
    say(QStringLiteral("saved after"));
    say(QStringLiteral("alive"));
    co_return 0;
}

QCoro::Task<> run(QStringList args) {
    int code = 0;
    try {
        const QString what = args.value(1);
        if (what.startsWith(QLatin1String("full-")))
            code = co_await starve(what.mid(5), args.value(2), args.value(3).toLongLong());
        else
            code = co_await loop(what, args.value(2), args.value(3).toLongLong());
    } catch (const std::exception &error) {
        say(QStringLiteral("error: ") + QString::fromUtf8(error.what()));
        code = 2;
    }
    QCoreApplication::exit(code);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("halvo_fault_writer"));
    QTimer::singleShot(
        0, &app, [] { detach(run(QCoreApplication::arguments()), nullptr, QStringLiteral("fault writer")); });
    return app.exec();
}
