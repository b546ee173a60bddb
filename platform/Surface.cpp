#include "platform/Surface.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWindow>

#include <utility>

namespace platform {

namespace {

// Windows of ours that lie over the main window for a moment and give back what they covered
// unchanged: menus, tooltips, boxes and dialogs. Any other window counts as another window.
bool IsOwnCover(const QWidget& w) {
    const Qt::WindowType type = w.windowType();
    return type == Qt::Popup || type == Qt::ToolTip || type == Qt::Dialog ||
           qobject_cast<const QDialog*>(&w) != nullptr;
}

} // namespace

Surface::Surface(QWidget* parent)
    : QWidget(parent), image_(1, 1, QImage::Format_RGB32), canvas_(&image_, [this] {
          if (!quiet_) update();
      }) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The window system's requests reach our top-level window, and the covers that come and
    // go are other top-level windows of the application: watch them all.
    QCoreApplication::instance()->installEventFilter(this);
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
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::Expose: {
        // An uncovered part of an exposed window arrives as a paint, then an expose; a window
        // that becomes visible gets an expose, then a paint. Our own updates never come this
        // way.
        QWindow* const window = this->window()->windowHandle();
        if (watched != window || !window->isExposed()) break;
        if (event->type() == QEvent::Paint) {
            const QRegion asked = static_cast<QPaintEvent*>(event)->region().translated(
                window->mapToGlobal(QPoint()));
            // Copying needs nothing of ours: Qt puts back what the backing store holds.
            copyNextExpose_ = onlyRestoresOwnCovers(asked);
            if (!copyNextExpose_) requestSystemPaint();
        } else if (!std::exchange(copyNextExpose_, false)) {
            requestSystemPaint();
        }
        break;
    }
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: {
        if (!watched->isWidgetType()) break;
        const auto* cover = static_cast<const QWidget*>(watched);
        if (!cover->isWindow() || cover == window() || !IsOwnCover(*cover)) break;
        QRect gone = cover->frameGeometry();
        if (event->type() == QEvent::Move) {
            // A tooltip that follows the pointer moves without hiding.
            if (!cover->isVisible()) break;
            const auto* move = static_cast<const QMoveEvent*>(event);
            gone.translate(move->oldPos() - move->pos());
        } else if (event->type() == QEvent::Resize) {
            if (!cover->isVisible()) break;
            const auto* resize = static_cast<const QResizeEvent*>(event);
            gone.setSize(gone.size() - resize->size() + resize->oldSize());
        }
        ownCoverLeft(gone);
        break;
    }
    case QEvent::ApplicationDeactivate:
        // Another program's window may come over ours now; no request is ours to copy then.
        restorable_ = QRegion();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool Surface::onlyRestoresOwnCovers(const QRegion& region) {
    const bool covered = !region.isEmpty() && (region - restorable_).isEmpty();
    restorable_ -= region;
    return covered;
}

void Surface::ownCoverLeft(const QRect& gone) {
    const QWindow* window = this->window()->windowHandle();
    if (!window || !window->isExposed()) return;
    restorable_ += gone & window->geometry();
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
