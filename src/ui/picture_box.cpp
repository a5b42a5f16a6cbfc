/*
 * Holds a QImage and paints it itself, scaled to the widget with its aspect kept and centred, on a
 * transparent background.
 */
#include "ui/picture_box.h"

#include <QPainter>
#include <QtMath>

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PictureBox::setImage(const QImage& image) {
    image_ = image;
    update();
}

QSize PictureBox::pixelSize() const {
    const qreal ratio = devicePixelRatioF();
    // Rounded up so the size is never short: 101 x 50 at ratio 1.5 gives 152 x 75.
    return QSize(qCeil(width() * ratio), qCeil(height() * ratio));
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    QSize s = image_.size();
    s.scale(size(), Qt::KeepAspectRatio);
    const QRect target((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, image_);
}
