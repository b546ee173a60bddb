#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace platform {

Canvas::Canvas(QImage* image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed)) {}

void Canvas::setFont(const QFont& f) {
    font_ = f;
    // Crisp glyphs in exactly the font colour, as the classic desktop draws them.
    font_.setStyleStrategy(QFont::NoAntialias);
}

void Canvas::plot(int x, int y, QRgb c) {
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = c;
}

void Canvas::fillRect(int l, int t, int r, int b) {
    if (brushStyle_ == BrushStyle::Clear) return;
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, image_->width());
    b = std::min(b, image_->height());
    for (int y = t; y < b; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
        std::fill(line + l, line + std::max(l, r), brushColor_);
    }
    touched();
}

void Canvas::frameRect(int l, int t, int r, int b) {
    if (r <= l || b <= t) return;
    for (int x = l; x < r; ++x) {
        plot(x, t, brushColor_);
        plot(x, b - 1, brushColor_);
    }
    for (int y = t; y < b; ++y) {
        plot(l, y, brushColor_);
        plot(r - 1, y, brushColor_);
    }
    touched();
}

void Canvas::setPixel(int x, int y, QRgb c) {
    plot(x, y, c | 0xFF000000u);
    touched();
}

QRgb Canvas::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0;
    return reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x];
}

void Canvas::moveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
}

void Canvas::lineTo(int x, int y) {
    // Bresenham from the pen position; the end point itself is not drawn.
    int x0 = penX_, y0 = penY_;
    const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
    const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    while (x0 != x || y0 != y) {
        plot(x0, y0, penColor_);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    penX_ = x;
    penY_ = y;
    touched();
}

int Canvas::textWidth(const QString& text) const {
    return QFontMetrics(font_).horizontalAdvance(text);
}

int Canvas::textHeight() const { return QFontMetrics(font_).height(); }

void Canvas::textOut(int x, int y, const QString& text) {
    const QFontMetrics fm(font_);
    if (brushStyle_ == BrushStyle::Solid) {
        const BrushStyle keep = brushStyle_;
        fillRect(x, y, x + fm.horizontalAdvance(text), y + fm.height());
        brushStyle_ = keep;
    }
    QPainter p(image_);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font_);
    p.setPen(QColor::fromRgb(fontColor_));
    p.drawText(x, y + fm.ascent(), text);
    p.end();
    touched();
}

void Canvas::ellipse(int l, int t, int r, int b) {
    if (r <= l || b <= t) return;
    // A pixel belongs to the ellipse when its centre lies inside the ellipse inscribed in the
    // rectangle; its outline is the set of those pixels with a 4-neighbour outside.
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double ax = (r - l) / 2.0, ay = (b - t) / 2.0;
    const int w = r - l, h = b - t;
    std::vector<char> in(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    auto inside = [&](int x, int y) {
        if (x < l || x >= r || y < t || y >= b) return false;
        return in[static_cast<std::size_t>(y - t) * static_cast<std::size_t>(w) +
                  static_cast<std::size_t>(x - l)] != 0;
    };
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
            const double u = (x + 0.5 - cx) / ax, v = (y + 0.5 - cy) / ay;
            in[static_cast<std::size_t>(y - t) * static_cast<std::size_t>(w) +
               static_cast<std::size_t>(x - l)] = u * u + v * v <= 1.0;
        }
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
            if (!inside(x, y)) continue;
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge)
                plot(x, y, penColor_);
            else if (brushStyle_ == BrushStyle::Solid)
                plot(x, y, brushColor_);
        }
    touched();
}

} // namespace platform
