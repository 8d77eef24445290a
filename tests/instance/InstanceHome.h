#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// One user's home for the real halvo_network: its own HOME, XDG folders and runtime folder,
// the assets it reads, and the programs started in it (windowed, headless or a command), so
// launches in one home meet the same instance and launches in two homes never do.
class InstanceHome {
public:
    struct Result {
        int exit = -1;
        bool crashed = false;
        QByteArray out;
        QByteArray err;
    };

    explicit InstanceHome(QString assetsDir);
    ~InstanceHome();
    InstanceHome(const InstanceHome &) = delete;
    InstanceHome &operator=(const InstanceHome &) = delete;

    bool valid() const { return _home.isValid(); }
    QString path() const { return _home.path(); }
    QString runtimeDir() const { return _home.path() + QStringLiteral("/run"); }

    // Starts the program in the background; it runs until the home goes or it is ended. No
    // display, and no platform named, unless `extra` names one.
    QProcess *launch(const QStringList &args, const QProcessEnvironment &extra = {});
    // Runs the program to its end (at most `limitMs`).
    Result run(const QStringList &args, int limitMs = 120000, const QProcessEnvironment &extra = {});

    // The environment a program started in this home gets, and the program itself, for a
    // caller that starts it in its own way (through a shell, in a pipeline).
    QProcessEnvironment environment(const QProcessEnvironment &extra = {}) const;
    static QString program();

    // Everything a launched program printed so far (both channels).
    static QByteArray output(QProcess *process);
    // Waits until a launched program printed `marker`; false when it ended first or after `limitMs`.
    static bool waitForLine(QProcess *process, const QByteArray &marker, int limitMs);

private:
    QTemporaryDir _home;
    QString _assets;
    std::vector<std::unique_ptr<QProcess>> _processes;
};
