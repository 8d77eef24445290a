#pragma once

#include "kit/FrameTick.h"

#include <QImage>
#include <QQuickItem>
#include <QUrl>
#include <QVector>
#include <QtQml/qqmlregistration.h>

// An animated picture (a GIF from the assets) whose frames follow the window's one animation clock
// (FrameTick): each frame for the picture's own delay, only while `animating` holds, the item is
// shown and the window can be seen, so that it is drawn in the same frames as the window's other
// animations rather than in frames of its own.
//
// The picture fits the item, its proportions kept, centred. Its frames are read once and scaled
// once to the size they are shown at (smoothly), each kept as a texture of its own, so a new frame
// costs the window only the copy of the frame's pixels: no decoding, conversion or scaling while
// it plays.
class SteppedPicture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(bool animating READ animating WRITE setAnimating NOTIFY animatingChanged)
    // As an image's status: 0 nothing, 1 ready, 3 the picture could not be read.
    Q_PROPERTY(int status READ status NOTIFY statusChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY currentFrameChanged)
    // ms each frame is shown.
    Q_PROPERTY(int delay READ delay NOTIFY statusChanged)
    // The frames move on: animating, loaded, shown, in a window that can be seen.
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
public:
    enum Status { Null = 0, Ready = 1, Error = 3 };
    Q_ENUM(Status)

    explicit SteppedPicture(QQuickItem *parent = nullptr);

    QUrl source() const { return _source; }
    void setSource(const QUrl &source);
    bool animating() const { return _animating; }
    void setAnimating(bool animating);
    int status() const { return _status; }
    int frameCount() const { return int(_frames.size()); }
    int currentFrame() const { return _current; }
    int delay() const { return _delay; }
    bool ticking() const { return _tick.running(); }

signals:
    void sourceChanged();
    void animatingChanged();
    void statusChanged();
    void currentFrameChanged();
    void tickingChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void load();
    void updateTicking();
    void onTick();
    // Where the frames are drawn in the item: fitted, proportions kept, centred, whole pixels.
    QRect target() const;

    QUrl _source;
    bool _animating = true;
    int _status = Null;
    QVector<QImage> _frames;
    int _delay = 100;
    int _current = 0;
    int _generation = 0; // changes with the frames, so the node scales them again
    FrameTick _tick;
};
