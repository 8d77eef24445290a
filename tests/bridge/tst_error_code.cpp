// Error codes: every code of the table maps to its key; the message comes from the
// translation layer, and from the table's English text while the key is not translated.
#include "bridge/ErrorCode.h"

#include <QCoreApplication>
#include <QTest>
#include <QTranslator>

namespace {

// Translates a few keys, the way the language table does.
class FakeLanguage : public QTranslator {
public:
    // Returns an empty text for every other key, which the error code layer is expected to treat
    // as untranslated.
    QString translate(const char *, const char *source, const char *, int) const override {
        if (qstrcmp(source, "error_network") == 0)
            return QStringLiteral("网络错误");
        if (qstrcmp(source, "error_unknown") == 0)
            return QStringLiteral("未知错误");
        return {};
    }
    // Reports itself as not empty, because a base QTranslator with no loaded file counts as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

// Checks the mapping from code to key and English text, the fallbacks for unknown codes, switching
// language at run time, and appending a file detail to start failures.
class TestErrorCode : public QObject {
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void unknownCodesAndCallersOwnMessage();
    void followsTheCurrentLanguage();
    void failedStartNamesTheFile_data();
    void failedStartNamesTheFile();
};

void TestErrorCode::table_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("english");
    // A local table of rows, each holding a code, its key and its English text. Codes with no
    // entry of their own are listed with error_unknown.
    const struct {
        int code;
        const char *key;
        const char *english;
    } rows[] = {
        {-2, "error_network", "Network Error"},
        {-976, "error_daemon_stop_failed", "Daemon Stop Failed"},
        {-977, "error_daemon_is_stopped", "Daemon Is Stopped"},
        {-978, "error_daemon_start_failed", "Daemon Start Failed"},
        {-979, "error_daemon_starting", "Daemon Starting"},
        {-980, "error_daemon_already_start", "Daemon Already Start"},
        {-981, "error_state_free_up_disk_err", "State free up disk error, due to scheduler error"},
        {-982, "error_req_disk_free_err", "Request disk free error, due to scheduler error"},
        {-983, "error_free_up_disk_in_progress", "Free up disk space task is in progress"},
        {-984, "error_web_server_err", "Web server error, check if the config is correct"},
        {-985, "error_edge_network_err", "Edge network error, check if the network is reachable"},
        {-986, "error_edge_restart_failed",
         "Edge restart failed, please check the specified message or restart app manually"},
        {-987, "error_new_edge_api_err", "New edge API error, please make sure daemon starts"},
        {-988, "error_download_file_failed", "File download failed, please check the specified message"},
        {-989, "error_config_file_permission_error",
         "Config file permission error, make sure it's owned by user or belongs to a group that user belongs "
         "to"},
        {-990, "error_config_local_disk_load_error", "Load config from local disk error, need to fix"},
        {-991, "error_config_storage_path_invalid",
         "Storage path in config file is invalid, check the configuration file"},
        {-992, "error_config_invalid", "Node config is invalid, check the configuration file"},
        {-993, "error_private_key_error",
         "Private key error, could be caused by repo path issues, or need to fix"},
        {-994, "error_open_path_error",
         "Repo path open failed, due to invalid user permission or repo path was occupied by other process"},
        {-995, "error_sign_hash_empty", "Sign hash is empty"},
        {-996, "error_clib_response_invalid", "Clib response invalid, need to fix"},
        {-997, "error_clib_request_invalid", "Clib request invalid, need to fix"},
        {-998, "error_repo_path_invalid",
         "Repo path error, could be due to path not existing, removed by others, or path permission denied"},
        {-999, "error_untracked", "Untracked"},
        {1001, "error_invalid_request", "Invalid request parameters"},
        {1002, "error_input_empty", "input should not be empty"},
        {1003, "urlEmptyError", "The download uri is empty"},
        {1004, "error_server_error", "Server error"},
        {1005, "error_no_scheduler_found", "Scheduler not found"},
        {1006, "questionDsc", "Problem description"},
        {1007, "error_device_not_exist", "Device does not exist"},
        {1017, "pleasePicture", "Please add a picture"},
        {1018, "album_permissions_not_open", "Album permissions are not open"},
        {1021, "error_invalid_signature", "Invalid signature hash"},
        {1025, "error_device_already_bound", "Device already bound"},
        {1026, "error_invalid_code", "Invalid binding code"},
        {1029, "error_token_has_bound", "Identity code has been used"},
        {1110, "network_poor", "The network status of this node is poor"},
        {1111, "locatorsNoChange", "The node has not changed"},
        {1202, "networkNotConnected", "The current network is not connected. Please check your network"},
        {1300, "error_identity_format_invalid", "identity's format is invalid"},
        {1501, "locationError", "Location information is disabled"},
        {1600, "locationError", "Location information is disabled"},
        {1800, "current_locators_error",
         "Switching to a network with higher latency is not currently supported"},
        {1802, "current_locators_check_error",
         "The current network cannot be switched, please check the network"},
        {1803, "current_locators_not_check_error", "Please select another node"},
        {3001, "error_please_bind_identity_code", "Please bind the identity code first."},
        {3002, "error_please_enter_telegram", "Please enter Telegram."},
        {0, "error_unknown", "Unknown Error"},
        {-975, "error_repo_in_use",
         "The node's folder is in use by another running node; stop that node (or the other program running "
         "it) first"},
        {-960, "error_unknown", "Unknown Error"},
        {1, "error_unknown", "Unknown Error"},
        {1500, "error_unknown", "Unknown Error"},
    };
    // addRow names each row by its code, so a failure points straight at the code.
    for (const auto &row : rows)
        QTest::addRow("%d", row.code)
            << row.code << QString::fromLatin1(row.key) << QString::fromUtf8(row.english);
}

void TestErrorCode::table() {
    QFETCH(int, code);
    QFETCH(QString, key);
    QFETCH(QString, english);
    // keyFor returns a C string, and the comparison reads it as Latin-1.
    QCOMPARE(QString::fromLatin1(ErrorCode::keyFor(code)), key);
    QCOMPARE(ErrorCode::englishFor(code), english);
    // No translation installed: the English text of the table.
    QCOMPARE(ErrorCode::getErrorMessage(code), english);
    // isKnown is false exactly for codes that fall to error_unknown, which covers 0 and 1 as well.
    QCOMPARE(ErrorCode::isKnown(code), key != QLatin1String("error_unknown"));
}

void TestErrorCode::unknownCodesAndCallersOwnMessage() {
    // Where the table has nothing, the engine's own message is shown.
    QCOMPARE(ErrorCode::getErrorMessage(-960, QStringLiteral("daemon exploded")),
             QStringLiteral("daemon exploded"));
    // An empty message from the caller does not count, so the table's text is used.
    QCOMPARE(ErrorCode::getErrorMessage(-960, QString()), QStringLiteral("Unknown Error"));
    // For a code in the table, the engine's message is ignored and the table's text is shown.
    QCOMPARE(ErrorCode::getErrorMessage(-980, QStringLiteral("daemon already started")),
             QStringLiteral("Daemon Already Start"));
    // 1501 and 1600 share one key, so they give the same message.
    QCOMPARE(ErrorCode::getErrorMessage(1501), ErrorCode::getErrorMessage(1600));
}

void TestErrorCode::followsTheCurrentLanguage() {
    FakeLanguage language;
    // Captured before the translator is installed, to check that removing it restores the English
    // text.
    const QString before = ErrorCode::getErrorMessage(-2);
    QVERIFY(QCoreApplication::installTranslator(&language));
    QCOMPARE(ErrorCode::getErrorMessage(-2), QStringLiteral("网络错误"));
    // The caller's own message still wins for an unknown code, even with a translation available.
    QCOMPARE(ErrorCode::getErrorMessage(-960, QStringLiteral("raw")), QStringLiteral("raw"));
    QCOMPARE(ErrorCode::getErrorMessage(-960), QStringLiteral("未知错误"));
    // A key the language does not know falls back to the English text.
    QCOMPARE(ErrorCode::getErrorMessage(-999), QStringLiteral("Untracked"));
    // The translator must be removed before the function ends, because it lives on this stack
    // frame.
    QCoreApplication::removeTranslator(&language);
    QCOMPARE(ErrorCode::getErrorMessage(-2), before);
}

void TestErrorCode::failedStartNamesTheFile_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("engineMessage");
    QTest::addColumn<QString>("shown");
    // Expected texts are built with getErrorMessage, so the rows hold whatever language is current
    // when the table is filled.
    const QString key = QStringLiteral("node key /home/m/.halvoedge/node.key is damaged");
    // For a file-related code, the engine's text is appended in parentheses after the table's
    // message.
    QTest::newRow("damaged key") << -993 << key << ErrorCode::getErrorMessage(-993) + " (" + key + ")";
    QTest::newRow("unreadable configuration")
        << -990 << QStringLiteral("cannot read /x/config.toml")
        << ErrorCode::getErrorMessage(-990) + " (cannot read /x/config.toml)";
    QTest::newRow("repository path") << -998 << QStringLiteral("/x is not a folder")
                                     << ErrorCode::getErrorMessage(-998) + " (/x is not a folder)";
    // Codes that are not about a local file keep the table's message alone.
    QTest::newRow("network") << -2 << QStringLiteral("curl said 7") << ErrorCode::getErrorMessage(-2);
    QTest::newRow("already started") << -980 << QStringLiteral("daemon already started")
                                     << ErrorCode::getErrorMessage(-980);
    // A detail that is only spaces is not appended.
    QTest::newRow("no detail") << -993 << QStringLiteral("  ") << ErrorCode::getErrorMessage(-993);
    // An unknown code shows the engine's text alone, with no table message and no parentheses.
    QTest::newRow("unknown code") << -960 << QStringLiteral("raw") << QStringLiteral("raw");
}

void TestErrorCode::failedStartNamesTheFile() {
    QFETCH(int, code);
    QFETCH(QString, engineMessage);
    QFETCH(QString, shown);
    QCOMPARE(ErrorCode::withFileDetail(code, engineMessage), shown);
}

QTEST_MAIN(TestErrorCode)
#include "tst_error_code.moc"
