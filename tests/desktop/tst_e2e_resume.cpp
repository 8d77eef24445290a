// Earning resumed after a restart: the real program with the real engine against a devnet. The
// member starts earning and quits from the tray (the program stops the node on its way out);
// the next launch, in the same home, starts the node again by itself through the same verified
// start. With the resume turned off, the next launch leaves it stopped.
#include "ClientProcess.h"
#include "DevnetProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr int kRunLimitMs = 120000;
} // namespace

class TestE2eResume : public QObject {
    Q_OBJECT

    DevnetProcess _devnet;
    QTemporaryDir _assets;
    QTemporaryDir _home;

    QProcessEnvironment environment(const QString &mode) const {
        QProcessEnvironment env;
        const QString home = _home.path();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HALVO_TEST_NODE"), mode);
        // Both launches share one home, as two runs of the program on one computer do.
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        return env;
    }

    // Runs the program once in `mode`; its output once it ended.
    QByteArray runOnce(const QString &mode, const QByteArray &marker) {
        ClientProcess client;
        if (!client.start(_assets.path(), environment(mode)))
            return "did not start";
        const bool seen = client.waitForLine(marker, kRunLimitMs);
        const bool ended = client.waitForEnd(30000);
        QByteArray out = client.output();
        if (!seen)
            out += "\n[marker not seen]";
        if (!ended || client.exitCode() != 0)
            out += "\n[did not end cleanly]";
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY2(_devnet.start(), qPrintable(_devnet.errorText()));
        QVERIFY(_assets.isValid() && _home.isValid());
        QVERIFY2(_devnet.clientAssets(qEnvironmentVariable("HALVO_ASSETS_DIR"), _assets.path()),
                 qPrintable(_devnet.errorText()));
    }
    void cleanupTestCase() { _devnet.stop(); }

    void resumesAfterRestart() {
        QByteArray out = runOnce(QStringLiteral("member-start-exit"), "test-node: online");
        QVERIFY2(out.contains("test-node: online") && !out.contains("[did not end cleanly]"),
                 out.right(4000).constData());
        // The exit path stopped the node; the next launch starts it again on its own.
        QVERIFY2(out.contains("exit: stopping the node"), out.right(4000).constData());
        out = runOnce(QStringLiteral("resume-exit"), "test-node: ");
        QVERIFY2(out.contains("test-node: resumed"), out.right(4000).constData());
        QVERIFY2(out.contains("resuming earning"), out.right(4000).constData());
        QVERIFY2(!out.contains("[did not end cleanly]"), out.right(4000).constData());
    }

    void resumeTurnedOff() {
        // The member turns "Resume earning at launch" off in the preferences' file (as the
        // settings row does), with the node left earning by the previous test.
        const QString prefs = findPreferences();
        QVERIFY2(!prefs.isEmpty(), "no preferences file in the shared home");
        QFile file(prefs);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject values = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QVERIFY2(values.value(QStringLiteral("memberLeftEarning")).toBool(), prefs.toUtf8().constData());
        values.insert(QStringLiteral("resumeEarningAtLaunch"), false);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(values).toJson());
        file.close();

        const QByteArray out = runOnce(QStringLiteral("resume-exit"), "test-node: ");
        QVERIFY2(out.contains("test-node: not resumed"), out.right(4000).constData());
        QVERIFY2(!out.contains("resuming earning"), out.right(4000).constData());
    }

private:
    // The program's preferences file in the shared home.
    QString findPreferences() const {
        const QString path =
            _home.path() + QStringLiteral("/.local/share/Halvo/halvo_network/preferences.json");
        return QFile::exists(path) ? path : QString();
    }
};

QTEST_GUILESS_MAIN(TestE2eResume)
#include "tst_e2e_resume.moc"
