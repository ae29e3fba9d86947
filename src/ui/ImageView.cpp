/*
 * Shows one picture, stretched over the whole widget or centred at its own size, and reports left
 * clicks.
 */
#include "ui/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace kavro {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::SetPicture(const QImage& newPicture) {
    picture = newPicture;
    // The size hint follows the picture, so the layout must ask again; SetStretch leaves the hint
    // alone and only repaints.
    updateGeometry();
    update();
}

void ImageView::SetStretch(bool on) {
    stretch = on;
    update();
}

QSize ImageView::sizeHint() const {
    return picture.isNull() ? QSize(16, 16) : picture.size();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch) {
        painter.drawImage(rect(), picture);
        return;
    }
    // Negative for a larger picture: 160 in a width of 100 starts at -30.
    const QPoint topLeft((width() - picture.width()) / 2, (height() - picture.height()) / 2);
    painter.drawImage(topLeft, picture);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    QWidget::mousePressEvent(event);
}

} // namespace kavro
