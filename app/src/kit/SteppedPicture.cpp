/*
 * Plays an animated image as an item. load reads every frame of a local or resource file once, and
 * onTick picks the frame for the time elapsed on the shared FrameTick. updatePaintNode keeps one
 * texture per frame at the drawn pixel size. updateTicking runs the clock only while the item is
 * animating and visible, has several frames and its window is on screen.
 */
#include "kit/SteppedPicture.h"

#include "kit/WindowPresence.h"

#include <QImageReader>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The picture's node with the textures of its frames, scaled for one size; they go with the node.
class FramesNode : public QSGNode {
public:
    // The image node does not own its texture; the textures vector does, so deleting the node
    // frees them.
    QSGImageNode *image = nullptr;
    std::vector<std::unique_ptr<QSGTexture>> textures;
    QSize size;
    int generation = -1;
};

// Only local files and qrc resources are read, so "qrc:/a.gif" becomes ":/a.gif". Any other scheme
// gives an empty path, and load then ends with no frames and status Error.
QString localPath(const QUrl &url) {
    if (url.isLocalFile())
        return url.toLocalFile();
    if (url.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + url.path();
    return {};
}

} // namespace

SteppedPicture::SteppedPicture(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    connect(&_tick, &FrameTick::triggered, this, &SteppedPicture::onTick);
    connect(&_tick, &FrameTick::runningChanged, this, &SteppedPicture::tickingChanged);
    connect(WindowPresence::instance(), &WindowPresence::onScreenChanged, this,
            &SteppedPicture::updateTicking);
}

void SteppedPicture::setSource(const QUrl &source) {
    if (source == _source)
        return;
    _source = source;
    emit sourceChanged();
    load();
}

void SteppedPicture::setAnimating(bool animating) {
    if (animating == _animating)
        return;
    _animating = animating;
    emit animatingChanged();
    updateTicking();
}

void SteppedPicture::load() {
    _frames.clear();
    _delay = 100;
    const QString path = localPath(_source);
    if (!path.isEmpty()) {
        QImageReader reader(path);
        for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
            // The delay comes from the first frame only, and only when it is positive; otherwise
            // 100 ms stays.
            if (_frames.isEmpty() && reader.nextImageDelay() > 0)
                _delay = reader.nextImageDelay();
            _frames.append(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
    }
    _status = _source.isEmpty() ? Null : _frames.isEmpty() ? Error : Ready;
    // A new generation makes the next paint rebuild the textures. Restarting the tick makes
    // elapsed time count from the new first frame.
    ++_generation;
    _tick.restart();
    if (_current != 0) {
        _current = 0;
        emit currentFrameChanged();
    }
    emit statusChanged();
    updateTicking();
    update();
}

void SteppedPicture::updateTicking() {
    _tick.setRunning(_animating && isVisible() && _frames.size() > 1 &&
                     WindowPresence::instance()->onScreen());
}

void SteppedPicture::onTick() {
    if (_frames.size() < 2)
        return;
    // The frame follows elapsed time, not the number of ticks, so a late tick skips ahead instead
    // of slowing the picture. Example: delay 100, four frames, 450 ms elapsed gives frame 0.
    const int frame = int(std::floor(_tick.elapsed() / _delay)) % int(_frames.size());
    if (frame == _current)
        return;
    _current = frame;
    emit currentFrameChanged();
    update();
}

void SteppedPicture::itemChange(ItemChange change, const ItemChangeData &value) {
    // A scene change moves the item to another window or to none, which decides whether it may
    // tick.
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicking();
    QQuickItem::itemChange(change, value);
}

void SteppedPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QRect SteppedPicture::target() const {
    if (_frames.isEmpty() || width() <= 0 || height() <= 0)
        return {};
    // Example: 200×100 frames in a 300×300 item fit as 300×150 and sit at (0, 75).
    const QSize fitted =
        _frames.first().size().scaled(QSize(int(width()), int(height())), Qt::KeepAspectRatio);
    return {int((width() - fitted.width()) / 2), int((height() - fitted.height()) / 2), fitted.width(),
            fitted.height()};
}

QSGNode *SteppedPicture::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<FramesNode *>(old);
    const QRect rect = target();
    // With nothing to draw, the node is deleted along with its textures.
    if (rect.isEmpty() || window() == nullptr) {
        delete node;
        return nullptr;
    }
    if (node == nullptr) {
        node = new FramesNode;
        node->image = window()->createImageNode();
        node->image->setOwnsTexture(false);
        node->appendChildNode(node->image);
    }
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Textures match device pixels: a 300×150 rect at ratio 1.5 needs 450×225.
    const QSize pixels(int(std::round(rect.width() * ratio)), int(std::round(rect.height() * ratio)));
    if (node->generation != _generation || node->size != pixels) {
        // The textures go before the node shows one of the new ones.
        node->image->setTexture(nullptr);
        node->textures.clear();
        for (const QImage &frame : std::as_const(_frames)) {
            // Proportions are ignored here because target already kept them; a frame that already
            // has the right size is used as it is.
            QImage scaled = frame.size() == pixels
                                ? frame
                                : frame.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(ratio);
            node->textures.emplace_back(window()->createTextureFromImage(scaled));
        }
        node->size = pixels;
        node->generation = _generation;
    }
    node->image->setTexture(
        node->textures[size_t(std::min<int>(_current, int(node->textures.size()) - 1))].get());
    node->image->setRect(rect);
    // Nearest filtering is enough because each texture already has the drawn pixel size.
    node->image->setFiltering(QSGTexture::Nearest);
    return node;
}
