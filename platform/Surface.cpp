#include "platform/Surface.h"

#include <QPainter>
#include <QResizeEvent>

namespace platform {

Surface::Surface(QWidget* parent)
    : QWidget(parent), image_(1, 1, QImage::Format_RGB32), canvas_(&image_, [this] { update(); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Surface::resizeImage(int w, int h, QRgb fill) {
    if (w == image_.width() && h == image_.height()) return;
    QImage next(std::max(w, 1), std::max(h, 1), QImage::Format_RGB32);
    next.fill(fill);
    QPainter p(&next);
    p.drawImage(0, 0, image_);
    p.end();
    image_.swap(next);
    update();
}

void Surface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void Surface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResized) onResized(event->size().width(), event->size().height());
}

void Surface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (onExposed) onExposed();
}

} // namespace platform
