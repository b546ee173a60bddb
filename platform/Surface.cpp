#include "platform/Surface.h"

#include <QPainter>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

namespace platform {

Surface::Surface(QWidget* parent)
    : QWidget(parent), image_(1, 1, QImage::Format_RGB32), canvas_(&image_, [this] { update(); }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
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

void Surface::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) onMouseMove(event->position().toPoint(), event->buttons());
}

void Surface::mousePressEvent(QMouseEvent* event) {
    if (onMousePress) onMousePress(event->position().toPoint(), event->button());
}

void Surface::mouseReleaseEvent(QMouseEvent* event) {
    if (onMouseRelease) onMouseRelease(event->position().toPoint(), event->button());
}

void Surface::wheelEvent(QWheelEvent* event) {
    // Fine-grained wheels and touchpads send parts of a notch; act on whole notches only.
    wheelRemainder_ += event->angleDelta().y();
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0 && onWheel) onWheel(event->position().toPoint(), notches);
    event->accept();
}

} // namespace platform
