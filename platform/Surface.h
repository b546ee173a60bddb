#pragma once
// The form's client area: a widget that owns the backing image the canvas draws on. Drawing
// happens at any time, not only while painting. A paint that the window system asks for
// (exposed, uncovered by another window, restored, resized) first runs onPaint, which draws
// the picture anew; the repaint that follows our own drawing only copies the image out, and
// so does a request that only gives back what our own menu, tooltip or box covered: the
// picture under it is still the one drawn (Help > Color Map's legend is drawn as its menu
// closes, and must not be wiped by that menu's going).

#include "platform/Canvas.h"

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <functional>

class QPainter;

namespace platform {

class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QWidget* parent = nullptr);

    Canvas& canvas() { return canvas_; }
    const QImage& image() const { return image_; }
    // Gives the backing image the new size, keeping what is drawn where it still fits and
    // filling new room with fill.
    void resizeImage(int w, int h, QRgb fill);

    // Runs when the window system asks for the client area to be painted, before the picture
    // is copied to the screen.
    std::function<void()> onPaint;
    // Runs when the window system gives the surface a new size (the user resized the window).
    std::function<void(int w, int h)> onResized;
    // Mouse over the client area, in client pixels; buttons as Qt reports them.
    std::function<void(QPoint pos, Qt::MouseButtons buttons)> onMouseMove;
    std::function<void(QPoint pos, Qt::MouseButton button)> onMousePress;
    std::function<void(QPoint pos, Qt::MouseButton button)> onMouseRelease;
    // Whole wheel notches, positive away from the user.
    std::function<void(QPoint pos, int notches)> onWheel;

    // Draws area of the client as it now stands, controls included, with painter; a paint that
    // the window system asked for and that is still due waits for the screen.
    void renderAsShown(QPainter& painter, const QRect& area);

    // While one lives, drawing goes to a copy of the picture that the screen never shows;
    // the picture on screen is back in place when it ends.
    class OffScreen {
    public:
        explicit OffScreen(Surface& surface);
        ~OffScreen();
        OffScreen(const OffScreen&) = delete;
        OffScreen& operator=(const OffScreen&) = delete;

    private:
        Surface& surface_;
        QImage onScreen_;
        bool wasQuiet_;
    };

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void requestSystemPaint();
    // Whether the window system's request to paint region (global coordinates) only gives
    // back what our own covers hid; the region is no longer owed either way.
    bool onlyRestoresOwnCovers(const QRegion& region);
    // A menu, tooltip or box of ours left the screen rectangle gone (global coordinates).
    void ownCoverLeft(const QRect& gone);

    QImage image_;
    Canvas canvas_;
    bool systemPaintPending_ = false; // the next paint event draws the picture anew
    bool quiet_ = false;              // drawing schedules no repaint (painting, off-screen)
    int wheelRemainder_ = 0;          // eighths of a degree not yet a whole notch
    // What our own covers gave back and the window system has not yet asked us to paint, in
    // global coordinates.
    QRegion restorable_;
    // Qt hands an uncovering to the window as a paint and then as an expose: the expose that
    // follows a paint answered by copying asks for nothing more.
    bool copyNextExpose_ = false;
};

} // namespace platform
