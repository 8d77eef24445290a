#pragma once

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QProcess>
#include <QString>

// Folder, disk, copy, network and restart operations of the shell. Folder sizes, counts,
// free space and deletions are native calls run on worker threads; the copy is a child
// process (started with an argument list, never through a shell) that stopCopy can end.
// None of them raises an error towards the pages: each returns its failure value.
class NativeTool {
public:
    // Size of the folder: "gb" gigabytes rounded with toFixedTwo and never below 2.0,
    // "bytes" the exact byte count, any other format gigabytes without the floor.
    // 0.0 when the folder cannot be read.
    static QCoro::Task<double> getFolderSize(QString path, QString format = QStringLiteral("gb"));
    // {"Available": free GB, "TotalSpace": size GB} of the volume holding path (the nearest
    // existing folder of it); for "" the sums over every volume. Both 0.0 when unknown.
    static QCoro::Task<QMap<QString, double>> getDiskSpace(QString path);
    // "Available" of getDiskSpace, 0.0 when absent.
    static QCoro::Task<double> getMaxEnabledDiskSize(QString path);

    // Copies everything in source into the folder target: "ok" when the copy command ends
    // with 0, "kill" when it fails or is stopped, "copyFile:error：" + reason when it cannot
    // be run. The running copy is the one stopCopy ends.
    static QCoro::Task<QString> copyFile(QString source, QString target);
    // Ends the running copy: "ok", or "：" + reason when no copy was ever started.
    static QCoro::Task<QString> stopCopy();

    // Deletes the folder and everything in it: 0 when it is gone, 3 otherwise.
    static QCoro::Task<int> deleteFile(QString path);
    static QCoro::Task<int> deleteFile2(QString path);
    // Number of files and folders below path (links not counted), 0 on failure.
    static QCoro::Task<int> findFile(QString path);

    // {"Interface": name, "Type": name} of the connected interface, or the "Unknown" map.
    static QCoro::Task<QMap<QString, QString>> getCurrentNetworkConnection();

    // Runs the restart script installed next to the program; when it cannot be run, starts a
    // new instance and ends this one.
    static QCoro::Task<> restartApplication();
    // Ends this process (only this one).
    static void quitApplication();
    // Starts the program again as a new, independent process.
    static void startApplication();

    // The restart script next to the executable ("start_main_run.bat" on Windows,
    // "start_main_run.sh" elsewhere).
    static QString restartScriptPath();

private:
    static QCoro::Task<int> _deleteFolder(QString path, QString errorPrefix);
    static QString _systemProgram(const QString &name);

    // The copy process of the last copyFile; unset until the first copy starts.
    static QPointer<QProcess> copyFileProcess;
    static bool _copyStarted;
};
