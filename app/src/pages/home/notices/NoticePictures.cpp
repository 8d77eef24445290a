/*
 * Serves network pictures to QML through an asynchronous image provider named by kProvider. source
 * builds the provider address, and the engine calls requestImageResponse, which queues fetchInto
 * onto the application object's thread. There fetchInto awaits picture and hands the result to the
 * response. picture keeps successful decodes in a per-run cache, while failures are not cached and
 * are tried again on the next request.
 */
#include "pages/home/notices/NoticePictures.h"

#include "core/ServiceRegistry.h"
#include "http/HTTPClientHelper.h"
#include "http/HttpExchange.h"
#include "kit/UrlLauncher.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QUrl>

namespace {

const QString kProvider = QStringLiteral("notices");

// Holds either the decoded image or an error text; finished is emitted once deliver runs.
class PictureResponse : public QQuickImageResponse {
public:
    void deliver(const std::optional<QImage> &image) {
        if (image)
            _image = *image;
        else
            _error = QStringLiteral("picture refused");
        emit finished();
    }
    // On error this wraps a null image, and errorString tells the engine why.
    QQuickTextureFactory *textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(_image);
    }
    QString errorString() const override { return _error; }

private:
    QImage _image;
    QString _error;
};

// The response is guarded because the engine may delete it before the fetch ends, in which case
// the result is dropped.
QCoro::Task<> fetchInto(QString url, QPointer<PictureResponse> response) {
    const std::optional<QImage> image = co_await NoticePictures::instance()->picture(url);
    if (response)
        response->deliver(image);
}

// Asked off the window's thread: hands the work to the event loop's thread.
class PictureProvider : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &) override {
        auto *response = new PictureResponse();
        const QString url = QUrl::fromPercentEncoding(id.toUtf8());
        QPointer<PictureResponse> guard(response);
        // Queued to the application object so the coroutine and its network calls start on qApp's
        // thread rather than the caller's.
        QMetaObject::invokeMethod(
            qApp, [url, guard] { fetchInto(url, guard); }, Qt::QueuedConnection);
        return response;
    }
};

} // namespace

NoticePictures *NoticePictures::instance() {
    return &ServiceRegistry::instance<NoticePictures>();
}

NoticePictures *NoticePictures::create(QQmlEngine *engine, QJSEngine *) {
    NoticePictures *self = instance();
    // The instance belongs to the registry, so the QML engine must not delete it. The provider is
    // added once per engine.
    QQmlEngine::setObjectOwnership(self, QQmlEngine::CppOwnership);
    if (engine != nullptr && engine->imageProvider(kProvider) == nullptr)
        engine->addImageProvider(kProvider, new PictureProvider());
    return self;
}

QString NoticePictures::source(const QString &url) const {
    if (!UrlLauncher::canLaunch(url))
        return {};
    // Percent-encoding keeps the whole address, slashes included, inside the provider id, which
    // requestImageResponse decodes back.
    return QStringLiteral("image://") + kProvider + QLatin1Char('/') +
           QString::fromUtf8(QUrl::toPercentEncoding(url));
}

QCoro::Task<std::optional<QImage>> NoticePictures::picture(QString url) {
    // Checked before any await, so two requests for an uncached address both fetch it.
    if (auto it = _cache.constFind(url); it != _cache.constEnd())
        co_return *it;
    if (!UrlLauncher::canLaunch(url))
        co_return std::nullopt;
    QPointer<NoticePictures> self(this);
    HttpClient client = HTTPClientHelper::_createHttpClient();
    HttpExchange::Options options;
    options.timeout = HTTPClientHelper::instance().limits().callLimit;
    options.maxBytes = maxBytes;
    const HttpResult result = co_await HttpExchange::run(client.get(), HttpExchange::Verb::Get,
                                                         QNetworkRequest(QUrl(url)), {}, nullptr, options);
    if (result.status != 200 || result.transportFailed() || result.tooLarge) {
        qDebug().noquote() << "picture not loaded:" << url << result.status << result.errorText;
        co_return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(result.body);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    // An empty format means the reader could not recognise the bytes as any image type.
    if (reader.format().isEmpty() || !reader.read(&image) || image.isNull()) {
        qDebug().noquote() << "not a picture:" << url;
        co_return std::nullopt;
    }
    // Skipped if this object was destroyed during the request; the image is still returned.
    if (self)
        _cache.insert(url, image);
    co_return image;
}
