// The storage migration against real folders, the real engine and a local network: every
// refusal of a picked folder, a full move (record, configuration, old folder gone, node started
// again), a stop, a failed copy and its retry, a full disk, and a client killed mid-copy and
// started again. The killed and the disk-limited clients are this program run as a child.
#include "bridge/DaemonBridge.h"
#include "core/ServiceRegistry.h"
#include "ffi/NativeL2.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "pages/setting/storage/MigrationPaths.h"
#include "pages/setting/storage/MigrationRecovery.h"
#include "pages/setting/storage/ProgressDialogWidget.h"
#include "pages/setting/storage/StorageMigration.h"
#include "platform/FolderWalk.h"
#include "services/LangTranslations.h"
#include "services/PageBaseLogic.h"
#include "startup/AppWiring.h"
#include "store/HiveUtils.h"
#include "store/PreferencesHelper.h"

#include "DevnetProcess.h"
#include "HomeTestSupport.h"
#include "RunTask.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Folder names a shell would take apart; the copy must not.
const QStringList kOddNames{
    QStringLiteral("a b"),    QStringLiteral("it's \"q\""),     QStringLiteral("x & y"),
    QStringLiteral("%PATH%"), QStringLiteral("$(touch pwned)"), QStringLiteral("中文 目录")};

void writeFile(const QString &path, qint64 bytes, char fill) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray block(64 * 1024, fill);
    for (qint64 left = bytes; left > 0; left -= block.size())
        file.write(block.constData(), qMin<qint64>(left, block.size()));
}

// A storage folder: many small files spread over folders with odd names, a few large files,
// and links (to a file outside and to a folder inside) that are copied as links.
void makeTree(const QString &root, int smallFiles, qint64 largeBytes) {
    QDir().mkpath(root);
    for (int i = 0; i < smallFiles; ++i) {
        const QString folder = root + QLatin1Char('/') + kOddNames.at(i % kOddNames.size()) +
                               QStringLiteral("/d") + QString::number(i % 17);
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/f ") + QString::number(i) + QStringLiteral(".bin"), 100 + i % 900,
                  char('a' + i % 26));
    }
    for (int i = 0; i < 3; ++i)
        writeFile(root + QStringLiteral("/large") + QString::number(i), largeBytes, char('A' + i));
    QFile::link(QStringLiteral("/etc/hostname"), root + QStringLiteral("/outside-link"));
    QFile::link(root + QLatin1Char('/') + kOddNames.first(), root + QStringLiteral("/inside-link"));
}

// Relative path → size and content hash of every file, and every folder and link.
QMap<QString, QByteArray> treeDigest(const QString &root) {
    QMap<QString, QByteArray> digest;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString rel = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            digest.insert(rel, "link:" + info.symLinkTarget().toUtf8());
        } else if (info.isDir()) {
            digest.insert(rel, "dir");
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            digest.insert(rel, QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex());
        }
    }
    return digest;
}

// The entries in which two digests differ (the first few), or "" when they are the same.
QString digestDifference(const QMap<QString, QByteArray> &actual, const QMap<QString, QByteArray> &expected) {
    QStringList lines;
    QMap<QString, QByteArray> all = expected;
    all.insert(actual);
    for (auto it = all.cbegin(); it != all.cend() && lines.size() < 10; ++it) {
        const QByteArray have = actual.value(it.key(), "(missing)");
        const QByteArray want = expected.value(it.key(), "(absent)");
        if (have != want)
            lines << it.key() + QStringLiteral(": ") + QString::fromUtf8(have) +
                         QStringLiteral(" instead of ") + QString::fromUtf8(want);
    }
    return lines.join(QLatin1Char('\n'));
}

// Names the entries that differ instead of printing two whole trees.
#define COMPARE_TREE(root, digest)                                                                           \
    do {                                                                                                     \
        const QString difference = digestDifference(treeDigest(root), digest);                               \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));                                              \
    } while (false)

qint64 entries(const QString &root) {
    FolderWalk::Totals totals;
    if (!FolderWalk::measure(root, FolderWalk::Detail::CountOnly, totals, nullptr))
        return -1;
    return totals.files + totals.folders;
}

QString engineStoragePath() {
    DaemonBridge fresh;
    runTask(fresh.loadDaemonConfig());
    return fresh.cfgs().storagePath();
}

// Reopens the stores after another process wrote them.
void reopenStores() {
    PreferencesHelper::close();
    PreferencesHelper::init();
    HiveUtils::close();
    HiveUtils::initHive();
}

QCoro::Task<QString> pickFixed(QString folder) {
    co_return folder;
}

ProgressDialogWidget *dialog() {
    return StorageMigration::instance().progressDialog();
}

// The child: moves argv[2] to argv[3]/halvoStorage through the dialog and exits with the
// dialog's final status; with argv[4] it is killed outright when the move reaches that step.
int runChild(int argc, char **argv) {
    if (argc >= 5) {
        const QString dieAt = QString::fromLocal8Bit(argv[4]);
        StorageMigration::setStepHook([dieAt](const QString &step) {
            if (step == dieAt)
                ::raise(SIGKILL);
        });
    }
    QApplication app(argc, argv);
    LangTranslations::instance();
    PreferencesHelper::init();
    HiveUtils::initHive();
    AppWiring::install();
    DaemonBridge bridge;
    runTask(bridge.loadDaemonConfig());
    StorageMigration::setBridge(&bridge);
    const QString folder = QString::fromLocal8Bit(argv[3]);
    StorageMigration::setFolderPicker([folder] { return pickFixed(folder); });
    runTask(StorageMigration::instance().onChangePath(nullptr, QString::fromLocal8Bit(argv[2])));
    if (dialog() == nullptr)
        return 90;
    DialogHost::instance()->act(dialog()->dialogId(), QStringLiteral("start"));
    QObject::connect(dialog(), &ProgressDialogWidget::changed, &app, [] {
        const int status = dialog()->status();
        if (status == ProgressDialogWidget::Copied || status == ProgressDialogWidget::Failed)
            QCoreApplication::exit(status);
    });
    const int status = app.exec();
    // The stores end before the application, as the program's own exit path ends them.
    HiveUtils::close();
    PreferencesHelper::close();
    return status;
}

} // namespace

class TstMigration : public QObject {
    Q_OBJECT

    DevnetProcess _devnet;
    QTemporaryDir _root;
    std::unique_ptr<DaemonBridge> _bridge;
    QString _old;
    QMap<QString, QByteArray> _digest;

    void pointNodeAt(const QString &path) {
        _bridge->cfgs().setStoragePath(path);
        QVERIFY(runTask(_bridge->writeDaemonCfgs()).ok());
        runTask(_bridge->loadDaemonConfig());
    }
    QString pick(const QString &name) {
        const QString folder = _root.filePath(name);
        StorageMigration::setFolderPicker([folder] { return pickFixed(folder); });
        return folder;
    }
    // Opens the progress dialog for a move of the storage into `name`/halvoStorage.
    bool openFor(const QString &name) {
        QDir().mkpath(pick(name));
        runTask(StorageMigration::instance().onChangePath(nullptr, _old));
        return dialog() != nullptr && DialogHost::instance()->isOpen(dialog()->dialogId());
    }
    QString target(const QString &name) const {
        return QDir(_root.filePath(name)).filePath(QStringLiteral("halvoStorage"));
    }
    int runChildMigration(const QString &name, qint64 fileSizeLimit, bool killMidCopy,
                          const QString &dieAt = QString()) {
        QDir().mkpath(_root.filePath(name)); // a picker offers existing folders only
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        QStringList arguments{QStringLiteral("--migrate"), _old, _root.filePath(name)};
        if (!dieAt.isEmpty())
            arguments << dieAt;
        child.setArguments(arguments);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        if (fileSizeLimit > 0) {
            child.setChildProcessModifier([fileSizeLimit] {
                // The copy meets a full disk: writes beyond the limit fail.
                ::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        child.start();
        if (!child.waitForStarted())
            return -1;
        if (killMidCopy) {
            const QString copy = target(name);
            // Killed once the copy is under way (or when it never begins, which the caller sees).
            for (int waited = 0; entries(copy) <= 20 && waited < 60000; waited += 10)
                QTest::qWait(10);
            // Only a child that still runs: a pid of 0 would name this whole process group.
            const qint64 pid = child.processId();
            if (child.state() == QProcess::Running && pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
        child.waitForFinished(180000);
        return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -9;
    }

private slots:
    void initTestCase() {
        LangTranslations::instance();
        PreferencesHelper::init();
        HiveUtils::initHive();
        AppWiring::install();
        PageBaseLogic::setRestartApplication([] {});
        QVERIFY(_root.isValid());
        QVERIFY2(_devnet.start({QStringLiteral("--seed"), QStringLiteral("7")}),
                 qPrintable(_devnet.errorText()));
        _bridge = std::make_unique<DaemonBridge>();
        runTask(_bridge->loadDaemonConfig());
        _bridge->cfgs().setLocatorURL(_devnet.base() + QStringLiteral("/ap/hk-1"));
        StorageMigration::setBridge(_bridge.get());
        // The node's life service acts on the run's bridge: this one.
        ServiceRegistry::use<DaemonBridge>(_bridge.get());
        _old = _root.filePath(QStringLiteral("old/halvoStorage"));
        // Large enough that a copy can be caught running.
        makeTree(_old, 3000, 120ll * 1024 * 1024);
        _digest = treeDigest(_old);
        pointNodeAt(_old);
    }
    void cleanup() {
        DialogTipHelper::instance()->close();
        DialogHost::instance()->closeAll();
        if (dialog() != nullptr)
            delete dialog();
        ::signal(SIGXFSZ, SIG_DFL);
    }
    void cleanupTestCase() {
        runTask(NativeL2::instance().jsonCall(QStringLiteral(R"({"method":"stopDaemon","JSONParams":""})")));
        StorageMigration::setBridge(nullptr);
        ServiceRegistry::use<DaemonBridge>(nullptr);
        HiveUtils::close();
        PreferencesHelper::close();
    }

    // Each refusal names its reason and leaves no folder behind; odd but sound folders pass.
    void pickedFolderIsChecked_data() {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<QString>("tip");
        const QString none;
        QTest::newRow("same folder")
            << "old"
            << "The selected path is the same as the old path. Please choose a different path";
        QTest::newRow("inside the old folder")
            << "old/halvoStorage"
            << "The selected path is within the old path. Please choose a different path";
        QTest::newRow("link to the old folder")
            << "link-to-old"
            << "The selected path is within the old path. Please choose a different path";
        QTest::newRow("holds halvoStorage") << "busy"
                                            << "There is already an old halvoStorage file in the selected "
                                               "path. Please choose a different file path";
        QTest::newRow("read-only") << "read-only"
                                   << "The selected folder cannot be written. Please choose a different path";
        QTest::newRow("beside, sharing a prefix") << "old/halvoStorage2" << none;
        QTest::newRow("text prefix only") << "old2" << none;
        QTest::newRow("shell characters") << "a b 'q' \"q\" & %VAR% $(touch x) 中文" << none;
        QTest::newRow("250+ characters")
            << QString(130, QLatin1Char('L')) + "/" + QString(130, QLatin1Char('M')) << none;
    }
    void pickedFolderIsChecked() {
        QFETCH(QString, picked);
        QFETCH(QString, tip);
        const QString folder = _root.filePath(picked);
        QDir().mkpath(folder);
        if (picked == QLatin1String("link-to-old")) {
            QDir().rmdir(folder);
            QVERIFY(QFile::link(_old, folder));
        }
        if (picked == QLatin1String("busy"))
            QDir().mkpath(folder + QStringLiteral("/halvoStorage"));
        if (picked == QLatin1String("read-only")) {
            if (::geteuid() == 0)
                QSKIP("permissions do not bind the superuser");
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        pick(picked);
        const QString newPath = runTask(StorageMigration::instance().selectFolder());
        QCOMPARE(QFileInfo(newPath).fileName(), QStringLiteral("halvoStorage"));
        QCOMPARE(runTask(StorageMigration::instance().refusal(newPath, _old)), tip);
        QCOMPARE(entries(_old), qint64(_digest.size() - 2)); // links are not counted
        if (tip.isEmpty())
            return;
        // "Change" with that folder: the warning tip names the reason; no move begins.
        runTask(StorageMigration::instance().onChangePath(nullptr, _old));
        QVERIFY(DialogTipHelper::instance()->showing());
        QCOMPARE(DialogTipHelper::instance()->title(), QStringLiteral("Exception Prompt"));
        QCOMPARE(DialogTipHelper::instance()->msg(), tip);
        QCOMPARE(dialog(), nullptr);
    }

    // Components, not text prefixes, decide what lies within.
    void withinComparesComponents_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("within");
        QTest::newRow("same") << "/d/halvoStorage"
                              << "/d/halvoStorage" << true;
        QTest::newRow("below") << "/d/halvoStorage/halvoStorage"
                               << "/d/halvoStorage" << true;
        QTest::newRow("sibling with prefix") << "/d/halvoStorage2/halvoStorage"
                                             << "/d/halvoStorage" << false;
        QTest::newRow("dots") << "/d/x/../halvoStorage/./a"
                              << "/d//halvoStorage/" << true;
        QTest::newRow("parent") << "/d"
                                << "/d/halvoStorage" << false;
    }
    void withinComparesComponents() {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QFETCH(bool, within);
        QCOMPARE(StorageMigration::isPathWithinBasePath(path, base), within);
    }

    // Residue is never deleted through a link, above the configured folder or above the other side.
    void deletionIsRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the configured folder") << "old/halvoStorage" << true;
        QTest::newRow("a parent of it") << "old" << true;
        QTest::newRow("a link to it") << "link-to-old" << true;
        QTest::newRow("a plain residue") << "residue" << false;
    }
    void deletionIsRefused() {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        QDir().mkpath(_root.filePath(QStringLiteral("residue")));
        QVERIFY(!QFileInfo(_root.filePath(QStringLiteral("link-to-old"))).fileName().isEmpty());
        QFile::link(_old, _root.filePath(QStringLiteral("link-to-old")));
        QCOMPARE(!MigrationPaths::refuseDeletion(_root.filePath(path), _old, QString()).isEmpty(), refused);
    }

    // A stop during the copy: the configuration and the old folder stay, the attempt is recorded
    // as stopped and its partial copy goes at the next start.
    void stopDuringCopy() {
        QVERIFY(openFor(QStringLiteral("stop")));
        const int id = dialog()->dialogId();
        DialogHost::instance()->act(id, QStringLiteral("start"));
        QTRY_VERIFY_WITH_TIMEOUT(entries(target(QStringLiteral("stop"))) > 20, 60000);
        DialogHost::instance()->act(id, QStringLiteral("cancel"));
        const int confirm = DialogHost::instance()->topmost(DialogKind::ConfirmTip);
        QVERIFY(confirm != 0);
        DialogHost::instance()->act(confirm, QStringLiteral("confirm"));
        QVERIFY(!DialogHost::instance()->isOpen(id));
        // Once the stopped copy has ended, nothing of it holds the next "Change".
        QTRY_VERIFY_WITH_TIMEOUT(dialog() == nullptr, 60000);
        QTRY_COMPARE(PreferencesHelper::getString("copyFileStatus").value_or(""), QStringLiteral("cancel"));
        const TableHistory record = HiveUtils::historyGetList().constFirst();
        QCOMPARE(record.status, false);
        QCOMPARE(record.freeStatus, 1);
        QCOMPARE(engineStoragePath(), _old);
        COMPARE_TREE(_old, _digest);

        runTask(MigrationRecovery::clearStorage());
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("stop"))));
        QCOMPARE(HiveUtils::historyGetList().constFirst().freeStatus, 0);
        QCOMPARE(PreferencesHelper::getString("copyFileStatus").value_or(""), QString());

        // "Change" again, in the same run: the picker and a new dialog, whose "Cancel
        // modification" takes its empty folder away.
        QVERIFY(openFor(QStringLiteral("after-stop")));
        QCOMPARE(dialog()->status(), int(ProgressDialogWidget::Ready));
        DialogHost::instance()->act(dialog()->dialogId(), QStringLiteral("cancel"));
        QTRY_VERIFY(dialog() == nullptr);
        QTRY_VERIFY(!QFileInfo::exists(target(QStringLiteral("after-stop"))));
        QCOMPARE(engineStoragePath(), _old);
    }

    // The target fills up: the copy fails, the partial copy goes at once, the configuration
    // stays; the retry on a disk with room completes.
    void fullDiskThenRetry() {
        QVERIFY(openFor(QStringLiteral("retry")));
        const int id = dialog()->dialogId();
        // Every file the copy writes may hold 1 MB at most (the large files cannot).
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit{1024 * 1024, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        DialogHost::instance()->act(id, QStringLiteral("start"));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target(QStringLiteral("retry"))), 10000);
        QTest::qWait(200); // the copy has been started with the limit
        ::setrlimit(RLIMIT_FSIZE, &saved);
        QTRY_COMPARE_WITH_TIMEOUT(dialog()->status(), int(ProgressDialogWidget::Failed), 120000);
        QCOMPARE(engineStoragePath(), _old);
        QTRY_VERIFY(!QFileInfo::exists(target(QStringLiteral("retry"))));
        QTRY_COMPARE(HiveUtils::historyGetList().constFirst().freeStatus, 0);
        QCOMPARE(HiveUtils::historyGetList().constFirst().status, false);

        DialogHost::instance()->act(id, QStringLiteral("retry"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog()->status(), int(ProgressDialogWidget::Copied), 120000);
        COMPARE_TREE(target(QStringLiteral("retry")), _digest);
        QCOMPARE(engineStoragePath(), target(QStringLiteral("retry")));
        // The old folder goes once the switch is written; then the storage is moved back for
        // the tests that follow.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(_old), 60000);
        QTRY_COMPARE(HiveUtils::historyGetList().constFirst().freeStatus, 0);
        QVERIFY(QDir().rename(target(QStringLiteral("retry")), _old));
        pointNodeAt(_old);
    }

    // A client killed mid-copy: at its next start nothing is lost, the partial copy is gone
    // and the configuration is still on the old folder.
    void killedMidCopyThenStarted() {
        QCOMPARE(runChildMigration(QStringLiteral("killed"), 0, true), -9);
        reopenStores();
        QCOMPARE(PreferencesHelper::getString("copyFileStatus").value_or(""), QStringLiteral("copying"));
        runTask(_bridge->loadDaemonConfig());
        runTask(MigrationRecovery::clearStorage());
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("killed"))));
        QCOMPARE(engineStoragePath(), _old);
        COMPARE_TREE(_old, _digest);
        QCOMPARE(PreferencesHelper::getString("copyFileStatus").value_or(""), QString());
    }

    // A client killed after the copy has ended: while the configuration still names the old
    // folder, the complete copy is an unfinished move and goes at the next start; once the
    // configuration names the new folder, the old one goes and the new one stays whole.
    void killedBetweenCopyAndSwitch_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("switched");
        QTest::newRow("copy checked, configuration not yet written") << "checked" << false;
        QTest::newRow("configuration written, entries not yet") << "switched" << true;
    }
    void killedBetweenCopyAndSwitch() {
        QFETCH(QString, step);
        QFETCH(bool, switched);
        const QString name = QStringLiteral("late-") + step;
        QCOMPARE(runChildMigration(name, 0, false, step), -9);
        reopenStores();
        QCOMPARE(PreferencesHelper::getString("copyFileStatus").value_or(""), QStringLiteral("copying"));
        COMPARE_TREE(target(name), _digest); // the copy itself was complete
        runTask(_bridge->loadDaemonConfig());
        runTask(MigrationRecovery::clearStorage());
        QCOMPARE(PreferencesHelper::getString("copyFileStatus").value_or(""), QString());
        if (!switched) {
            QVERIFY(!QFileInfo::exists(target(name)));
            QCOMPARE(engineStoragePath(), _old);
            COMPARE_TREE(_old, _digest);
            return;
        }
        QVERIFY(!QFileInfo::exists(_old));
        QCOMPARE(engineStoragePath(), target(name));
        COMPARE_TREE(target(name), _digest);
        // The move succeeded: its record is written at this start, its old folder freed.
        const TableHistory record = HiveUtils::historyGetList().constFirst();
        QVERIFY(record.status);
        QVERIFY(MigrationPaths::samePath(record.oldPath, _old));
        QVERIFY(MigrationPaths::samePath(record.newPath, target(name)));
        QCOMPARE(record.freeStatus, 0); // deleted
        // The storage goes back for the tests that follow.
        QVERIFY(QDir().rename(target(name), _old));
        pointNodeAt(_old);
    }

    // A client whose writes meet a full disk: it reports the failure and leaves nothing behind.
    void childOnFullDiskFails() {
        QCOMPARE(runChildMigration(QStringLiteral("full"), 4 * 1024 * 1024, false),
                 int(ProgressDialogWidget::Failed));
        reopenStores();
        runTask(_bridge->loadDaemonConfig());
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("full"))));
        QCOMPARE(engineStoragePath(), _old);
        COMPARE_TREE(_old, _digest);
        QCOMPARE(HiveUtils::historyGetList().constFirst().status, false);
    }

    // A node that still runs after the stop is not moved: the error sheet shows the engine's
    // reply and the folder is not asked for. The real engine stops wherever it runs: the
    // refusal comes from the scripted one.
    void nodeStillRunningIsNotMoved() {
        HomeTestSupport::ScriptedBridge scripted;
        scripted.engine.setDefault("state", ScriptedEngine::state(true, true));
        scripted.engine.setDefault("stopDaemon", ScriptedEngine::fail(1005, "stop refused by the test"));
        scripted.bridge.updateEdgeExeState(true, true);
        StorageMigration::setBridge(&scripted.bridge);
        ServiceRegistry::use<DaemonBridge>(&scripted.bridge);
        auto asked = std::make_shared<bool>(false);
        StorageMigration::setFolderPicker([asked] {
            *asked = true;
            return pickFixed(QString());
        });
        // The change asks first and goes on with the answer.
        QCoro::Task<> changing = StorageMigration::instance().onChangePath(nullptr, _old);
        const int sheet = DialogHost::instance()->topmost(DialogKind::ActionRun);
        QVERIFY(sheet != 0);
        QVERIFY(!changing.isReady());
        DialogHost::instance()->act(sheet, QStringLiteral("confirm"));
        QTRY_VERIFY_WITH_TIMEOUT(DialogHost::instance()->topmost(DialogKind::CommonError) != 0, 30000);
        QTRY_VERIFY(changing.isReady());
        StorageMigration::setBridge(_bridge.get());
        ServiceRegistry::use<DaemonBridge>(_bridge.get());
        const QVariantMap error =
            DialogHost::instance()->props(DialogHost::instance()->topmost(DialogKind::CommonError));
        QCOMPARE(error.value("title").toString(), QStringLiteral("Exception Prompt"));
        QCOMPARE(error.value("codeText").toString(), QStringLiteral("[1005]"));
        QVERIFY(!DialogHost::instance()->isOpen(Indicators::instance()->waitingId()));
        QVERIFY(scripted.engine.count("stopDaemon") > 0);
        // The stop's outcome was known when the sheet opened: no picker follows it.
        QVERIFY(!*asked);
        QCOMPARE(dialog(), nullptr);
    }

    // The whole move: a node that runs is stopped first, the copy is checked, the configuration
    // switched, the record written, the old folder deleted and the node started again.
    void fullMigrationRestartsTheNode() {
        runTask(_bridge->startDaemon());
        QTRY_VERIFY_WITH_TIMEOUT(_bridge->nodeState().running(), 30000);
        const QString name = QStringLiteral("new & 'q' 中文");
        QDir().mkpath(pick(name));
        QCoro::Task<> changing = StorageMigration::instance().onChangePath(nullptr, _old);
        const int sheet = DialogHost::instance()->topmost(DialogKind::ActionRun);
        QVERIFY(sheet != 0);
        QVERIFY(!changing.isReady());
        QCOMPARE(DialogHost::instance()->props(sheet).value("description").toString(),
                 QStringLiteral("Modifying the storage path requires stopping the node first"));
        DialogHost::instance()->act(sheet, QStringLiteral("confirm"));
        // The stop runs behind the waiting indicator, which is gone when the dialog opens.
        const int waiting = Indicators::instance()->waitingId();
        QVERIFY(DialogHost::instance()->isOpen(waiting));
        QCOMPARE(DialogHost::instance()->props(waiting).value("text").toString(), QStringLiteral("Pause..."));
        QTRY_VERIFY_WITH_TIMEOUT(dialog() != nullptr, 30000);
        QVERIFY(!DialogHost::instance()->isOpen(waiting));
        QVERIFY(!_bridge->nodeState().running());
        // The storage as the copy finds it: the tree and the blocks the node stored meanwhile.
        const QMap<QString, QByteArray> stored = treeDigest(_old);
        for (auto it = _digest.cbegin(); it != _digest.cend(); ++it)
            QCOMPARE(stored.value(it.key()), it.value());
        const int id = dialog()->dialogId();
        DialogHost::instance()->act(id, QStringLiteral("start"));
        QTRY_COMPARE_WITH_TIMEOUT(dialog()->status(), int(ProgressDialogWidget::Copied), 120000);
        QCOMPARE(dialog()->progress(), 1.0);
        COMPARE_TREE(target(name), stored);
        QCOMPARE(engineStoragePath(), target(name));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(_old), 60000);
        QVERIFY(QFileInfo::exists(QFileInfo(_old).path())); // only the named folder went
        QTRY_COMPARE(HiveUtils::historyGetList().constFirst().freeStatus, 0);
        const TableHistory record = HiveUtils::historyGetList().constFirst();
        QCOMPARE(record.status, true);
        QCOMPARE(record.oldPath, _old);
        QCOMPARE(record.newPath, target(name));
        QCOMPARE(record.size, QStringLiteral("0KB"));

        // The success link restarts the node and ends with the success sheet.
        DialogHost::instance()->act(id, QStringLiteral("done"));
        QTRY_VERIFY_WITH_TIMEOUT(DialogHost::instance()->topmost(DialogKind::SuccessfullyFailure) != 0,
                                 60000);
        QVERIFY(_bridge->nodeState().running());
        const QVariantMap done =
            DialogHost::instance()->props(DialogHost::instance()->topmost(DialogKind::SuccessfullyFailure));
        QCOMPARE(done.value("title").toString(), QStringLiteral("Modified successfully"));
        QCOMPARE(done.value("content").toString(), QStringLiteral("Select storage pathData migration"));
        QCOMPARE(DialogHost::instance()->topmost(DialogKind::Message), 0);
        QTRY_VERIFY(changing.isReady());
    }
};

int main(int argc, char **argv) {
    if (argc >= 4 && QByteArray(argv[1]) == "--migrate")
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TstMigration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_migration.moc"
