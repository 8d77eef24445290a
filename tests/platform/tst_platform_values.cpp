// The pure pieces of the shell utilities: the rounding of gigabyte values and the readers of
// the system's network and release texts.
#include "platform/DeviceInfoUtil.h"
#include "platform/NetworkOutputParser.h"
#include "platform/ToFixedTwo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Connection = QMap<QString, QString>;

class TestPlatformValues : public QObject {
    Q_OBJECT

private slots:
    void toFixedTwoRounds_data();
    void toFixedTwoRounds();
    void shortestText_data();
    void shortestText();
    void netshListing_data();
    void netshListing();
    void defaultRoute_data();
    void defaultRoute();
    void defaultRouteV6();
    void interfaceTypeFromSysFolder();
    void osRelease_data();
    void osRelease();
    void windowsVersion_data();
    void windowsVersion();
};

void TestPlatformValues::toFixedTwoRounds_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // A value with up to three decimals stays as it is. With four or more it is rounded to two
    // places, e.g. 1.2345 to 1.23.
    QTest::newRow("one decimal stays") << 1.5 << 1.5;
    QTest::newRow("three decimals stay") << 1.234 << 1.234;
    QTest::newRow("four decimals round") << 1.2345 << 1.23;
    QTest::newRow("many decimals round") << 1.23456 << 1.23;
    // 2.99999 rounds to 3.00, which compares equal to 3.0.
    QTest::newRow("rounds up") << 2.99999 << 3.0;
    QTest::newRow("whole stays") << 3.0 << 3.0;
    QTest::newRow("zero") << 0.0 << 0.0;
    QTest::newRow("small rounds to zero") << 0.0001 << 0.0;
    // 10 / 1024 = 0.009765625 has more than three decimals, so it rounds to 0.01.
    QTest::newRow("ten MiB in GB") << 10.0 / 1024 << 0.01;
    QTest::newRow("large") << 12345.6789 << 12345.68;
    // The sign is kept and the digits round as for the positive value: -1.23456 gives -1.23.
    QTest::newRow("negative") << -1.23456 << -1.23;
}

void TestPlatformValues::toFixedTwoRounds() {
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(toFixedTwo(value), expected);
}

void TestPlatformValues::shortestText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    // A whole number keeps one decimal place: "2.0", not "2".
    QTest::newRow("whole") << 2.0 << "2.0";
    QTest::newRow("fraction") << 1.234 << "1.234";
    // 0.1 is printed as the shortest text that reads back as the same double, not as its longer
    // binary expansion.
    QTest::newRow("binary fraction") << 0.1 << "0.1";
    // 1234567890 bytes over 2^30 needs all 17 significant digits to read back exactly.
    QTest::newRow("GB of bytes") << 1234567890.0 / 1073741824.0 << "1.1497809458523989";
    // Small values use exponent form, with no plus sign and no padding in the exponent.
    QTest::newRow("tiny") << 1.5e-7 << "1.5e-7";
}

void TestPlatformValues::shortestText() {
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(shortestDecimalText(value), expected);
}

void TestPlatformValues::netshListing_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<Connection>("expected");
    const QString header =
        QStringLiteral("\r\nAdmin State    State          Type             Interface Name\r\n"
                       "-------------------------------------------------------------------------\r\n");
    const Connection unknown = NetworkOutputParser::unknownConnection();
    QTest::newRow("connected ethernet")
        << header + QStringLiteral("Enabled        Connected      Dedicated        Ethernet\r\n")
        << NetworkOutputParser::connection("Ethernet");
    QTest::newRow("two-word name gives its first word")
        << header + QStringLiteral("Enabled        Disconnected   Dedicated        Ethernet 2\r\n"
                                   "Enabled        Connected      Dedicated        Wi-Fi Direct\r\n")
        << NetworkOutputParser::connection("Wi-Fi");
    QTest::newRow("only disconnected")
        << header + QStringLiteral("Enabled        Disconnected   Dedicated        Ethernet\r\n"
                                   "Disabled       Disconnected   Dedicated        WLAN\r\n")
        << unknown;
    QTest::newRow("chinese listing")
        << QStringLiteral("管理员状态     状态           类型             接口名称\r\n"
                          "-------------------------------------------------------------------------\r\n"
                          "已启用            已断开连接        专用               以太网 2\r\n"
                          "已启用            已连接            专用               WLAN\r\n")
        << NetworkOutputParser::connection("WLAN");
    QTest::newRow("connected line with too few columns is passed over")
        << QStringLiteral("Connected\nEnabled Connected Dedicated Ethernet\n")
        << NetworkOutputParser::connection("Ethernet");
    QTest::newRow("empty") << QString() << unknown;
}

void TestPlatformValues::netshListing() {
    QFETCH(QString, output);
    QFETCH(Connection, expected);
    QCOMPARE(NetworkOutputParser::parseNetshInterfaces(output), expected);
    // Every row that expects the unknown connection also checks its exact shape: empty Port and
    // Device, and Type "Unknown".
    if (expected.value("Type") == "Unknown")
        QCOMPARE(expected, (Connection{{"Port", ""}, {"Device", ""}, {"Type", "Unknown"}}));
}

void TestPlatformValues::defaultRoute_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("expected");
    const QString header = QStringLiteral(
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n");
    // Of the two rows only the first has destination 00000000, so its interface, eth0, is
    // returned.
    QTest::newRow("one default route")
        << header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                    "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        << "eth0";
    QTest::newRow("lowest metric wins")
        << header + "wlp2s0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
                    "enp3s0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        << "enp3s0";
    QTest::newRow("route that is down")
        << header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
        << "";
    QTest::newRow("no default route")
        << header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        << "";
    QTest::newRow("empty") << QString() << "";
}

void TestPlatformValues::defaultRoute() {
    QFETCH(QString, table);
    QFETCH(QString, expected);
    QCOMPARE(NetworkOutputParser::defaultRouteInterface(table), expected);
}

void TestPlatformValues::defaultRouteV6() {
    // Rows of a whitespace-separated IPv6 route table, with the interface name last.
    const QString table = "00000000000000000000000000000001 80 00000000000000000000000000000000 00 "
                          "00000000000000000000000000000000 "
                          "00000000 00000002 00000000 80200001       lo\n"
                          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "fe800000000000000000000000000001 "
                          "00000400 00000001 00000000 00450003   wlan0\n"
                          "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                          "00000000000000000000000000000000 "
                          "ffffffff 00000001 00000000 00200200       lo\n";
    // Of the three rows, two name lo, and the parser answers wlan0.
    QCOMPARE(NetworkOutputParser::defaultRouteInterfaceV6(table), QStringLiteral("wlan0"));
    // Empty input returns a null string.
    QCOMPARE(NetworkOutputParser::defaultRouteInterfaceV6(QString()), QString());
}

void TestPlatformValues::interfaceTypeFromSysFolder() {
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    // Builds name/type holding the type number and, when marker is given, an empty name/marker
    // folder beside it.
    auto makeInterface = [&](const QString &name, const QByteArray &type, const QString &marker) {
        QDir(sys.path()).mkpath(name);
        QFile file(sys.filePath(name + "/type"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(type + "\n");
        if (!marker.isEmpty())
            QDir(sys.path()).mkpath(name + "/" + marker);
    };
    makeInterface("enp3s0", "1", "");
    makeInterface("wlp2s0", "1", "wireless");
    makeInterface("tun0", "65534", "");
    makeInterface("br0", "1", "bridge");
    // Type 1 with no marker folder reads as Ethernet.
    QCOMPARE(NetworkOutputParser::interfaceType("enp3s0", sys.path()), QStringLiteral("Ethernet"));
    // The wireless folder turns the same type 1 into Wi-Fi.
    QCOMPARE(NetworkOutputParser::interfaceType("wlp2s0", sys.path()), QStringLiteral("Wi-Fi"));
    // A type other than 1, a bridge folder and a missing interface all fall back to the interface
    // name.
    QCOMPARE(NetworkOutputParser::interfaceType("tun0", sys.path()), QStringLiteral("tun0"));
    QCOMPARE(NetworkOutputParser::interfaceType("br0", sys.path()), QStringLiteral("br0"));
    QCOMPARE(NetworkOutputParser::interfaceType("gone0", sys.path()), QStringLiteral("gone0"));
    // A name with a parent step is returned as given.
    QCOMPARE(NetworkOutputParser::interfaceType("../enp3s0", sys.path()), QStringLiteral("../enp3s0"));
}

void TestPlatformValues::osRelease_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("expected");
    // The app version is passed in as 1.2.3 and copied to "version". VERSION_ID fills "arch", NAME
    // fills "model", PRETTY_NAME fills "system", and the integer part of VERSION_ID becomes
    // "version.release".
    QTest::newRow("debian") << "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                               "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n"
                            << QVariantMap{{"version", "1.2.3"},
                                           {"arch", "12"},
                                           {"model", "Debian GNU/Linux"},
                                           {"version.release", 12},
                                           {"system", "Debian GNU/Linux 12 (bookworm)"}};
    // Single quotes and comment lines are accepted. With no PRETTY_NAME, "system" is NAME plus
    // VERSION_ID, and 24.04 gives release 24.
    QTest::newRow("dotted version, single quotes, comment")
        << "# the release\nNAME='Ubuntu'\nVERSION_ID='24.04'\n"
        << QVariantMap{{"version", "1.2.3"},
                       {"arch", "24.04"},
                       {"model", "Ubuntu"},
                       {"version.release", 24},
                       {"system", "Ubuntu 24.04"}};
    // Without VERSION_ID, BUILD_ID fills "arch" and the system text, and a non-numeric value gives
    // release 0.
    QTest::newRow("rolling release") << "NAME=\"Arch Linux\"\nBUILD_ID=rolling\n"
                                     << QVariantMap{{"version", "1.2.3"},
                                                    {"arch", "rolling"},
                                                    {"model", "Arch Linux"},
                                                    {"version.release", 0},
                                                    {"system", "Arch Linux rolling"}};
    // Backslash-escaped quotes inside a double-quoted value lose their backslash.
    QTest::newRow("escaped quote") << "NAME=\"Say \\\"hi\\\"\"\nVERSION_ID=3\n"
                                   << QVariantMap{{"version", "1.2.3"},
                                                  {"arch", "3"},
                                                  {"model", "Say \"hi\""},
                                                  {"version.release", 3},
                                                  {"system", "Say \"hi\" 3"}};
    // With VERSION present but no PRETTY_NAME, "system" joins NAME and VERSION rather than
    // VERSION_ID.
    QTest::newRow("version without pretty name")
        << "NAME=Fedora\nVERSION=\"40 (Workstation Edition)\"\nVERSION_ID=40\n"
        << QVariantMap{{"version", "1.2.3"},
                       {"arch", "40"},
                       {"model", "Fedora"},
                       {"version.release", 40},
                       {"system", "Fedora 40 (Workstation Edition)"}};
    // Text without NAME gives errorInfo, as does empty text.
    QTest::newRow("no name") << "ID=x\n" << DeviceInfoUtil::errorInfo();
    QTest::newRow("empty") << "" << DeviceInfoUtil::errorInfo();
}

void TestPlatformValues::osRelease() {
    QFETCH(QString, text);
    QFETCH(QVariantMap, expected);
    QCOMPARE(DeviceInfoUtil::deviceInfoFromOsRelease(text, "1.2.3"), expected);
}

void TestPlatformValues::windowsVersion_data() {
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QVariantMap>("expected");
    // "arch" takes the release text and "version.release" takes the build number as an integer; no
    // "system" key is set.
    QTest::newRow("windows 10") << "Windows 10 Pro"
                                << "2009"
                                << "19045"
                                << QVariantMap{{"version", "1.2.3"},
                                               {"arch", "2009"},
                                               {"model", "Windows 10 Pro"},
                                               {"version.release", 19045}};
    // Build 22631 turns "Windows 10" in the product name into "Windows 11", while build 19045 in
    // the row above keeps it.
    QTest::newRow("windows 11 still named 10") << "Windows 10 Home"
                                               << "2009"
                                               << "22631"
                                               << QVariantMap{{"version", "1.2.3"},
                                                              {"arch", "2009"},
                                                              {"model", "Windows 11 Home"},
                                                              {"version.release", 22631}};
    // An empty product name or an empty build gives errorInfo.
    QTest::newRow("no product name") << ""
                                     << "2009"
                                     << "19045" << DeviceInfoUtil::errorInfo();
    QTest::newRow("no build") << "Windows 10 Pro"
                              << "2009"
                              << "" << DeviceInfoUtil::errorInfo();
}

void TestPlatformValues::windowsVersion() {
    QFETCH(QString, product);
    QFETCH(QString, release);
    QFETCH(QString, build);
    QFETCH(QVariantMap, expected);
    QCOMPARE(DeviceInfoUtil::deviceInfoFromWindows(product, release, build, "1.2.3"), expected);
}

QTEST_GUILESS_MAIN(TestPlatformValues)
#include "tst_platform_values.moc"
