// The feedback form's pictures against a local network: files dropped on the grid and images
// pasted from the clipboard take the dialog's path (same checks, same cap); uploads that the
// client refuses (empty, not a picture) or the network fails (500, malformed reply, a stall, a
// refusal) leave the slot as it was and picking possible; a slot removed while its upload runs
// receives nothing; a pick while an upload runs is ignored; 40 pictures fill the form; a 50 MB
// picture is streamed (the client's peak memory grows by far less than the file).
#include "http/HTTPClientHelper.h"
#include "http/HTTPService.h"
#include "kit/DialogHost.h"
#include "kit/DialogTipHelper.h"
#include "pages/setting/feedback/PageFeedbackLogic.h"
#include "services/PageLogic.h"

#include "DevnetFixture.h"
#include "PaneTestSetup.h"
#include "RunTask.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using State = PageFeedbackState;

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"); -1 when unreadable.
qint64 statusKb(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Forgets the peak resident size so far (the peak is the current size afterwards).
bool resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

class TestFeedbackPictures : public QObject {
    Q_OBJECT

    DevnetFixture _devnet;
    QTemporaryDir _files;
    PageFeedbackLogic *_logic = nullptr;
    QObject _context;
    QString _picked;  // what the file dialog answers next
    int _dialogs = 0; // how often the file dialog opened

    State *state() const { return _logic->pageState(); }
    QStringList uploaded() const { return PageFeedbackLogic::filterAndConvertToStrings(state()->pictures()); }
    // A PNG of `side`² pixels; noisy ones hardly compress, so their files are about side² × 3 bytes.
    QString png(const QString &name, int side = 8, bool noisy = false) {
        QImage image(side, side, QImage::Format_RGB32);
        image.fill(Qt::green);
        if (noisy)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    image.setPixel(x, y, QRandomGenerator::global()->generate());
        const QString path = _files.filePath(name);
        image.save(path, "PNG");
        return path;
    }
    QString file(const QString &name, const QByteArray &bytes) {
        const QString path = _files.filePath(name);
        QFile out(path);
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(bytes);
        return path;
    }
    // Uploads run slowly: the network reads the body at `rate` bytes a second.
    bool slowUploads(int rate) {
        return _devnet.fault({{"path", "/rest/api/v1/user/upload"}, {"kind", "throttle"}, {"rate", rate}});
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void bigPictureIsStreamed();
    void dropAddsPictures_data();
    void dropAddsPictures();
    void pasteAddsPicture_data();
    void pasteAddsPicture();
    void failedUploadKeepsTheSlot_data();
    void failedUploadKeepsTheSlot();
    void removedWhileUploading_data();
    void removedWhileUploading();
    void pickWhileUploadingIsIgnored();
    void fortyPicturesFillTheForm();
};

void TestFeedbackPictures::initTestCase() {
    const QString why = PaneTestSetup::start(_devnet);
    QVERIFY2(why.isEmpty(), qPrintable(why));
    HTTPService::setApiUrl(_devnet.rest());
    PageFeedbackLogic::setFilePicker([this]() -> QCoro::Task<QString> {
        ++_dialogs;
        co_return _picked;
    });
    _logic = registeredPageLogic<PageFeedbackLogic>();
    QVERIFY(_logic != nullptr);
}

void TestFeedbackPictures::init() {
    state()->resetPictures();
    _dialogs = 0;
}

void TestFeedbackPictures::cleanup() {
    _devnet.clearFaults();
    // Whatever a test left running ends before the next one starts.
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 60000);
    DialogTipHelper::instance()->close();
    DialogHost::instance()->closeAll();
    QGuiApplication::clipboard()->clear();
}

// First, while the process's peak is still small.
void TestFeedbackPictures::bigPictureIsStreamed() {
    // A PNG head and 50 MB after it, written in pieces.
    const QString path = png(QStringLiteral("big.png"));
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::Append));
        const QByteArray piece(1024 * 1024, '\x5a');
        for (int i = 0; i < 50; ++i)
            QCOMPARE(out.write(piece), piece.size());
    }
    const qint64 fileKb = QFileInfo(path).size() / 1024;
    QVERIFY(fileKb >= 50 * 1024);
    if (!resetPeak())
        qWarning("the peak resident size cannot be reset; measuring against the peak so far");
    const qint64 before = statusKb("VmRSS");
    QVERIFY(before > 0);
    _picked = path;
    runTask(_logic->pickImageTask(0, &_context));
    QCOMPARE(uploaded().size(), 1);
    QVERIFY(uploaded().first().endsWith(QStringLiteral("big.png")));
    const qint64 growth = statusKb("VmHWM") - before;
    qInfo("50 MB upload: peak resident size grew by %lld kB (file %lld kB)", growth, fileKb);
    QVERIFY2(growth < 16 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(growth)));
}

void TestFeedbackPictures::dropAddsPictures_data() {
    QTest::addColumn<int>("slot");        // where the files are dropped
    QTest::addColumn<int>("firstPicked"); // pictures there before the drop
    QTest::addColumn<int>("expected");    // uploaded pictures after it
    QTest::newRow("on the plus tile") << 0 << 0 << 2;
    QTest::newRow("on a picture: replaces it, then the plus tile") << 0 << 1 << 2;
}

void TestFeedbackPictures::dropAddsPictures() {
    QFETCH(int, slot);
    QFETCH(int, firstPicked);
    QFETCH(int, expected);
    for (int i = 0; i < firstPicked; ++i) {
        _picked = png(QStringLiteral("first.png"));
        runTask(_logic->pickImageTask(int(state()->pictures().size()) - 1, &_context));
    }
    QCOMPARE(uploaded().size(), firstPicked);
    // Only local picture files are taken; the others are left out without a word.
    const QList<QUrl> urls{QUrl::fromLocalFile(png(QStringLiteral("one.png"))),
                           QUrl::fromLocalFile(file(QStringLiteral("notes.txt"), "text")),
                           QUrl(QStringLiteral("https://example.org/remote.png")),
                           QUrl::fromLocalFile(png(QStringLiteral("two.JPG")))};
    _logic->dropFiles(slot, urls, &_context);
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 30000);
    const QStringList pics = uploaded();
    QCOMPARE(pics.size(), expected);
    QVERIFY(pics.at(0).endsWith(QStringLiteral("one.png")));
    QVERIFY(pics.at(1).endsWith(QStringLiteral("two.JPG")));
    QCOMPARE(state()->pictures().constLast().type, -1);
    QCOMPARE(_dialogs, firstPicked);
}

void TestFeedbackPictures::pasteAddsPicture_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");
    QTest::newRow("an image") << "image" << true;
    QTest::newRow("a copied picture file") << "file" << true;
    QTest::newRow("a copied text file") << "text file" << false;
    QTest::newRow("text") << "text" << false;
}

void TestFeedbackPictures::pasteAddsPicture() {
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    auto *mime = new QMimeData;
    if (kind == QLatin1String("image")) {
        QImage image(12, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        mime->setImageData(image);
    } else if (kind == QLatin1String("file")) {
        mime->setUrls({QUrl::fromLocalFile(png(QStringLiteral("copied.jpeg")))});
    } else if (kind == QLatin1String("text file")) {
        mime->setUrls({QUrl::fromLocalFile(file(QStringLiteral("copied.txt"), "words"))});
    } else {
        mime->setText(QStringLiteral("just words"));
    }
    QGuiApplication::clipboard()->setMimeData(mime);
    QCOMPARE(_logic->pasteImage(&_context), taken);
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 30000);
    QCOMPARE(uploaded().size(), taken ? 1 : 0);
    QCOMPARE(state()->pictures().size(), taken ? 2 : 1);
    if (kind == QLatin1String("image")) {
        // What the network keeps is the pasted picture itself.
        QNetworkAccessManager nam;
        std::unique_ptr<QNetworkReply> reply(nam.get(QNetworkRequest(QUrl(uploaded().first()))));
        QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 15000);
        const QImage back = QImage::fromData(reply->readAll());
        QCOMPARE(back.size(), QSize(12, 10));
        QCOMPARE(back.pixelColor(3, 3), QColor(Qt::red));
    }
    QCOMPARE(_dialogs, 0);
}

void TestFeedbackPictures::failedUploadKeepsTheSlot_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // empty with a name ending in ".png": a real picture
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QJsonObject none;
    QTest::newRow("an empty file") << "empty.png" << QByteArray("") << none << 1104
                                   << "Please add a picture: empty.png";
    QTest::newRow("named .png, not a picture")
        << ".png" << QByteArray("plain words") << none << 1104 << "Please add a picture: .png";
    QTest::newRow("text named like a JPEG")
        << "photo.jpg" << QByteArray("GIF89a and more") << none << 1104 << "Please add a picture: photo.jpg";
    QTest::newRow("the network fails (500)")
        << "ok.png" << QByteArray() << QJsonObject{{"status", 500}} << 500 << "Failed to upload data";
    QTest::newRow("malformed JSON") << "ok.png" << QByteArray() << QJsonObject{{"body", "{\"code\":0,"}}
                                    << 1102 << "";
    QTest::newRow("refused") << "ok.png" << QByteArray()
                             << QJsonObject{{"body", "{\"code\":1,\"err\":1001,\"msg\":\"too many\"}"}} << 1
                             << "too many";
    QTest::newRow("no address in the reply")
        << "ok.png" << QByteArray() << QJsonObject{{"body", "{\"code\":0,\"data\":{\"url\":7}}"}} << 1104
        << "the upload's reply names no address";
    QTest::newRow("stalls") << "noisy.png" << QByteArray()
                            << QJsonObject{{"kind", "throttle"}, {"stall_after", 1000}, {"delay_ms", 30000}}
                            << 1103 << "";
}

void TestFeedbackPictures::failedUploadKeepsTheSlot() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QJsonObject, fault);
    QFETCH(int, code);
    QFETCH(QString, message);
    // One picture there already: its slot and the empty one stay as they are.
    _picked = png(QStringLiteral("kept.png"));
    runTask(_logic->pickImageTask(0, &_context));
    const QList<Picture> before = state()->pictures();
    QCOMPARE(before.size(), 2);

    if (!fault.isEmpty()) {
        fault[QStringLiteral("path")] = QStringLiteral("/rest/api/v1/user/upload");
        QVERIFY(_devnet.fault(fault));
    }
    // A stall shows after the stall limit; a short one here. The noisy picture is larger than
    // what loopback's socket buffers take before the network reads anything.
    const HTTPClientHelper::Limits limits = HTTPClientHelper::instance().limits();
    HTTPClientHelper::Limits shortStall = limits;
    shortStall.stallLimit = std::chrono::milliseconds(1500);
    HTTPClientHelper::instance().setLimits(shortStall);
    _picked = name == QLatin1String("noisy.png") ? png(name, 2000, true)
              : bytes.isNull()                   ? png(name)
                                                 : file(name, bytes);
    QSignalSpy failed(_logic, &PageFeedbackLogic::reportFailed);
    runTask(_logic->pickImageTask(1, &_context));
    HTTPClientHelper::instance().setLimits(limits);

    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).toInt(), code);
    if (!message.isEmpty())
        QCOMPARE(failed.first().at(1).toString(), message);
    QVERIFY(_logic->canPick());
    QCOMPARE(state()->pictures().size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        QCOMPARE(state()->pictures().at(i).url, before.at(i).url);
        QCOMPARE(state()->pictures().at(i).type, before.at(i).type);
        QCOMPARE(state()->pictures().at(i).progress, before.at(i).progress);
    }
}

void TestFeedbackPictures::removedWhileUploading_data() {
    QTest::addColumn<bool>("replacing"); // into a picture's slot (else into the plus tile)
    QTest::newRow("a new picture") << false;
    QTest::newRow("replacing a picture") << true;
}

void TestFeedbackPictures::removedWhileUploading() {
    QFETCH(bool, replacing);
    _picked = png(QStringLiteral("first.png"));
    runTask(_logic->pickImageTask(0, &_context));
    const QString first = uploaded().first();
    QVERIFY(slowUploads(20000));
    _picked = png(QStringLiteral("late.png"), 400, true); // some 480 kB: 24 s at this rate
    const int slot = replacing ? 0 : 1;
    _logic->pickImage(slot, &_context);
    QVERIFY(!_logic->canPick());
    QVERIFY(state()->pictures().at(slot).progress > 0);
    QVERIFY(state()->uploading());
    _logic->onRemovePicker(slot);
    // The transfer is given up at once: picking is back long before the throttled upload (some
    // ten seconds) could have ended, and no error is shown for it.
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 5000);
    QVERIFY(!DialogTipHelper::instance()->showing());
    // The late reply lands nowhere: no other slot takes it.
    QCOMPARE(uploaded(), replacing ? QStringList() : QStringList{first});
    QCOMPARE(state()->pictures().constLast().type, -1);
    QCOMPARE(state()->pictures().constLast().progress, 0.0);
    QVERIFY(!state()->uploading());
}

void TestFeedbackPictures::pickWhileUploadingIsIgnored() {
    QVERIFY(slowUploads(20000));
    _picked = png(QStringLiteral("slow.png"), 200, true);
    _logic->pickImage(0, &_context);
    QVERIFY(!_logic->canPick());
    QCOMPARE(_dialogs, 1);
    // A second pick, a drop and a paste while it runs: no dialog, nothing else starts.
    _picked = png(QStringLiteral("other.png"));
    runTask(_logic->pickImageTask(0, &_context));
    _logic->dropFiles(0, {QUrl::fromLocalFile(_picked)}, &_context);
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(_picked)});
    QGuiApplication::clipboard()->setMimeData(mime);
    QVERIFY(!_logic->pasteImage(&_context));
    QCOMPARE(_dialogs, 1);
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 60000);
    QCOMPARE(uploaded().size(), 1);
    QVERIFY(uploaded().first().endsWith(QStringLiteral("slow.png")));
    // Once it is done, picking works again.
    _devnet.clearFaults();
    runTask(_logic->pickImageTask(1, &_context));
    QCOMPARE(_dialogs, 2);
    QCOMPARE(uploaded().size(), 2);
}

void TestFeedbackPictures::fortyPicturesFillTheForm() {
    QList<QUrl> urls;
    for (int i = 0; i < PageFeedbackLogic::kMaxPictures + 1; ++i)
        urls.append(QUrl::fromLocalFile(png(QStringLiteral("p%1.png").arg(i))));
    _logic->dropFiles(0, urls, &_context);
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 60000);
    // 40 pictures and no plus tile: the 41st is left out.
    QCOMPARE(uploaded().size(), PageFeedbackLogic::kMaxPictures);
    QCOMPARE(state()->pictures().size(), PageFeedbackLogic::kMaxPictures);
    QVERIFY(uploaded().constLast().endsWith(QStringLiteral("p39.png")));
    const QJsonArray pics =
        QJsonDocument::fromJson(QByteArray::fromStdString(_logic->reportBody()["pics"].get<std::string>()))
            .array();
    QCOMPARE(pics.size(), PageFeedbackLogic::kMaxPictures);
    // Nothing more goes in by paste; removing one brings the plus tile back.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QGuiApplication::clipboard()->setImage(image);
    QVERIFY(!_logic->pasteImage(&_context));
    _logic->onRemovePicker(3);
    QCOMPARE(uploaded().size(), PageFeedbackLogic::kMaxPictures - 1);
    QCOMPARE(state()->pictures().constLast().type, -1);
    QVERIFY(_logic->pasteImage(&_context));
    QTRY_VERIFY_WITH_TIMEOUT(_logic->canPick(), 30000);
    QCOMPARE(uploaded().size(), PageFeedbackLogic::kMaxPictures);
    QCOMPARE(state()->pictures().size(), PageFeedbackLogic::kMaxPictures);
}

QTEST_MAIN(TestFeedbackPictures)
#include "tst_feedback_pictures.moc"
