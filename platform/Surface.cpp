#include "platform/Surface.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

namespace platform {

Surface::Surface(QWidget* parent)
    : QWidget(parent), image_(1, 1, QImage::Format_RGB32), canvas_(&image_, [this] {
          if (!quiet_) update();
      }) {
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
    if (!quiet_) update();
}

void Surface::requestSystemPaint() {
    systemPaintPending_ = true;
    update(); // with a clean backing store Qt would only copy it to the screen
}

bool Surface::eventFilter(QObject* watched, QEvent* event) {
    // The window system's requests reach the top-level window: an expose when the window
    // becomes visible, and an expose (or, for a window already visible, a paint) when a part
    // of it was uncovered. Our own updates never come this way.
    const auto* window = qobject_cast<QWindow*>(watched);
    if (window && window->isExposed() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Paint))
        requestSystemPaint();
    return QWidget::eventFilter(watched, event);
}

void Surface::paintEvent(QPaintEvent*) {
    // A quiet paint only copies: it is our own rendering of the client area, or it comes
    // from inside a drawing of ours.
    if (!quiet_ && std::exchange(systemPaintPending_, false) && onPaint) {
        // The picture drawn now is copied out below; no second repaint for it.
        quiet_ = true;
        onPaint();
        quiet_ = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void Surface::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (onResized) onResized(event->size().width(), event->size().height());
    // A window that changed size is painted anew, as after an uncovering.
    if (isVisible()) requestSystemPaint();
}

void Surface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWindow* window = this->window()->windowHandle()) window->installEventFilter(this);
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

void Surface::renderAsShown(QPainter& painter, const QRect& area) {
    const bool wasQuiet = std::exchange(quiet_, true);
    render(&painter, QPoint(), QRegion(area), DrawWindowBackground | DrawChildren);
    quiet_ = wasQuiet;
}

Surface::OffScreen::OffScreen(Surface& surface)
    : surface_(surface), onScreen_(surface.image_), wasQuiet_(std::exchange(surface.quiet_, true)) {
}

Surface::OffScreen::~OffScreen() {
    // The same size, so the canvas goes on drawing on the image it knows.
    surface_.image_ = onScreen_;
    surface_.quiet_ = wasQuiet_;
}

} // namespace platform
