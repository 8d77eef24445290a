// Conversions shared by the views, the rich-text mark-up, the link check and the decisions of
// the text scroller.
#include "kit/Extensions.h"
#include "kit/KitFormat.h"
#include "kit/RichTxtDecodeManager.h"
#include "kit/TextScrollLogic.h"
#include "kit/UrlLauncher.h"

#include <QTest>

class TestKitExtensions : public QObject {
    Q_OBJECT

private slots:
    void formatBytes_data();
    void formatBytes();
    void toFixedTwo_data();
    void toFixedTwo();
    void toTimeFormat_data();
    void toTimeFormat();
    void convertToWinPath_data();
    void convertToWinPath();
    void fixAutoLines_data();
    void fixAutoLines();
    void toDate_data();
    void toDate();
    void formatted();
    void visibleFraction_data();
    void visibleFraction();
    void mapIndexed();

    void decodeRichTxt_data();
    void decodeRichTxt();
    void styledTextEscapesPieces();

    void linkScheme_data();
    void linkScheme();
    void launchNeverHandsOtherSchemesToTheSystem();

    void imageSource_data();
    void imageSource();

    void textScrollNarrowTextNeverMoves();
    void textScrollWideTextDoublesThenScrollsOneWidth();
    void textScrollChangedTextIsShownSingle();
    void textScrollZeroVelocityDoesNotMove();
};

void TestKitExtensions::formatBytes_data() {
    QTest::addColumn<double>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0KB";
    QTest::newRow("below a KB") << 512.0 << "512.0 bytes";
    QTest::newRow("fractional bytes") << 512.5 << "512.5 bytes";
    QTest::newRow("one byte") << 1.0 << "1.0 bytes";
    QTest::newRow("exactly a KB") << 1024.0 << "1.00KB";
    QTest::newRow("1.5 KB") << 1536.0 << "1.50KB";
    QTest::newRow("MB") << 5.0 * 1048576 << "5.00MB";
    QTest::newRow("GB") << 1073741824.0 << "1.00GB";
    QTest::newRow("just under a GB") << 1073741823.0 << "1024.00MB";
    QTest::newRow("TB") << 1.5 * 1099511627776.0 << "1.50TB";
}

void TestKitExtensions::formatBytes() {
    QFETCH(double, bytes);
    QFETCH(QString, text);
    QCOMPARE(Extensions::formatBytes(bytes), text);
}

// toFixedTwo rounds only values with more than three decimals. 1.234 comes back unchanged, while
// 1.2345 becomes 1.23 and 465.7597618... becomes 465.76. The result is a double, so QCOMPARE
// compares it fuzzily rather than bit for bit.
void TestKitExtensions::toFixedTwo_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("result");
    QTest::newRow("one decimal stays") << 1.5 << 1.5;
    QTest::newRow("three decimals stay") << 1.234 << 1.234;
    QTest::newRow("four decimals round") << 1.2345 << 1.23;
    QTest::newRow("five decimals round") << 1.23456 << 1.23;
    QTest::newRow("rounds up") << 2.98765 << 2.99;
    QTest::newRow("whole number") << 7.0 << 7.0;
    QTest::newRow("GB of an odd size") << 465.7597618103027 << 465.76;
}

void TestKitExtensions::toFixedTwo() {
    QFETCH(double, value);
    QFETCH(double, result);
    QCOMPARE(Extensions::toFixedTwo(value), result);
}

// Below 60 the value stays in seconds, below 3600 it is divided by 60 into minutes, and from 3600
// on it is in hours. Each is shown with two decimals, a space and the unit word. For example, 3599
// s is 59.983 minutes and prints as 59.98, and 90 s is 1.50 minutes.
void TestKitExtensions::toTimeFormat_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("0 s") << 0.0 << QString::fromUtf8("0.00 秒");
    QTest::newRow("59 s") << 59.0 << QString::fromUtf8("59.00 秒");
    QTest::newRow("60 s") << 60.0 << QString::fromUtf8("1.00 分钟");
    QTest::newRow("90 s") << 90.0 << QString::fromUtf8("1.50 分钟");
    QTest::newRow("3599 s") << 3599.0 << QString::fromUtf8("59.98 分钟");
    QTest::newRow("3600 s") << 3600.0 << QString::fromUtf8("1.00 小时");
    QTest::newRow("7200 s") << 7200.0 << QString::fromUtf8("2.00 小时");
}

void TestKitExtensions::toTimeFormat() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(Extensions::toTimeFormat(seconds), text);
}

// Each pair of backslashes collapses to one and a lone backslash is kept. Three in a row therefore
// leave two: the first pair becomes one and the third stays. Forward slashes and empty input pass
// through unchanged.
void TestKitExtensions::convertToWinPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::newRow("doubled") << R"(D:\\halvo\\storage)"
                             << R"(D:\halvo\storage)";
    QTest::newRow("single stays") << R"(D:\halvo\storage)"
                                  << R"(D:\halvo\storage)";
    QTest::newRow("forward slashes stay") << "D:/halvo/storage"
                                          << "D:/halvo/storage";
    QTest::newRow("tripled keeps two") << R"(a\\\b)"
                                       << R"(a\\b)";
    QTest::newRow("empty") << ""
                           << "";
}

void TestKitExtensions::convertToWinPath() {
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(Extensions::convertToWinPath(path), result);
}

void TestKitExtensions::fixAutoLines_data() {
    // A zero-width space goes between each pair of characters the reader sees, so a line can break
    // anywhere. None is put before the first or after the last, which is why empty and
    // one-character input come back unchanged.
    const QChar zw(0x200B);
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one character") << "a"
                                   << "a";
    QTest::newRow("ascii") << "abc" << QString("a%1b%1c").arg(zw);
    QTest::newRow("chinese") << QString::fromUtf8("节点")
                             << QString::fromUtf8("节") + zw + QString::fromUtf8("点");
    // A flag is one character to the reader although it is four code units.
    const QString flag = QString::fromUtf8("\U0001F1E8\U0001F1F3");
    // The two regional indicators form one grapheme, so nothing is inserted between them; the only
    // zero-width space goes before the x.
    QTest::newRow("flag stays whole") << (flag + "x") << (flag + zw + "x");
    // The letter e with the combining acute that follows it is one grapheme, so the break goes
    // after the accent and never between the e and its accent.
    QTest::newRow("combining accent stays")
        << QString::fromUtf8("e\u0301a") << QString::fromUtf8("e\u0301") + zw + "a";
}

void TestKitExtensions::fixAutoLines() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(Extensions::fixAutoLines(text), result);
}

// The accepted forms are a date with a space or T before the time, a fraction, a Z or an offset, a
// date alone, or the compact yyyyMMdd; all of them give yyyy-MM-dd. The expected days are the UTC
// date of each instant: 01:00 at +08:00 is 17:00 UTC on the day before, giving 2024-05-06.
// Unparsable, empty or out-of-range input, and input with trailing text, give the literal "Invalid
// date".
void TestKitExtensions::toDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("date and time") << "2024-05-07 10:11:12"
                                   << "2024-05-07";
    QTest::newRow("T separator") << "2024-05-07T10:11:12"
                                 << "2024-05-07";
    QTest::newRow("date only") << "2024-05-07"
                               << "2024-05-07";
    QTest::newRow("fraction") << "2024-05-07T10:11:12.123456"
                              << "2024-05-07";
    QTest::newRow("UTC late in the day") << "2024-05-07T23:30:00Z"
                                         << "2024-05-07";
    QTest::newRow("offset crosses midnight") << "2024-05-07T01:00:00+08:00"
                                             << "2024-05-06";
    QTest::newRow("compact") << "20240507"
                             << "2024-05-07";
    QTest::newRow("not a date") << "yesterday"
                                << "Invalid date";
    QTest::newRow("empty") << ""
                           << "Invalid date";
    QTest::newRow("month 13") << "2024-13-01"
                              << "Invalid date";
    QTest::newRow("trailing text") << "2024-05-07 abc"
                                   << "Invalid date";
}

void TestKitExtensions::toDate() {
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(Extensions::toDate(text), result);
}

// Every field is zero padded, so 3:04:05 on 7 May is written 2024-05-07 03:04:05.
void TestKitExtensions::formatted() {
    const QDateTime time(QDate(2024, 5, 7), QTime(3, 4, 5));
    QCOMPARE(Extensions::formatted(time), QStringLiteral("2024-05-07 03:04:05"));
}

// The rows fit visible area over full area, clamped to 0..1 and snapped near both ends. Half is
// 50*50/(100*50) = 0.5. The near-one row is 0.995, which snaps to 1, and the near-zero row is
// 0.00008, which snaps to 0. No area at all, or a negative side, gives 0, and a visible part
// larger than the whole clamps to 1.
void TestKitExtensions::visibleFraction_data() {
    QTest::addColumn<double>("visibleWidth");
    QTest::addColumn<double>("visibleHeight");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("fraction");
    QTest::newRow("whole") << 100.0 << 50.0 << 100.0 << 50.0 << 1.0;
    QTest::newRow("half") << 50.0 << 50.0 << 100.0 << 50.0 << 0.5;
    QTest::newRow("hidden") << 0.0 << 0.0 << 100.0 << 50.0 << 0.0;
    QTest::newRow("near one snaps") << 99.5 << 50.0 << 100.0 << 50.0 << 1.0;
    QTest::newRow("near zero snaps") << 0.4 << 1.0 << 100.0 << 50.0 << 0.0;
    QTest::newRow("no area") << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative side") << -5.0 << 50.0 << 100.0 << 50.0 << 0.0;
    QTest::newRow("more than whole clamps") << 200.0 << 50.0 << 100.0 << 50.0 << 1.0;
}

void TestKitExtensions::visibleFraction() {
    QFETCH(double, visibleWidth);
    QFETCH(double, visibleHeight);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(double, fraction);
    QCOMPARE(Extensions::appVisibleFraction(visibleWidth, visibleHeight, width, height), fraction);
    // isVisible must agree with the snapped fraction: it is true exactly when that fraction is
    // above zero, so 0.4 by 1 counts as not visible.
    QCOMPARE(Extensions::isVisible(visibleWidth, visibleHeight, width, height), fraction > 0.0);
}

// The index comes first and the element second, and the result keeps the input order.
void TestKitExtensions::mapIndexed() {
    const QList<QString> names{"a", "b"};
    const auto result =
        Extensions::mapIndexed(names, [](int i, const QString &s) { return s + QString::number(i); });
    QCOMPARE(result, (QList<QString>{"a0", "b1"}));
}

using Pieces = QList<RichTextData>;
// Registers RichTextData so a list of pieces can be a column in the data table.
Q_DECLARE_METATYPE(RichTextData)

static RichTextData plain(const QString &text) {
    return RichTextData{RichTextData::plain, text, std::nullopt, std::nullopt};
}
static RichTextData marked(const QString &text, std::optional<QColor> color = std::nullopt,
                           std::optional<double> size = std::nullopt) {
    return RichTextData{RichTextData::marked, text, color, size};
}

// The mark-up is "[#", an optional "<name=value,...>", the text, then "#]". Here color is six hex
// digits and fontSize is a number. Text without a matched pair stays one plain piece, and empty
// input still yields one empty plain piece. Unknown names, empty items and unparsable values are
// dropped without losing the piece.
void TestKitExtensions::decodeRichTxt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<Pieces>("pieces");
    QTest::newRow("empty") << "" << Pieces{plain("")};
    QTest::newRow("no mark-up") << "hello" << Pieces{plain("hello")};
    QTest::newRow("no closing mark stays whole") << "a [#b c" << Pieces{plain("a [#b c")};
    QTest::newRow("no opening mark stays whole") << "a b#] c" << Pieces{plain("a b#] c")};
    QTest::newRow("attributes") << "Total [#<color=FF8800,fontSize=14>42#] points"
                                << Pieces{plain("Total "), marked("42", QColor(0xFF, 0x88, 0x00), 14.0),
                                          plain(" points")};
    QTest::newRow("starts marked, keeps plain between")
        << "[#A#] and [#<color=00FF00>B#]"
        << Pieces{marked("A"), plain(" and "), marked("B", QColor(0, 0xFF, 0))};
    QTest::newRow("ends with plain") << "[#x#]tail" << Pieces{marked("x"), plain("tail")};
    QTest::newRow("unknown attribute ignored")
        << "[#<weight=9,fontSize=12>w#]" << Pieces{marked("w", std::nullopt, 12.0)};
    QTest::newRow("empty items dropped") << "[#<,color=000000,,>k#]" << Pieces{marked("k", QColor(0, 0, 0))};
    QTest::newRow("bad values ignored") << "[#<color=zz,fontSize=big>v#]" << Pieces{marked("v")};
    // A final "[#" with no "#]" after it is kept as text in the preceding plain piece instead of
    // starting a marked one.
    QTest::newRow("last opening unclosed stays plain")
        << "[#a#] b [#c" << Pieces{marked("a"), plain(" b [#c")};
    // A "#]" that comes before any "[#" is ordinary text, so the first plain piece keeps it.
    QTest::newRow("closing before opening") << "x#]y[#z#]" << Pieces{plain("x#]y"), marked("z")};
    // Blanks around a mark are kept as plain pieces of their own, not trimmed away.
    QTest::newRow("blanks kept") << "  [#m#]  " << Pieces{plain("  "), marked("m"), plain("  ")};
}

// Comparing field by field makes a failure name the field that differs, and the size check first
// keeps the loop inside both lists.
void TestKitExtensions::decodeRichTxt() {
    QFETCH(QString, text);
    QFETCH(Pieces, pieces);
    const Pieces decoded = RichTxtDecodeManager::decodeRichTxt(text);
    QCOMPARE(decoded.size(), pieces.size());
    for (int i = 0; i < pieces.size(); ++i) {
        QCOMPARE(decoded[i].type, pieces[i].type);
        QCOMPARE(decoded[i].msg, pieces[i].msg);
        QCOMPARE(decoded[i].color, pieces[i].color);
        QCOMPARE(decoded[i].fontSize, pieces[i].fontSize);
    }
}

// Text both inside and outside marks is HTML-escaped, so "<b>" and "&" appear as entities and
// never as tags. A colour attribute is written as lowercase hex. The output must also hold white
// at 10px.
void TestKitExtensions::styledTextEscapesPieces() {
    const QString html = RichTxtDecodeManager::instance()->styledText("<b>x</b> [#<color=FF8800>&#]");
    QVERIFY(!html.contains("<b>"));
    QVERIFY(html.contains("&lt;b&gt;x&lt;/b&gt;"));
    QVERIFY(html.contains("color:#ff8800"));
    QVERIFY(html.contains("&amp;"));
    QVERIFY(html.contains("color:#ffffff; font-size:10px"));
    // Blanks are kept as written.
    QVERIFY(RichTxtDecodeManager::instance()->styledText("a  b").contains("a &nbsp;b"));
    // decode gives each piece as a QVariantMap for QML. This marked piece reports type 2 and its
    // font size, and a colour that was never given comes back as a null value.
    const QVariantMap first = RichTxtDecodeManager::instance()->decode("[#<fontSize=14>a#]").first().toMap();
    QCOMPARE(first.value("type").toInt(), 2);
    QCOMPARE(first.value("fontSize").toDouble(), 14.0);
    QVERIFY(first.value("color").isNull());
}

// Only http and https with a host are allowed, and the scheme is matched case-insensitively. File,
// javascript and custom-handler schemes, bare host names, empty text and a scheme with no host are
// all refused.
void TestKitExtensions::linkScheme_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://halvo.network/docs" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/x" << true;
    QTest::newRow("upper case scheme") << "HTTPS://halvo.network" << true;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom handler") << "ms-settings:network" << false;
    QTest::newRow("no scheme") << "halvo.network" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("no host") << "https://" << false;
}

void TestKitExtensions::linkScheme() {
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(UrlLauncher::canLaunch(address), allowed);
}

// The opener is swapped for a recorder, so the test can see what would be handed to the system.
// The file URL is refused before the opener is reached, and only the https address is recorded.
// The opener is reset afterwards because the lambda holds a reference to a local list.
void TestKitExtensions::launchNeverHandsOtherSchemesToTheSystem() {
    QList<QUrl> opened;
    UrlLauncher::setOpener([&opened](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QVERIFY(!UrlLauncher::launch("file:///tmp/x"));
    QVERIFY(UrlLauncher::launch("https://halvo.network"));
    UrlLauncher::setOpener({});
    QCOMPARE(opened, QList<QUrl>{QUrl("https://halvo.network")});
}

// http and https paths are network sources whose url is the path itself. A path under assets/ is
// an asset whose url ends with the part below assets. A drive letter or a leading slash makes a
// file, and an empty path gives none.
void TestKitExtensions::imageSource_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("kind");
    QTest::newRow("http") << "http://cdn.example/a.png"
                          << "network";
    QTest::newRow("https") << "https://cdn.example/a.png"
                           << "network";
    QTest::newRow("asset") << "assets/images/error.png"
                           << "asset";
    QTest::newRow("drive") << R"(C:\pictures\a.png)"
                           << "file";
    QTest::newRow("absolute") << "/home/m/a.png"
                              << "file";
    QTest::newRow("empty") << ""
                           << "none";
}

void TestKitExtensions::imageSource() {
    QFETCH(QString, path);
    QFETCH(QString, kind);
    const QVariantMap source = KitFormat::imageSource(path);
    QCOMPARE(source.value("kind").toString(), kind);
    if (kind == "asset")
        QVERIFY(source.value("url").toString().endsWith("/images/error.png"));
    if (kind == "network")
        QCOMPARE(source.value("url").toString(), path);
}

// Text 80 wide fits a 200 view, so every run answers none and the shown text is never doubled.
void TestKitExtensions::textScrollNarrowTextNeverMoves() {
    TextScrollLogic logic;
    logic.setText("short");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(logic.nextRun(80, 200).value("action").toString(), QStringLiteral("none"));
    QCOMPARE(logic.shownText(), QStringLiteral("short"));
}

// The first run finds 300 too wide for 200 and asks to double the text, joined by a blank. The
// next run measures the doubled text: 604 = 2*300 + 4 for the blank. The distance is one copy plus
// its blank, 304, and at velocity 30 that takes 304/30 = 10.133 s, i.e. 10133 ms. Scrolling that
// far puts the second copy where the first began.
void TestKitExtensions::textScrollWideTextDoublesThenScrollsOneWidth() {
    TextScrollLogic logic;
    logic.setVelocity(30);
    logic.setText("a long notice");
    // First run: the text (300 wide in a 200 view) is doubled.
    QCOMPARE(logic.nextRun(300, 200).value("action").toString(), QStringLiteral("double"));
    QCOMPARE(logic.shownText(), QStringLiteral("a long notice a long notice"));
    // Doubled text with its blank is 604 wide: the run scrolls by one text width plus the blank.
    const QVariantMap run = logic.nextRun(604, 200);
    QCOMPARE(run.value("action").toString(), QStringLiteral("scroll"));
    QCOMPARE(run.value("distance").toDouble(), 304.0);
    QCOMPARE(run.value("duration").toInt(), 10133);
    // A wider view that now holds the whole text shows it single again.
    QCOMPARE(logic.nextRun(604, 700).value("action").toString(), QStringLiteral("single"));
    QCOMPARE(logic.shownText(), QStringLiteral("a long notice"));
}

// Changing the text undoes the doubling at once and emits restart exactly once, so the view begins
// a fresh run with the new text.
void TestKitExtensions::textScrollChangedTextIsShownSingle() {
    TextScrollLogic logic;
    logic.setText("first text");
    logic.nextRun(300, 200);
    QVERIFY(logic.doubled());
    int restarts = 0;
    connect(&logic, &TextScrollLogic::restart, this, [&restarts] { ++restarts; });
    logic.setText("second");
    QCOMPARE(logic.shownText(), QStringLiteral("second"));
    QVERIFY(!logic.doubled());
    QCOMPARE(restarts, 1);
}

// With velocity 0, even text too wide for its view is left single: the first run answers none
// instead of double.
void TestKitExtensions::textScrollZeroVelocityDoesNotMove() {
    TextScrollLogic logic;
    logic.setVelocity(0);
    logic.setText("a long notice");
    QCOMPARE(logic.nextRun(300, 200).value("action").toString(), QStringLiteral("none"));
    QCOMPARE(logic.shownText(), QStringLiteral("a long notice"));
}

QTEST_GUILESS_MAIN(TestKitExtensions)
#include "tst_kit_extensions.moc"
