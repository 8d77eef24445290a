// Renders the kit's dialogs over a stand-in page into PNG files, for a person to look at.
// Usage: kit_snapshots OUT_DIR   (QT_QPA_PLATFORM=offscreen works)
#include "kit/CustomToast.h"
#include "kit/DialogActionRunHelper.h"
#include "kit/DialogCommonErrorHelper.h"
#include "kit/DialogHost.h"
#include "kit/DialogSuccessfullyFailureHelper.h"
#include "kit/DialogTipHelper.h"
#include "kit/Indicators.h"
#include "pages/binding/BindingAsk.h"
#include "pages/home/DialogDeviceInfoHelper.h"
#include "services/DialogIP5ErrorHelper.h"
#include "services/GlobalService.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QTranslator>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>

#include "startup/QmlPlugins.h"

namespace {

// English texts of the keys the kit shows.
class Texts : public QTranslator {
public:
    // Reads a JSON object of key-to-English-text pairs from the resource; if the file cannot be
    // opened the table stays empty, and every key is then shown as itself.
    Texts() {
        QFile file(QStringLiteral(":/snapshots/texts_en.json"));
        if (file.open(QIODevice::ReadOnly))
            _table = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    }
    // Context, disambiguation and plural count are ignored: the key alone is looked up, and an
    // unknown key comes back unchanged, so a missing text shows up in a shot as its raw key.
    QString translate(const char *, const char *key, const char *, int) const override {
        return _table.value(QString::fromUtf8(key), QString::fromUtf8(key)).toString();
    }
    // Reports itself as never empty, whatever the table holds, even when the resource was missing.
    bool isEmpty() const override { return false; }

private:
    QVariantMap _table;
};

// Fixed facts handed to the device-info dialog through setFacts below, so its shot shows the same
// IP, device and connection on every run.
QCoro::Task<QString> shotIp() {
    co_return QStringLiteral("203.0.113.7");
}

QCoro::Task<QVariantMap> shotDevice() {
    co_return QVariantMap{{"version", "10.0.22631"},
                          {"model", "Desktop"},
                          {"arch", "x86_64"},
                          {"version.release", "Windows 11 Pro"}};
}

QCoro::Task<QString> shotConnection() {
    co_return QStringLiteral("Ethernet");
}

// Runs a nested event loop for the given time, so QML can load, lay out and animate while main
// waits. A plain sleep would block those events and the grab would catch a half-drawn window.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The output folder is the first argument, or "kit-shots" under the working directory; mkpath
    // creates it, parents included.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kit-shots");
    QDir().mkpath(out);
    Texts texts;
    // Installed before the page is loaded, so the QML texts go through it from the start.
    QCoreApplication::installTranslator(&texts);
    DialogDeviceInfoHelper::setFacts({&shotDevice, &shotConnection, &shotIp});
    GlobalService::instance().upDatanodeId(
        QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934c"));

    QQuickView view;
    // Lets QML modules compiled into the resources under qrc:/qt/qml be found by the page and the
    // dialogs.
    view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    view.setSource(QUrl(QStringLiteral("qrc:/snapshots/snapshot_page.qml")));
    view.show();

    // Each entry is the PNG's base name and a function that opens what that shot shows; they run
    // in list order.
    const QList<QPair<QString, std::function<void()>>> shots{
        {"error_sheet",
         [] {
             DialogCommonErrorHelper::instance()->showBottomSheet(
                 {{"error", "Startup failed"}, {"code", 1906}, {"msg", "please start edge service first"}});
         }},
        {"ip_limit_sheet", [] { DialogIP5ErrorHelper::instance()->showBottomSheet(); }},
        {"success_sheet",
         [] {
             DialogSuccessfullyFailureHelper::instance()->showBottomSheet(
                 {{"title", "Modified successfully"},
                  {"content", "After modifying network settings, the node will start"},
                  {"btn", "Back"}});
         }},
        {"action_run_sheet", [] { DialogActionRunHelper::instance()->showBottomSheet([] {}); }},
        {"device_status_sheet", [] { DialogDeviceInfoHelper::instance()->showDeviceStatus(nullptr); }},
        {"confirm_dialog",
         [] {
             DialogHost::instance()->openAsk(ConfirmAsk{
                 "Friendly Reminder", "Node restart failed, please close the program and restart "});
         }},
        {"confirm_image_dialog",
         [] {
             DialogHost::instance()->openAsk(ConfirmImageAsk{
                 "Please confirm again", "After confirmation, the program will automatically shut down.",
                 "Confirm", "Cancel"});
         }},
        {"message_dialog",
         [] {
             Indicators::instance()->showMessage("Unable to Access Webpage",
                                                 "file:///C:/Users/member/x.html");
         }},
        {"waiting", [] { Indicators::instance()->showWaiting("Modifying..."); }},
        {"binding_dialog",
         [] {
             DialogHost::instance()->openAsk(
                 DialogKind::Hosted,
                 BindingAsk{"member@example.org", "0x71C7656EC7ab88b098defB751B7401B5f6d8976F"}.props());
         }},
        {"toasts",
         [] {
             DialogTipHelper::instance()->show(
                 {{"error", "Please wait"}, {"msg", "The node is starting, try again shortly"}});
             CustomToast::instance()->showToast("Copied to clipboard!");
         }},
        {"views",
         [&view] {
             // Opens no dialog: it only makes the page's item named "sharedViews" visible, if the
             // page has one.
             if (auto *views = view.rootObject()->findChild<QQuickItem *>("sharedViews"))
                 views->setVisible(true);
         }},
    };
    // Gives the page time to load before the first dialog opens.
    waitMs(300);
    for (const auto &shot : shots) {
        shot.second();
        // 500 ms for the dialog to open and finish appearing before the window is grabbed.
        waitMs(500);
        const QString file = QDir(out).filePath(shot.first + QStringLiteral(".png"));
        view.grabWindow().save(file);
        qInfo().noquote() << "wrote" << file;
        // Closes every hosted dialog and the tip, so the next shot starts on the bare page; the
        // toast is not closed here.
        DialogHost::instance()->closeAll();
        DialogTipHelper::instance()->close();
        waitMs(100);
    }
    // Ends with 0 whether or not each save succeeded.
    return 0;
}
