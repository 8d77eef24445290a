// Opening addresses and folders on a machine where nothing can open them: the system's own
// opener (Qt's desktop services, with no opener program on PATH and no browser named) refuses, and
// every failed open says so in a warning tip in the member's language, naming what could not be
// opened. A caller that reports the failure its own way gets no tip on top of it.
#include "kit/DialogTipHelper.h"
#include "kit/UrlLauncher.h"
#include "services/LangTranslations.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <functional>

using OpenFn = std::function<bool(const QString &)>;
Q_DECLARE_METATYPE(OpenFn)

class TestUrlLauncher : public QObject {
    Q_OBJECT

    QTemporaryDir _emptyBin;
    QTemporaryDir _folder;

private slots:
    void initTestCase() {
        QVERIFY(_emptyBin.isValid() && _folder.isValid());
        // No program that opens things can be found.
        qputenv("PATH", _emptyBin.path().toUtf8());
        LangTranslations::instance();
    }
    void init() { DialogTipHelper::instance()->close(); }
    void cleanupTestCase() {
        LangTranslations::instance()->setLocale(QStringLiteral("en"), QStringLiteral("US"));
    }

    void failedOpenSaysSo_data();
    void failedOpenSaysSo();
    void callerReportsItself();
};

void TestUrlLauncher::failedOpenSaysSo_data() {
    QTest::addColumn<OpenFn>("open");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shown"); // what the tip names; the target when empty

    const OpenFn address = [](const QString &target) { return UrlLauncher::launch(target); };
    const OpenFn folder = [](const QString &target) { return UrlLauncher::openFolder(target); };
    const QString page = QStringLiteral("https://halvo.network/news");
    const QString dir = _folder.path();
    QTest::newRow("address, no browser, en") << address << page << "en"
                                             << "Unable to Access Webpage"
                                             << "";
    QTest::newRow("address, no browser, zh") << address << page << "zh"
                                             << "无法打开网页"
                                             << "";
    QTest::newRow("folder, no file manager, en") << folder << dir << "en"
                                                 << "Unable to Open Folder" << QDir::toNativeSeparators(dir);
    QTest::newRow("folder, no file manager, zh") << folder << dir << "zh"
                                                 << "无法打开文件夹" << QDir::toNativeSeparators(dir);
    QTest::newRow("link with a refused scheme") << address << "file:///etc/hosts"
                                                << "en"
                                                << "Unable to Access Webpage"
                                                << "";
    QTest::newRow("folder that is not there")
        << folder << dir + "/gone"
        << "en"
        << "Unable to Open Folder" << QDir::toNativeSeparators(dir + "/gone");
}

void TestUrlLauncher::failedOpenSaysSo() {
    QFETCH(OpenFn, open);
    QFETCH(QString, target);
    QFETCH(QString, language);
    QFETCH(QString, title);
    QFETCH(QString, shown);
    LangTranslations::instance()->setLocale(language, language == "zh" ? "CN" : "US");

    QVERIFY(!open(target));
    QVERIFY(DialogTipHelper::instance()->showing());
    QCOMPARE(DialogTipHelper::instance()->title(), title);
    QCOMPARE(DialogTipHelper::instance()->msg(), shown.isEmpty() ? target : shown);
    QCOMPARE(DialogTipHelper::instance()->color(), DialogTipHelper::colorOf(DialogTipHelper::Warning));
}

void TestUrlLauncher::callerReportsItself() {
    QVERIFY(
        !UrlLauncher::launch(QStringLiteral("https://halvo.network/news"), UrlLauncher::Report::ByCaller));
    QVERIFY(!UrlLauncher::openFolder(_folder.path(), UrlLauncher::Report::ByCaller));
    QVERIFY(!DialogTipHelper::instance()->showing());
}

// Qt's opener is the platform's desktop services. The offscreen platform has none, so where a
// virtual display can be started the test runs on one of its own: the X11 platform then looks for
// xdg-open and for a browser on PATH and in the environment, finds none, and refuses.
int main(int argc, char *argv[]) {
    QProcess display;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (!xvfb.isEmpty()) {
        display.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                             QStringLiteral("tcp")});
        QByteArray number;
        while (display.waitForStarted(10000) && !number.contains('\n') && display.waitForReadyRead(20000))
            number += display.readAllStandardOutput();
        if (!number.trimmed().isEmpty()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", ":" + number.trimmed());
        }
    }
    // No browser named, and no desktop whose own opener the platform would try.
    for (const char *name : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                             "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        qunsetenv(name);
    int result = 0;
    {
        QApplication app(argc, argv);
        std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
        TestUrlLauncher test;
        result = QTest::qExec(&test, argc, argv);
    }
    display.kill();
    display.waitForFinished(5000);
    return result;
}

#include "tst_url_launcher.moc"
