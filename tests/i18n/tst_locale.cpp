// The language controller: the stored language at start, switching (stored, retranslated,
// the tray rebuilt), and the one-start preset "userlanguage.txt".
#include "core/AssetPaths.h"
#include "services/LangTranslations.h"
#include "services/LocaleController.h"
#include "services/MemoryLocaleStore.h"
#include "startup/AppFonts.h"
#include "startup/LaunchAfterCommand.h"
#include "startup/StateMyApp.h"

#include <QAction>
#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "startup/QmlPlugins.h"

namespace {

// Builds an in-memory store with the given language and country, where an empty argument leaves
// that key unset, as on a first start. QCoro::waitFor blocks until each write coroutine ends, so
// the store is filled before any controller reads it.
std::shared_ptr<MemoryLocaleStore> storeWith(const QString &language, const QString &country) {
    auto store = std::make_shared<MemoryLocaleStore>();
    if (!language.isEmpty())
        QCoro::waitFor(store->setText(LocaleController::langCodeKey, language));
    if (!country.isEmpty())
        QCoro::waitFor(store->setText(LocaleController::countryCodeKey, country));
    return store;
}

// A store whose writes fail, as a full disk would make them.
class FailingStore : public LocaleStore {
public:
    // Reads find nothing and every write reports false, so a controller built on it starts from
    // the default language and cannot persist a switch.
    std::optional<QString> text(const QString &) const override { return std::nullopt; }
    QCoro::Task<bool> setText(QString, QString) override { co_return false; }
};

// True only when the file opens and every byte is written. An empty array writes zero bytes and
// still returns true, leaving an empty file, which the "empty" row of userLanguageFile relies on.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Slots run in declaration order inside one QApplication. Only trayFollowsTheLanguage installs the
// process-wide controller; the functions before it build their own controllers and pass them
// explicitly.
class TestLocale : public QObject {
    Q_OBJECT

private slots:
    // Each row gives what the store holds, then the expected locale index and the text of "lang".
    // Index 0 comes only from "en" or from nothing stored. "fr" gets index 1 like "zh" but still
    // reads English, because a lookup with no French table falls back to the English one.
    void storedLocaleAtStart_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("country");
        QTest::addColumn<int>("locale");
        QTest::addColumn<QString>("langText");

        QTest::newRow("nothing stored") << QString() << QString() << 0 << "English";
        QTest::newRow("chinese") << "zh"
                                 << "CN" << 1 << "英语";
        QTest::newRow("english") << "en"
                                 << "US" << 0 << "English";
        QTest::newRow("other locale") << "fr"
                                      << "FR" << 1 << "English";
        // A language with no country is enough to start in Chinese.
        QTest::newRow("language only") << "zh" << QString() << 1 << "英语";
    }

    void storedLocaleAtStart() {
        QFETCH(QString, language);
        QFETCH(QString, country);
        QFETCH(int, locale);
        QFETCH(QString, langText);
        LangTranslations translations;
        LocaleController controller(storeWith(language, country), &translations);
        QCOMPARE(controller.locale(), locale);
        // startedInOtherLanguage must be true exactly when the start index is 1, the French row
        // included.
        QCOMPARE(controller.startedInOtherLanguage(), locale == 1);
        QCOMPARE(translations.text(QStringLiteral("lang")), langText);
    }

    // A switch is seen at once, stored under "langCode" and "countryCode", and every text of
    // the views is looked up again.
    void changeLocaleStoresAndRetranslates() {
        LangTranslations translations;
        // Installing the table as the application's translator routes QML qsTr calls through it.
        // It is removed at the end because the object is local and would otherwise stay registered
        // after it is destroyed.
        QCoreApplication::installTranslator(&translations);
        auto store = storeWith(QString(), QString());
        LocaleController controller(store, &translations);
        QQmlEngine engine;
        // Attaching the engine lets a locale change re-evaluate bindings, so the title of the
        // object already created updates without recreating it.
        controller.attachEngine(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nQtObject { property string title: qsTr(\"lang\") }", QUrl());
        std::unique_ptr<QObject> view(component.create());
        QVERIFY2(view, qPrintable(component.errorString()));
        QCOMPARE(view->property("title").toString(), QStringLiteral("English"));

        // The spies are connected before the change, so one awaited changeLocale must give exactly
        // one localeChanged and one translationsChanged.
        QSignalSpy changed(&controller, &LocaleController::localeChanged);
        QSignalSpy retranslated(&controller, &LocaleController::translationsChanged);
        QCoro::waitFor(controller.changeLocale(QStringLiteral("zh"), QStringLiteral("CN")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(retranslated.count(), 1);
        QCOMPARE(controller.locale(), 1);
        QCOMPARE(store->text(LocaleController::langCodeKey), QStringLiteral("zh"));
        QCOMPARE(store->text(LocaleController::countryCodeKey), QStringLiteral("CN"));
        QCOMPARE(view->property("title").toString(), QStringLiteral("英语"));

        // The next start reads the stored choice.
        LangTranslations next;
        // A second controller on the same store stands for the next start and must read index 1
        // from the stored zh/CN.
        QCOMPARE(LocaleController(store, &next).locale(), 1);

        // The home page's switch, twice, returns to the first language; both are stored.
        controller.switchLanguage();
        // switchLanguage is not awaited, so QTRY_COMPARE keeps processing events until the index
        // changes or the timeout ends; the store and view checks after it depend on that wait.
        QTRY_COMPARE(controller.locale(), 0);
        QCOMPARE(store->text(LocaleController::langCodeKey), QStringLiteral("en"));
        QCOMPARE(store->text(LocaleController::countryCodeKey), QStringLiteral("US"));
        QCOMPARE(view->property("title").toString(), QStringLiteral("English"));
        controller.switchLanguage();
        QTRY_COMPARE(controller.locale(), 1);
        QCOMPARE(store->text(LocaleController::langCodeKey), QStringLiteral("zh"));
        QCoreApplication::removeTranslator(&translations);
    }

    // When the choice cannot be stored, the switch still applies for this run.
    void failedStoreStillSwitches() {
        LangTranslations translations;
        LocaleController controller(std::make_shared<FailingStore>(), &translations);
        // The write reports false, yet the awaited change must still set index 1 and retranslate
        // the table.
        QCoro::waitFor(controller.changeLocale(QStringLiteral("zh"), QStringLiteral("CN")));
        QCOMPARE(controller.locale(), 1);
        QCOMPARE(translations.text(QStringLiteral("lang")), QStringLiteral("英语"));
    }

    // The file overrides the stored language once. After blanks, line breaks and a leading
    // byte-order mark are trimmed, only the exact text "zh" selects Chinese. Anything else selects
    // English even when Chinese was stored, including "ZH", "zh_CN", "lang=zh" and an empty file.
    void userLanguageFile_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("locale");

        QTest::newRow("zh and a line break") << "en" << QByteArray("zh\n") << 1;
        QTest::newRow("zh") << "en" << QByteArray("zh") << 1;
        QTest::newRow("zh between blanks") << "en" << QByteArray("  zh \r\n\r\n") << 1;
        QTest::newRow("zh after a byte-order mark") << "en" << QByteArray("\xEF\xBB\xBFzh\r\n") << 1;
        QTest::newRow("en") << "zh" << QByteArray("en\n") << 0;
        QTest::newRow("upper case") << "zh" << QByteArray("ZH") << 0;
        QTest::newRow("locale name") << "zh" << QByteArray("zh_CN") << 0;
        QTest::newRow("empty") << "zh" << QByteArray() << 0;
        QTest::newRow("zh in the middle") << "zh" << QByteArray("lang=zh") << 0;
        QTest::newRow("chinese stays chinese") << "zh" << QByteArray("zh\n") << 1;
    }

    void userLanguageFile() {
        QFETCH(QString, stored);
        QFETCH(QByteArray, content);
        QFETCH(int, locale);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("userlanguage.txt"));
        // A failed write would make every later check meaningless, so it is verified first.
        QVERIFY(writeFile(path, content));
        // The stored country is paired with the stored language, so the final checks hold whether
        // or not the file changes the choice.
        auto store =
            storeWith(stored, stored == QLatin1String("zh") ? QStringLiteral("CN") : QStringLiteral("US"));
        LangTranslations translations;
        LocaleController controller(store, &translations);

        // The choice is also persisted: zh/CN is expected for index 1 and en/US for index 0.
        QCoro::waitFor(LaunchAfterCommand::applyUserLanguageFile(folder.path(), &controller));
        QCOMPARE(controller.locale(), locale);
        QCOMPARE(store->text(LocaleController::langCodeKey), locale == 1 ? "zh" : "en");
        QCOMPARE(store->text(LocaleController::countryCodeKey), locale == 1 ? "CN" : "US");
        // The file is deleted after it is applied in every row, so it acts on a single start.
        QVERIFY(!QFile::exists(path));
    }

    void withoutUserLanguageFileTheStoredLanguageStays() {
        QTemporaryDir folder;
        auto store = storeWith(QStringLiteral("zh"), QStringLiteral("CN"));
        LangTranslations translations;
        LocaleController controller(store, &translations);
        QSignalSpy changed(&controller, &LocaleController::localeChanged);
        QStringList logged;
        // The writer captures a local list by reference. Resetting it to an empty function before
        // the list leaves scope keeps later log lines from writing into a destroyed object.
        LaunchAfterCommand::setLogWriter([&logged](const QString &line) { logged << line; });
        QCoro::waitFor(LaunchAfterCommand::applyUserLanguageFile(folder.path(), &controller));
        LaunchAfterCommand::setLogWriter({});
        QCOMPARE(controller.locale(), 1);
        // With no file there must be no change, no signal and no log line.
        QCOMPARE(changed.count(), 0);
        QVERIFY(logged.isEmpty());
    }

    // A language file that cannot be read is reported in the application log; the language
    // stays and start-up goes on.
    void unreadableUserLanguageFileIsLogged() {
        QTemporaryDir folder;
        // A folder under the file's name exists but cannot be read as a file, which forces the
        // read error path.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("userlanguage.txt")));
        auto store = storeWith(QStringLiteral("zh"), QStringLiteral("CN"));
        LangTranslations translations;
        LocaleController controller(store, &translations);
        QStringList logged;
        LaunchAfterCommand::setLogWriter([&logged](const QString &line) { logged << line; });
        QCoro::waitFor(LaunchAfterCommand::applyUserLanguageFile(folder.path(), &controller));
        LaunchAfterCommand::setLogWriter({});
        // Exactly one line must be logged with the prefix checked below; on failure the logged
        // line is printed.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(logged.first().startsWith(QStringLiteral("LaunchAfterCommand:：\nuserlanguage.init error:")),
                 qPrintable(logged.first()));
        // The stored Chinese choice survives the failed read.
        QCOMPARE(controller.locale(), 1);
    }

    // Each emoji of the texts (both languages) is drawn in colour with the application's fonts, not
    // as an empty box or a black-and-white outline.
    void emojiOfTheTextsAreDrawnInColour_data() {
        QTest::addColumn<QString>("emoji");
        for (const QString &table : {QStringLiteral("en_US"), QStringLiteral("zh_CN")}) {
            QFile file(AssetPaths::asset(QStringLiteral("i18n/%1.json").arg(table)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject texts = QJsonDocument::fromJson(file.readAll()).object();
            QVERIFY(!texts.isEmpty());
            for (auto it = texts.begin(); it != texts.end(); ++it) {
                for (const char32_t c : it.value().toString().toUcs4()) {
                    // Pictographs and emoticons (U+1F000 on); the plain arrows and shapes of the
                    // texts are drawn by the text faces.
                    if (c >= 0x1F000 && c <= 0x1FAFF)
                        QTest::addRow("%s %s U+%X", qPrintable(table), qPrintable(it.key()), unsigned(c))
                            << QString::fromUcs4(&c, 1);
                }
            }
        }
    }
    void emojiOfTheTextsAreDrawnInColour() {
        QFETCH(QString, emoji);
        // Being static, the font installation runs once for all rows. Each row still checks the
        // result, so every row fails if no font was installed.
        static const bool installed = AppFonts::install() > 0;
        QVERIFY(installed);
        QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::black);
        QPainter painter(&picture);
        QFont font = QGuiApplication::font();
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::white);
        // The glyph is drawn centred at 32 pixels on a 64-pixel square, so it fits inside the
        // image.
        painter.drawText(picture.rect(), Qt::AlignCenter, emoji);
        painter.end();
        // A white pen on black gives only greys unless the face brings its own colours.
        int coloured = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // A pixel counts as coloured when red and green, or green and blue, differ by more
                // than 40. Grey (128,128,128) differs by 0 and is skipped, while (200,120,40)
                // differs by 80 and counts.
                coloured +=
                    qAbs(pixel.red() - pixel.green()) > 40 || qAbs(pixel.green() - pixel.blue()) > 40 ? 1 : 0;
            }
        // More than 20 coloured pixels are required; when the check fails, the count is printed.
        QVERIFY2(coloured > 20, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
    }

    // The app-wide controller is set once; the tray menu follows every change of language.
    void trayFollowsTheLanguage() {
        // The process-wide controller must not exist yet, so this has to be the first install in
        // the process.
        QVERIFY(!LocaleController::isInstalled());
        LocaleController *controller = LocaleController::install(storeWith(QString(), QString()));
        // A second install, here with a null store, throws std::logic_error, and the first
        // instance stays current.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, LocaleController::install(nullptr));
        QCOMPARE(LocaleController::instance(), controller);

        StateMyApp root;
        // Starting the root builds the window and the tray menu, and the root must use the
        // installed controller rather than one of its own.
        root.start();
        QVERIFY(root.window());
        QCOMPARE(root.localeController(), controller);
        const auto texts = [&root] {
            QStringList list;
            for (QAction *action : root.menuItems())
                list << action->text();
            return list;
        };
        // The first menu entry is the version line, whose number varies, so only its prefix is
        // checked; the other four entries are compared exactly.
        QCOMPARE(texts().mid(1), (QStringList{"Show", "Start Earning", "Check Updates", "Quit"}));
        QVERIFY(texts().first().startsWith(QStringLiteral("Version Halvo Edge V")));

        // The menu is read right after the awaited change, so the rebuild must be complete by
        // then.
        QCoro::waitFor(controller->changeLocale(QStringLiteral("zh"), QStringLiteral("CN")));
        QCOMPARE(texts().mid(1), (QStringList{"显示", "开始赚取收益", "检查更新", "退出"}));
        QVERIFY(texts().first().startsWith(QStringLiteral("版本 Halvo Edge V")));

        QCoro::waitFor(controller->changeLocale(QStringLiteral("en"), QStringLiteral("US")));
        QCOMPARE(texts().at(1), QStringLiteral("Show"));
    }
};

int main(int argc, char *argv[]) {
    // A full QApplication is needed because these tests draw text with installed fonts and build a
    // window with a tray menu.
    QApplication app(argc, argv);
    TestLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locale.moc"
