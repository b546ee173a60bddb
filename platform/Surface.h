#pragma once
// The form's client area: a widget that owns the backing image the canvas draws on. Drawing
// happens at any time, not only while painting; paintEvent only copies the image out.

#include "platform/Canvas.h"

#include <QImage>
#include <QWidget>

#include <functional>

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

    // Runs when the surface must be drawn from scratch (first show, restore from minimised).
    std::function<void()> onExposed;
    // Runs when the window system gives the surface a new size (the user resized the window).
    std::function<void(int w, int h)> onResized;
    // Mouse over the client area, in client pixels; buttons as Qt reports them.
    std::function<void(QPoint pos, Qt::MouseButtons buttons)> onMouseMove;
    std::function<void(QPoint pos, Qt::MouseButton button)> onMousePress;
    std::function<void(QPoint pos, Qt::MouseButton button)> onMouseRelease;
    // Whole wheel notches, positive away from the user.
    std::function<void(QPoint pos, int notches)> onWheel;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage image_;
    Canvas canvas_;
    int wheelRemainder_ = 0; // eighths of a degree not yet a whole notch
};

} // namespace platform
