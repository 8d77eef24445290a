// The translation table (both languages hold the same keys, the placeholders survive
// translation, the texts the client must show word for word) and the lookup of a key.
#include "services/LangTranslations.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

namespace {

// The folder comes from a build-time macro and points at the table sources, so these tests check
// the JSON files as written rather than the copies the application loads.
const QString sourceDir = QStringLiteral(HALVO_I18N_SOURCE_DIR);

// Returns an empty object when the file is missing or does not parse, so a broken table shows up
// as failed key and count checks instead of a crash.
QJsonObject readTable(const QString &name) {
    QFile file(QDir(sourceDir).filePath(name + QStringLiteral(".json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    return error.error == QJsonParseError::NoError ? document.object() : QJsonObject{};
}

// How many entries the file spells out; a JSON reader keeps only the last of two equal keys,
// so a key written twice shows as a difference between this count and the object's size.
qsizetype writtenEntries(const QString &name) {
    QFile file(QDir(sourceDir).filePath(name + QStringLiteral(".json")));
    // -1 for an unreadable file can never equal an expected count, so the comparison fails.
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Matches a quoted key at the start of a line, followed by a colon, with escaped characters
    // such as \" allowed inside the quotes. A line like   "say\"x": "y", counts once, and two
    // entries sharing one line also count once.
    static const QRegularExpression entry(QStringLiteral("^\\s*\"(?:[^\"\\\\]|\\\\.)*\"\\s*:"),
                                          QRegularExpression::MultilineOption);
    qsizetype count = 0;
    auto it = entry.globalMatch(QString::fromUtf8(file.readAll()));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

using Tables = LangTranslations::Tables;

} // namespace

// Registers the table type with the meta-type system, so it can be a column of the lookupChain
// data and be read back with QFETCH.
Q_DECLARE_METATYPE(LangTranslations::Tables)

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void bothLanguagesHoldTheSameKeys() {
        const QJsonObject en = readTable(QStringLiteral("en_US"));
        // A failed read gives an empty object, which fails the size and key checks below.
        const QJsonObject zh = readTable(QStringLiteral("zh_CN"));
        // The 340 texts of the table and the client's own: the device sheet's note on a missing
        // device id, the settings pane that is not in this version yet, the typeface's credit,
        // and the logs page's filters, notices and refresh button.
        const QStringList own{
            "deviceIdAfterFirstStart", "error_repo_in_use", "settingPaneComing", "fontCredit",
            "logsUnreadableLines", "logsNoMatch", "logsEmptyFile", "logsNoFiles", "logsFilterHint",
            "logsLevelAll", "logsLevelInfo", "logsLevelWarning", "logsLevelError", "logsRefresh",
            // the storage migration's refusal of a folder it cannot write
            "storagePathNotWritable",
            // the migration history's labels
            "historySuccess", "historyFailure", "historyToBeReleased", "historyReleasing",
            "historyReleaseFailed",
            // the testnet check that could not be made
            "t4CheckFailed",
            // the desktop rows, notifications and the tray's state
            "startAtLogin", "startAtLoginDes", "startAtLoginFailed", "startAtLoginRemoveFailed",
            "resumeEarning", "resumeEarningDes", "desktopNotifications", "desktopNotificationsDes",
            "notifyOfflineTitle", "notifyOfflineBody", "notifyOnlineTitle", "notifyOnlineBody",
            "notifyVersionTitle", "notifyVersionBody", "notifyBoundTitle", "notifyBoundBody", "trayStopped",
            "trayReconnecting", "trayOnline", "trayTooltip",
            // the node configuration rebuilt after damage
            "nodeConfigRepaired",
            // the previous run ended by a fatal signal
            "lastRunCrashed", "lastRunCrashedPlain", "lastRunCrashedTitle",
            // a folder that could not be opened; the close without a system tray
            "openFolderError", "noTrayTitle", "noTrayDes",
            // a press refused while another action on the node is under way
            "nodeBusy", "nodeBusyStarting", "nodeBusyStopping", "nodeBusyRestarting", "nodeBusyApplying",
            "nodeBusyEnding"};
        // The own list holds 54 keys, so the English table must hold 340 + 54 = 394 entries. A new
        // key has to go into both files and into this list, or the size checks fail.
        for (const QString &key : own)
            QVERIFY2(en.contains(key), qPrintable(key));
        QCOMPARE(en.size(), 340 + own.size());
        // A key written twice is counted twice here but parsed once. Equal written and parsed
        // counts therefore show that no key repeats in either file.
        QCOMPARE(writtenEntries(QStringLiteral("en_US")), 340 + own.size());
        QCOMPARE(writtenEntries(QStringLiteral("zh_CN")), 340 + own.size());
        // keys() returns sorted lists, so this compares both key sets whatever order they are
        // written in.
        QCOMPARE(zh.keys(), en.keys());
        for (const QJsonObject &table : {en, zh}) {
            for (auto it = table.begin(); it != table.end(); ++it) {
                // Every value in both languages must be a non-empty string; a number or an empty
                // text fails, and its key is shown.
                QVERIFY2(it.value().isString() && !it.value().toString().isEmpty(), qPrintable(it.key()));
            }
        }
        // Keys are case-sensitive: these are two entries each.
        QVERIFY(en.contains(QStringLiteral("startNodeContinue")) &&
                en.contains(QStringLiteral("StartNodeContinue")));
        QVERIFY(en.contains(QStringLiteral("stopNodeContinue")) &&
                en.contains(QStringLiteral("StopNodeContinue")));
    }

    // Callers put numbers, counts and paths in place of "*", "#" and "&", so each mark of an
    // English text must be in the Chinese text too. In a few texts the marks are ordinary
    // characters ("Q&A", "*Please note").
    void placeholdersSurviveTranslation() {
        const QJsonObject en = readTable(QStringLiteral("en_US"));
        const QJsonObject zh = readTable(QStringLiteral("zh_CN"));
        // These four texts use the marks as ordinary characters and are skipped entirely.
        const QStringList ordinary = {QStringLiteral("device_info_des"), QStringLiteral("saveTip"),
                                      QStringLiteral("commonProblem"), QStringLiteral("problemFeedback")};
        QStringList missing;
        // Counts each (text, mark) pair found in the English table.
        int marked = 0;
        for (auto it = en.begin(); it != en.end(); ++it) {
            if (ordinary.contains(it.key()))
                continue;
            const QString english = it.value().toString();
            const QString chinese = zh.value(it.key()).toString();
            // Only counts are compared, not positions. "Copied: # Total size: &" needs one "#" and
            // one "&" anywhere in the Chinese text. A key absent from the Chinese table yields an
            // empty text and is reported once for each of its marks.
            for (const QChar mark : {QLatin1Char('*'), QLatin1Char('#'), QLatin1Char('&')}) {
                if (!english.contains(mark))
                    continue;
                ++marked;
                if (english.count(mark) != chinese.count(mark))
                    missing << it.key() + QStringLiteral(" ") + mark;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
        // 17 is the number of (text, mark) pairs in English. Adding or removing a placeholder text
        // means changing it, so no mark slips in or out unnoticed.
        QCOMPARE(marked, 17);
        // Two callers replace " * " and remove ": * GB": the blanks around the mark matter.
        QVERIFY(zh.value(QStringLiteral("halvoUsedCapacity")).toString().contains(QStringLiteral(": * GB")));
    }

    // These rows must be shown exactly, so any edit of these entries fails here. That includes
    // line breaks, trailing blanks, doubled blanks and full-width punctuation in the Chinese
    // texts.
    void tellingRows_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("chinese");
        QTest::newRow("appTitle") << QStringLiteral("appTitle") << QStringLiteral("Halvo Network")
                                  << QStringLiteral("Halvo Network");
        QTest::newRow("pidDesc") << QStringLiteral("pidDesc")
                                 << QStringLiteral(
                                        "Welcome to Halvo Network!\nPlease request an identity code for you "
                                        "device,\nand claim your rewards after binding the code.")
                                 << QStringLiteral("欢迎加入Halvo网络！\n请先领取身份码，以确认你的设备归属。"
                                                   "\n绑定成功后，您即可开始领取收益");
        QTest::newRow("lang") << QStringLiteral("lang") << QStringLiteral("English")
                              << QStringLiteral("英语");
        QTest::newRow("nodeID") << QStringLiteral("nodeID") << QStringLiteral("ID: ")
                                << QStringLiteral("ID:");
        QTest::newRow("copyFileDes1")
            << QStringLiteral("copyFileDes1") << QStringLiteral("Copying # projects to '&'")
            << QStringLiteral("正在将#个项目复制到'&'");
        QTest::newRow("copyFileDes3")
            << QStringLiteral("copyFileDes3") << QStringLiteral("Copied: # Total size: &")
            << QStringLiteral("已复制：# 总大小：&");
        QTest::newRow("copyFileDes4")
            << QStringLiteral("copyFileDes4") << QStringLiteral("Remaining # projects not copied")
            << QStringLiteral("还剩下 # 个项目未迁移");
        QTest::newRow("fileCount") << QStringLiteral("fileCount") << QStringLiteral("& projects")
                                   << QStringLiteral("&个项目");
        QTest::newRow("maximumUploadTip")
            << QStringLiteral("maximumUploadTip")
            << QStringLiteral("The maximum upload speed \n cannot be less than *MB")
            << QStringLiteral("最大上传速度不能小于*MB/s");
        QTest::newRow("maximumDownloadTip")
            << QStringLiteral("maximumDownloadTip")
            << QStringLiteral("The maximum download speed \n cannot be less than *MB")
            << QStringLiteral("最大下载速度不能小于*MB/s");
        QTest::newRow("maximumUploadVolumeTip")
            << QStringLiteral("maximumUploadVolumeTip")
            << QStringLiteral("The maximum upload volume \n cannot be less than *GB")
            << QStringLiteral("最大上传总量不能小于*GB");
        QTest::newRow("maximumDownloadVolumeTip")
            << QStringLiteral("maximumDownloadVolumeTip")
            << QStringLiteral("The maximum download volume \n cannot be less than *GB")
            << QStringLiteral("最大下载总量不能小于*GB");
        QTest::newRow("maximumUploadTip2") << QStringLiteral("maximumUploadTip2")
                                           << QStringLiteral("The maximum upload speed \n cannot exceed *MB")
                                           << QStringLiteral("最大上传速度不能大于*MB/s");
        QTest::newRow("maximumDownloadTip2")
            << QStringLiteral("maximumDownloadTip2")
            << QStringLiteral("The maximum download speed \n cannot exceed *MB")
            << QStringLiteral("最大下载速度不能大于*MB/s");
        QTest::newRow("maximumUploadVolumeTip2")
            << QStringLiteral("maximumUploadVolumeTip2")
            << QStringLiteral("The maximum total upload amount \n cannot exceed *GB")
            << QStringLiteral("最大上传总量不能大于*GB");
        QTest::newRow("maximumDownloadVolumeTip2")
            << QStringLiteral("maximumDownloadVolumeTip2")
            << QStringLiteral("The maximum total download amount \n cannot exceed *GB")
            << QStringLiteral("最大下载总量不能大于*GB");
        QTest::newRow("halvoUsedCapacity")
            << QStringLiteral("halvoUsedCapacity") << QStringLiteral("Halvo used capacity: * GB")
            << QStringLiteral("Halvo 已用容量: * GB");
        QTest::newRow("remainingStorageSpace") << QStringLiteral("remainingStorageSpace")
                                               << QStringLiteral("Halvo available storage space: * GB")
                                               << QStringLiteral("Halvo可用存储空间: *GB");
        QTest::newRow("halvoUsedCapacityMax")
            << QStringLiteral("halvoUsedCapacityMax")
            << QStringLiteral("The maximum value for Halvo released space cannot exceed *")
            << QStringLiteral("Halvo释放空间最大值不能大于*");
        QTest::newRow("restartFailed")
            << QStringLiteral("restartFailed")
            << QStringLiteral("Node restart failed, please close the program and restart ")
            << QStringLiteral("节点重启失败，请关闭程序重启");
        QTest::newRow("restartingOk")
            << QStringLiteral("restartingOk") << QStringLiteral("Modified successfully")
            << QStringLiteral("修改成功 ");
        QTest::newRow("restartingTIP1")
            << QStringLiteral("restartingTIP1")
            << QStringLiteral("After modifying network settings, the node will  start")
            << QStringLiteral("修改网络设置后会自动启动节点 ");
        QTest::newRow("restartingTIP2")
            << QStringLiteral("restartingTIP2")
            << QStringLiteral("After modifying the maximum contribution storage space, the node will  start")
            << QStringLiteral("修改最大贡献存储空间后会自动启动节点 ");
        QTest::newRow("restartingTIP3")
            << QStringLiteral("restartingTIP3")
            << QStringLiteral("After modifying the storage path, the node will  start")
            << QStringLiteral("修改存储路径后会启动节点 ");
        QTest::newRow("t4TagDes22") << QStringLiteral("t4TagDes22")
                                    << QStringLiteral(
                                           "We're actively expanding commercial coverage in more regions")
                                    << QStringLiteral("我们正在努力拓展更多地区的商业需求");
        QTest::newRow("t4TagDes23") << QStringLiteral("t4TagDes23") << QStringLiteral("Join the waitlist ")
                                    << QStringLiteral("填写等候名单,");
        QTest::newRow("t4TagDes24") << QStringLiteral("t4TagDes24")
                                    << QStringLiteral(
                                           "to receive a notification when your region becomes available. ")
                                    << QStringLiteral("获取开放通知,");
        QTest::newRow("t4TagDes25") << QStringLiteral("t4TagDes25")
                                    << QStringLiteral("You will have priority access when it opens! ")
                                    << QStringLiteral("待您所在的地区开放时，您将优先参与！");
        QTest::newRow("t4TagDes26") << QStringLiteral("t4TagDes26")
                                    << QStringLiteral(
                                           "▸ If you have access to resources in other regions, you can ")
                                    << QStringLiteral("▸ 若您有其他地区的资源，可点击");
        QTest::newRow("t4TagDes27") << QStringLiteral("t4TagDes27")
                                    << QStringLiteral("check the list of supported regions")
                                    << QStringLiteral("查看可参与地区名单。");
        QTest::newRow("t4TagDes28") << QStringLiteral("t4TagDes28") << QStringLiteral("You can:")
                                    << QStringLiteral("您可以:");
    }

    void tellingRows() {
        QFETCH(QString, key);
        QFETCH(QString, english);
        QFETCH(QString, chinese);
        // Both files are read again for each row, and a missing key gives an empty string that
        // fails the comparison.
        QCOMPARE(readTable(QStringLiteral("en_US")).value(key).toString(), english);
        QCOMPARE(readTable(QStringLiteral("zh_CN")).value(key).toString(), chinese);
    }

    // Lookups traced for zh/CN: "a" is in zh_CN, while "b" is missing there and is found in zh_TW.
    // "c" is only in en_US and "d" only in en. A key found nowhere comes back unchanged; so do the
    // empty key and "A", because keys are case-sensitive.
    void lookupChain_data() {
        QTest::addColumn<Tables>("tables");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const Tables all{
            {QStringLiteral("en_US"), {{"a", "a en_US"}, {"b", "b en_US"}, {"c", "c en_US"}}},
            {QStringLiteral("en"), {{"a", "a en"}, {"d", "d en"}}},
            {QStringLiteral("zh_CN"), {{"a", "a zh_CN"}}},
            {QStringLiteral("zh_TW"), {{"a", "a zh_TW"}, {"b", "b zh_TW"}}},
        };
        QTest::newRow("own table") << all << "zh"
                                   << "CN"
                                   << "a"
                                   << "a zh_CN";
        QTest::newRow("same language, other country") << all << "zh"
                                                      << "CN"
                                                      << "b"
                                                      << "b zh_TW";
        QTest::newRow("fallback en_US") << all << "zh"
                                        << "CN"
                                        << "c"
                                        << "c en_US";
        QTest::newRow("fallback en") << all << "zh"
                                     << "CN"
                                     << "d"
                                     << "d en";
        QTest::newRow("not a key") << all << "zh"
                                   << "CN"
                                   << "节点"
                                   << "节点";
        QTest::newRow("empty text") << all << "zh"
                                    << "CN"
                                    << ""
                                    << "";
        QTest::newRow("case-sensitive") << all << "zh"
                                        << "CN"
                                        << "A"
                                        << "A";
        // With no zh_HK table, zh_CN answers rather than zh_TW, although both hold "a".
        QTest::newRow("country without table") << all << "zh"
                                               << "HK"
                                               << "a"
                                               << "a zh_CN";
        // For en/GB the bare "en" table answers before en_US, although both hold "a".
        QTest::newRow("english country without table") << all << "en"
                                                       << "GB"
                                                       << "a"
                                                       << "a en";
        // A language with no table falls back to en_US first and then to en, so "a" comes from
        // en_US and "d" from en.
        QTest::newRow("other language") << all << "fr"
                                        << "FR"
                                        << "a"
                                        << "a en_US";
        QTest::newRow("other language, only en") << all << "fr"
                                                 << "FR"
                                                 << "d"
                                                 << "d en";
        QTest::newRow("english") << all << "en"
                                 << "US"
                                 << "b"
                                 << "b en_US";
        QTest::newRow("english ignores chinese") << all << "en"
                                                 << "US"
                                                 << "x"
                                                 << "x";
        const Tables noEnglish{{QStringLiteral("zh_CN"), {{"a", "a zh_CN"}}}};
        // Only a Chinese table exists and an English lookup does not use it, so the key itself
        // comes back.
        QTest::newRow("no fallback table") << noEnglish << "en"
                                           << "US"
                                           << "a"
                                           << "a";
        // An empty set of tables also hands back the key.
        QTest::newRow("no tables") << Tables{} << "zh"
                                   << "CN"
                                   << "a"
                                   << "a";
    }

    void lookupChain() {
        QFETCH(Tables, tables);
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LangTranslations translations(tables);
        // The locale is set after construction, so every row checks the lookup that follows a
        // change rather than the starting one.
        translations.setLocale(language, country);
        QCOMPARE(translations.text(key), expected);
        // The QTranslator entry point must give the same text as text(). Where a plain QTranslator
        // returns an empty string for a missing translation, this one returns the key, as the "not
        // a key" row shows.
        QCOMPARE(translations.translate("Page", key.toUtf8().constData()), expected);
    }

    // The application's own tables, read from the assets folder.
    void applicationTables() {
        // Default construction loads the application's own tables and starts in English.
        LangTranslations translations;
        // The names of the loaded tables must match tableNames() exactly.
        QCOMPARE(translations.keys().keys(), LangTranslations::tableNames());
        QCOMPARE(translations.text(QStringLiteral("appTitle")), QStringLiteral("Halvo Network"));
        QCOMPARE(translations.text(QStringLiteral("maximumUploadTip")),
                 QStringLiteral("The maximum upload speed \n cannot be less than *MB"));
        translations.setLocale(QStringLiteral("zh"), QStringLiteral("CN"));
        QCOMPARE(translations.text(QStringLiteral("appTitle")), QStringLiteral("Halvo Network"));
        const QString upload = translations.text(QStringLiteral("maximumUploadTip"));
        // The Chinese speed tip is a single line ending in "MB/s", while the English one has a
        // line break and ends in "MB". Callers cannot assume both languages share one shape.
        QVERIFY(!upload.contains(QLatin1Char('\n')));
        QVERIFY(upload.endsWith(QStringLiteral("MB/s")));
        // A text that is not a key is returned unchanged, also in Chinese.
        QCOMPARE(translations.text(QStringLiteral("成功")), QStringLiteral("成功"));
        translations.setLocale(QStringLiteral("fr"), QStringLiteral("FR"));
        // French has no table, so the English texts are used.
        QCOMPARE(translations.text(QStringLiteral("lang")), QStringLiteral("English"));
    }
};

// Only a core application is created, since lookups and file reads need no windowing.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
