// The storage migration's move of a tree of 100 000 small files and 1 GB of large files,
// through the same path the progress dialog uses (copy, progress walks, check, switch of the
// configuration, deletion of the old folder), against cp -R of the same tree in the same run;
// and the client's CPU over the move, split by the client's own thread-CPU timing into the
// progress (the walks of the target and the dialog's updates, as a share of the move's time)
// and the check of the copy after it (seconds); the whole process's CPU is printed for context
// (it holds the check and the switch of the configuration too). The tree lives under
// /tmp and is removed afterwards. BENCH_MIGRATION_SCALE (a fraction, default 1) scales the
// tree down for quick runs.
#include "BenchCommon.h"

#include "bridge/DaemonBridge.h"
#include "kit/DialogHost.h"
#include "pages/setting/storage/ProgressDialogWidget.h"
#include "pages/setting/storage/StorageMigration.h"
#include "services/LangTranslations.h"
#include "startup/AppWiring.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void makeTree(const QString &root, int smallFiles, qint64 largeBytes) {
    const QByteArray content(100, 'x');
    for (int i = 0; i < smallFiles; ++i) {
        const QString folder = QStringLiteral("%1/p%2/d%3").arg(root).arg(i / 10000).arg(i / 500);
        if (i % 500 == 0)
            QDir().mkpath(folder);
        QFile file(folder + QStringLiteral("/f") + QString::number(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    }
    const QByteArray block(1024 * 1024, 'L');
    for (int i = 0; i < 4; ++i) {
        QFile file(root + QStringLiteral("/large") + QString::number(i));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        for (qint64 written = 0; written < largeBytes / 4; written += block.size())
            file.write(block);
    }
}

void dropCaches() {
    QProcess::execute(QStringLiteral("sync"), {});
}

QCoro::Task<QString> pickFolder(QString folder) {
    co_return folder;
}

struct Run {
    QEventLoop *loop = nullptr;
    QElapsedTimer clock;
    int status = 0;
    double moveSeconds = 0;
    double cpu = 0;
    double progressCpu = 0;
    double checkCpu = 0;
    int samples = 0;
};

QCoro::Task<> loadConfig(DaemonBridge *bridge, QEventLoop *loop) {
    co_await bridge->loadDaemonConfig();
    loop->quit();
}

QCoro::Task<> runMove(Run *run, QString source) {
    co_await StorageMigration::instance().onChangePath(nullptr, source);
    ProgressDialogWidget *dialog = StorageMigration::instance().progressDialog();
    if (dialog == nullptr) {
        run->loop->quit();
        co_return;
    }
    QObject::connect(dialog, &ProgressDialogWidget::changed, run->loop, [run, dialog] {
        const int now = dialog->status();
        if (run->status == 0 &&
            (now == ProgressDialogWidget::Copied || now == ProgressDialogWidget::Failed)) {
            run->moveSeconds = run->clock.elapsed() / 1000.0;
            run->cpu = cpuSeconds() - run->cpu;
            run->samples = dialog->samples();
            run->progressCpu = dialog->progressCpuSeconds();
            run->checkCpu = StorageMigration::instance().lastCheckCpuSeconds();
            run->status = now;
            run->loop->quit();
        }
    });
    dropCaches();
    run->cpu = cpuSeconds();
    run->clock.start();
    DialogHost::instance()->act(dialog->dialogId(), QStringLiteral("start"));
}

} // namespace

int main(int argc, char **argv) {
    QTemporaryDir home(QStringLiteral("/tmp/bench_migration_home_XXXXXX"));
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bool ok = false;
    double scale = qEnvironmentVariable("BENCH_MIGRATION_SCALE").toDouble(&ok);
    if (!ok || scale <= 0 || scale > 1)
        scale = 1;
    const int smallFiles = int(100000 * scale);
    const qint64 largeBytes = qint64(1024.0 * 1024 * 1024 * scale);
    std::printf("tree: %d small files and %lld MB of large files%s\n", smallFiles,
                static_cast<long long>(largeBytes / (1024 * 1024)),
                scale < 1 ? " (scaled down by BENCH_MIGRATION_SCALE)" : "");

    QTemporaryDir work(QStringLiteral("/tmp/bench_migration_XXXXXX"));
    const QString source = work.filePath(QStringLiteral("old/halvoStorage"));
    makeTree(source, smallFiles, largeBytes);

    // Baseline: cp -R of the same tree.
    dropCaches();
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-R"), source, work.filePath(QStringLiteral("cp-copy"))});
    const double cpSeconds = clock.elapsed() / 1000.0;
    QDir(work.filePath(QStringLiteral("cp-copy"))).removeRecursively();

    LangTranslations::instance();
    PreferencesHelper::init();
    HiveUtils::initHive();
    AppWiring::install();
    DaemonBridge bridge;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&bridge, &loop] { loadConfig(&bridge, &loop); });
    loop.exec();
    bridge.cfgs().setStoragePath(source);
    StorageMigration::setBridge(&bridge);
    const QString picked = work.filePath(QStringLiteral("new"));
    QDir().mkpath(picked);
    StorageMigration::setFolderPicker([picked] { return pickFolder(picked); });

    Run run;
    run.loop = &loop;
    QTimer::singleShot(0, &loop, [&run, source] { runMove(&run, source); });
    loop.exec();

    std::printf(
        "cp -R %.2f s, migration %.2f s (status %d, %d progress walks, progress CPU %.3f s, check CPU "
        "%.3f s, client CPU %.3f s)\n",
        cpSeconds, run.moveSeconds, run.status, run.samples, run.progressCpu, run.checkCpu, run.cpu);
    const double share = run.moveSeconds > 0 ? 100.0 / run.moveSeconds : 0;
    bench::figure("migration_vs_cp", cpSeconds > 0 ? run.moveSeconds / cpSeconds : 0, "x", "<=", 1.15);
    bench::figure("migration_progress_cpu", share * run.progressCpu, "%", "<", 5);
    // The check stats every file of the copy once; it may take at most a tenth of what the plain
    // copy of the same tree took.
    bench::figure("migration_check_cpu_s", run.checkCpu, "s", "<=", 0.1 * cpSeconds);
    // The whole process: the progress and the check with the configuration's switch, the record
    // and the event loop; the check alone is a full walk, so the whole stays within twice the
    // progress's share.
    bench::figure("migration_client_cpu", share * run.cpu, "%", "<", 10);
    StorageMigration::setBridge(nullptr);
    return run.status == ProgressDialogWidget::Copied ? 0 : 1;
}
