// What the folder operations of the storage pages cost: the size and the item count of a
// tree of 200 000 small files against du -sb and find | wc -l on the same tree, and the copy
// of a 2 GB tree against cp -R, each measured several times in the same run (medians).
// BENCH_FOLDERS_FILES and BENCH_FOLDERS_COPY_MB change the sizes.
#include "BenchCommon.h"

#include "platform/NativeTool.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using bench::figure;
using bench::median;
using bench::residentKb;

int envNumber(const char *name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// files small files, 500 to a folder, 20 folders to a parent folder.
void makeSmallFiles(const QString &root, int files) {
    const QByteArray content(100, 'x');
    for (int i = 0; i < files; i += 500) {
        const QString folder = QStringLiteral("%1/p%2/d%3").arg(root).arg(i / 10000).arg(i / 500);
        QDir().mkpath(folder);
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
        for (int j = i; j < std::min(files, i + 500); ++j) {
            const std::string name = "f" + std::to_string(j) + ".txt";
            const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::write(fd, content.constData(), size_t(content.size()) - size_t(j % 50));
            ::close(fd);
        }
        ::close(dir);
    }
}

// megabytes of data in files of 8 MB, a few per folder.
void makeLargeFiles(const QString &root, int megabytes) {
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char((i * 131) ^ (i >> 7));
    for (int mb = 0, file = 0; mb < megabytes; ++file) {
        const QString folder = QStringLiteral("%1/part%2").arg(root).arg(file / 16);
        QDir().mkpath(folder);
        QFile out(QStringLiteral("%1/blob%2.bin").arg(folder).arg(file));
        if (!out.open(QIODevice::WriteOnly))
            return;
        for (int k = 0; k < 8 && mb < megabytes; ++k, ++mb) {
            block[0] = char(mb);
            out.write(block);
        }
    }
}

double runProcessMs(const QString &program, const QStringList &arguments, QByteArray *output = nullptr) {
    QElapsedTimer clock;
    clock.start();
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (output)
        *output = process.readAllStandardOutput();
    return ms;
}

// find PATH | wc -l, as two processes joined by a pipe (no shell).
double findWcMs(const QString &path, long *lines) {
    QElapsedTimer clock;
    clock.start();
    QProcess find, wc;
    find.setStandardOutputProcess(&wc);
    wc.start(QStringLiteral("wc"), {QStringLiteral("-l")});
    find.start(QStringLiteral("find"), {path});
    find.waitForFinished(-1);
    wc.waitForFinished(-1);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    *lines = wc.readAllStandardOutput().trimmed().toLong();
    return ms;
}

QCoro::Task<> run(QCoreApplication *app) {
    const int files = envNumber("BENCH_FOLDERS_FILES", 200000);
    const int copyMb = envNumber("BENCH_FOLDERS_COPY_MB", 2048);
    constexpr int rounds = 5;
    QTemporaryDir work(QDir::temp().filePath(QStringLiteral("bench_folders-XXXXXX")));
    const QString small = work.filePath(QStringLiteral("small"));
    const QString large = work.filePath(QStringLiteral("large"));

    std::printf("generating %d small files and %d MB of large ones...\n", files, copyMb);
    std::fflush(stdout);
    makeSmallFiles(small, files);
    makeLargeFiles(large, copyMb);

    // Warm the caches for every party alike.
    runProcessMs(QStringLiteral("du"), {QStringLiteral("-sb"), small});
    co_await NativeTool::getFolderSize(small, QStringLiteral("bytes"));

    std::vector<double> ours, du, ourCount, find;
    double bytes = 0;
    int count = 0;
    QByteArray duOutput;
    long findLines = 0;
    for (int r = 0; r < rounds; ++r) {
        du.push_back(runProcessMs(QStringLiteral("du"), {QStringLiteral("-sb"), small}, &duOutput));
        QElapsedTimer clock;
        clock.start();
        bytes = co_await NativeTool::getFolderSize(small, QStringLiteral("bytes"));
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);

        find.push_back(findWcMs(small, &findLines));
        clock.restart();
        count = co_await NativeTool::findFile(small);
        ourCount.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("size: ours %.0f bytes in %.1f ms, du -sb %s in %.1f ms\n", bytes, median(ours),
                duOutput.split('\t').first().constData(), median(du));
    std::printf("count: ours %d entries in %.1f ms, find | wc -l %ld lines (the root included) in %.1f ms\n",
                count, median(ourCount), findLines, median(find));

    std::vector<double> ourCopy, cp;
    const QString target = work.filePath(QStringLiteral("copy"));
    const QString cpProgram = QStandardPaths::findExecutable(QStringLiteral("cp"));
    // Rounds alternate which copy goes first, so that neither always follows the other's
    // deletion. Each copy is timed until its data is on disk (otherwise the timings measure
    // how much the kernel happens to buffer).
    for (int r = 0; r < 5; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            co_await NativeTool::deleteFile2(target);
            ::sync();
            const bool oursNow = (turn == 0) == (r % 2 == 0);
            QElapsedTimer clock;
            clock.start();
            if (oursNow) {
                const QString result = co_await NativeTool::copyFile(large, target);
                ::sync();
                ourCopy.push_back(double(clock.nsecsElapsed()) / 1e6);
                if (result != QLatin1String("ok"))
                    std::printf("copy failed: %s\n", qPrintable(result));
            } else {
                runProcessMs(cpProgram, {QStringLiteral("-R"), QStringLiteral("--"),
                                         large + QStringLiteral("/."), target});
                ::sync();
                cp.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
        }
    }
    co_await NativeTool::deleteFile2(target);
    std::printf("copy of %d MB: ours %.0f ms, cp -R %.0f ms\n", copyMb, median(ourCopy), median(cp));

    figure("folders.size_vs_du", median(ours) / median(du), "x", "<=", 1.3);
    figure("folders.count_vs_find", median(ourCount) / median(find), "x", "<=", 1.3);
    figure("folders.copy_vs_cp", median(ourCopy) / median(cp), "x", "<=", 1.1);
    app->exit(0);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [&app] { run(&app); });
    return app.exec();
}
