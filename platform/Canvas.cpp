#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

// The pixels of a scanline-addressed 32-bit image; one detach per drawing call instead of one
// per pixel.
class Pixels {
public:
    explicit Pixels(QImage& image)
        : bits_(image.bits()), stride_(image.bytesPerLine()), w_(image.width()),
          h_(image.height()) {}
    int width() const { return w_; }
    int height() const { return h_; }
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits_ + y * stride_); }
    void plot(int x, int y, QRgb c) const {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
        row(y)[x] = c;
    }
    // x in [from, to) of row y, clipped to the image.
    void span(std::int64_t from, std::int64_t to, std::int64_t y, QRgb c) const {
        if (y < 0 || y >= h_) return;
        from = std::max<std::int64_t>(from, 0);
        to = std::min<std::int64_t>(to, w_);
        if (from < to) std::fill(row(int(y)) + from, row(int(y)) + to, c);
    }
    // y in [from, to) of column x, clipped to the image.
    void column(std::int64_t x, std::int64_t from, std::int64_t to, QRgb c) const {
        if (x < 0 || x >= w_) return;
        from = std::max<std::int64_t>(from, 0);
        to = std::min<std::int64_t>(to, h_);
        for (std::int64_t y = from; y < to; ++y)
            row(int(y))[x] = c;
    }

private:
    uchar* bits_;
    qsizetype stride_;
    int w_;
    int h_;
};

void PaintText(QImage& image, const QFont& font, QRgb colour, int x, int y, const QString& text) {
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setFont(font);
    p.setPen(QColor::fromRgb(colour));
    p.drawText(x, y, text);
    p.end();
}

// Glyph coverage c (0 to 255) mixes the font colour s into the pixel d channel by channel,
// each product divided by 255 with this rounding: that is how the raster engine lays text on
// an opaque image. MakePicture checks it for every new text before the picture is used.
constexpr unsigned MulDiv255(unsigned t) {
    return (t + (t >> 8) + 0x80u) >> 8;
}

// MulDiv255(channel * a) for the four channels of x at once, each in 16 bits of its own.
constexpr QRgb Scale(QRgb x, unsigned a) {
    constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
    std::uint64_t t = ((std::uint64_t{x} | std::uint64_t{x} << 24) & kLanes) * a;
    t = ((t + ((t >> 8) & kLanes) + 0x0080008000800080ull) >> 8) & kLanes;
    return static_cast<QRgb>(t | t >> 24);
}

// Channel sums stay within a byte: the two parts of each add up to at most 255.
constexpr QRgb Blend(QRgb d, QRgb s, unsigned c) {
    return Scale(s, c) + Scale(d, 255u - c);
}

static_assert(Blend(0xFF102030u, 0xFFFFFFFFu, 255) == 0xFFFFFFFFu);
static_assert(Blend(0xFF102030u, 0xFFFFFFFFu, 0) == 0xFF102030u);
static_assert(Scale(0xFF9B84E1u, 84) == (MulDiv255(0xFFu * 84) << 24 | MulDiv255(0x9Bu * 84) << 16 |
                                         MulDiv255(0x84u * 84) << 8 | MulDiv255(0xE1u * 84)));

// A text as it comes out in one font: the box textOut fills under it and, when the raster
// engine's result could be reproduced, the coverage of its glyphs over the rectangle
// (left, top, width, rows) relative to the text's top-left corner.
struct TextPicture {
    int advance = 0;
    int height = 0;
    bool reproducible = false;
    int left = 0;
    int top = 0;
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> coverage;
};

// Backgrounds and font colours the blend is checked against: every channel takes many values.
constexpr QRgb kCheckPens[] = {0xFF000000u, 0xFF3C9BE1u};
QRgb CheckPattern(int x, int y) {
    return 0xFF000000u | std::uint32_t((x * 37 + y * 11) & 0xFF) << 16 |
           std::uint32_t((x * 5 + y * 71 + 100) & 0xFF) << 8 |
           std::uint32_t((x * 113 + y * 29 + 7) & 0xFF);
}

TextPicture MakePicture(const QFont& font, const QImage& target, const QString& text) {
    const QFontMetrics fm(font);
    TextPicture pic;
    pic.advance = fm.horizontalAdvance(text);
    pic.height = fm.height();
    if (target.format() != QImage::Format_RGB32) return pic;

    // White on black gives the coverage of every pixel; then the blend must reproduce the
    // engine's own result on other backgrounds and in other colours, pixel for pixel. Glyphs
    // that reach the border might have been cut off, so those are not taken either.
    const int pad = 2 * std::max(pic.height, 8);
    const int w = std::max(pic.advance, 0) + 2 * pad, h = pic.height + 2 * pad;
    auto scratch = [&] {
        QImage im(w, h, QImage::Format_RGB32);
        im.setDotsPerMeterX(target.dotsPerMeterX());
        im.setDotsPerMeterY(target.dotsPerMeterY());
        return im;
    };
    QImage cover = scratch();
    cover.fill(0xFF000000u);
    PaintText(cover, font, 0xFFFFFFFFu, pad, pad + fm.ascent(), text);
    std::vector<std::uint8_t> c(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(cover.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb p = row[x];
            const unsigned v = p & 0xFFu;
            if (p != (0xFF000000u | v << 16 | v << 8 | v)) return pic; // not grey
            c[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
              static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(v);
            if (v == 0) continue;
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return pic;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x + 1);
            y1 = std::max(y1, y + 1);
        }
    }
    for (const QRgb pen : kCheckPens) {
        QImage check = scratch();
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(check.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] = CheckPattern(x, y);
        }
        PaintText(check, font, pen, pad, pad + fm.ascent(), text);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(check.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (row[x] != Blend(CheckPattern(x, y), pen,
                                    c[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(x)]))
                    return pic;
        }
    }
    if (x0 < x1) {
        pic.left = x0 - pad;
        pic.top = y0 - pad;
        pic.width = x1 - x0;
        pic.rows = y1 - y0;
        pic.coverage.reserve(static_cast<std::size_t>(pic.width) *
                             static_cast<std::size_t>(pic.rows));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                pic.coverage.push_back(c[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                         static_cast<std::size_t>(x)]);
    }
    pic.reproducible = true;
    return pic;
}

// Texts drawn before, for the font and resolution they were drawn in. The overlays write the
// same few labels on every redraw, and painting each through QPainter costs more than the
// whole map and allocates every time. Canvases are drawn on from the GUI thread only.
struct TextCache {
    QFont font;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    QHash<QString, TextPicture> pictures;
};

constexpr qsizetype kMaxPictures = 1024;

const TextPicture& Picture(const QFont& font, const QImage& target, const QString& text) {
    // Never destroyed: the fonts it holds must not be released after the application has
    // taken down its font engines at exit.
    static TextCache* const cache = new TextCache;
    if (cache->font != font || cache->dotsPerMeterX != target.dotsPerMeterX() ||
        cache->dotsPerMeterY != target.dotsPerMeterY() || cache->pictures.size() >= kMaxPictures) {
        cache->pictures.clear();
        cache->font = font;
        cache->dotsPerMeterX = target.dotsPerMeterX();
        cache->dotsPerMeterY = target.dotsPerMeterY();
    }
    const auto found = cache->pictures.constFind(text);
    if (found != cache->pictures.constEnd()) return *found;
    // A deep copy: the caller's text may lie in memory it reuses.
    return *cache->pictures.insert(QString(text.constData(), text.size()),
                                   MakePicture(font, target, text));
}

} // namespace

Canvas::Canvas(QImage* image, std::function<void()> changed)
    : image_(image), changed_(std::move(changed)) {
    setFont(QFont()); // the application's font, drawn crisp like every later font
}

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
    if (l < r && t < b) {
        const Pixels px(*image_);
        for (int y = t; y < b; ++y)
            std::fill(px.row(y) + l, px.row(y) + r, brushColor_);
    }
    touched();
}

void Canvas::frameRect(int l, int t, int r, int b) {
    if (r <= l || b <= t) return;
    const Pixels px(*image_);
    px.span(l, r, t, brushColor_);
    px.span(l, r, b - 1, brushColor_);
    px.column(l, t, b, brushColor_);
    px.column(r - 1, t, b, brushColor_);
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
    const Pixels px(*image_);
    int x0 = penX_, y0 = penY_;
    if (y0 == y) {
        // Level and upright lines are the overlays' own: the same pixels as below, at once.
        if (x0 < x)
            px.span(x0, x, y, penColor_);
        else
            px.span(std::int64_t{x} + 1, std::int64_t{x0} + 1, y, penColor_);
    } else if (x0 == x) {
        if (y0 < y)
            px.column(x, y0, y, penColor_);
        else
            px.column(x, std::int64_t{y} + 1, std::int64_t{y0} + 1, penColor_);
    } else {
        // Bresenham from the pen position; the end point itself is not drawn.
        const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        while (x0 != x || y0 != y) {
            px.plot(x0, y0, penColor_);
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
    }
    penX_ = x;
    penY_ = y;
    touched();
}

int Canvas::textWidth(const QString& text) const {
    return QFontMetrics(font_).horizontalAdvance(text);
}

int Canvas::textHeight() const {
    return QFontMetrics(font_).height();
}

void Canvas::textOut(int x, int y, const QString& text) {
    const TextPicture& pic = Picture(font_, *image_, text);
    if (brushStyle_ == BrushStyle::Solid) fillRect(x, y, x + pic.advance, y + pic.height);
    if (pic.reproducible) {
        const Pixels px(*image_);
        // Only the part of the glyphs' rectangle that lies on the image.
        const std::int64_t left = std::int64_t{x} + pic.left, top = std::int64_t{y} + pic.top;
        const int fromX = int(std::clamp<std::int64_t>(-left, 0, pic.width));
        const int toX = int(std::clamp<std::int64_t>(px.width() - left, 0, pic.width));
        const int fromY = int(std::clamp<std::int64_t>(-top, 0, pic.rows));
        const int toY = int(std::clamp<std::int64_t>(px.height() - top, 0, pic.rows));
        for (int gy = fromY; gy < toY; ++gy) {
            const std::uint8_t* c = pic.coverage.data() + static_cast<std::size_t>(gy) *
                                                              static_cast<std::size_t>(pic.width);
            QRgb* row = px.row(int(top + gy));
            for (int gx = fromX; gx < toX; ++gx) {
                if (!c[gx]) continue;
                QRgb& p = row[left + gx];
                p = Blend(p, fontColor_, c[gx]);
            }
        }
    } else {
        PaintText(*image_, font_, fontColor_, x, y + QFontMetrics(font_).ascent(), text);
    }
    touched();
}

void Canvas::ellipse(int l, int t, int r, int b) {
    if (r <= l || b <= t) return;
    // A pixel belongs to the ellipse when its centre lies inside the ellipse inscribed in the
    // rectangle; its outline is the set of those pixels with a 4-neighbour outside.
    const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    const double ax = (r - l) / 2.0, ay = (b - t) / 2.0;
    const int w = r - l, h = b - t;
    const std::size_t cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // Markers are small: their inside fits on the stack, so drawing one allocates nothing.
    std::array<char, 4096> small;
    std::vector<char> large;
    char* in = small.data();
    if (cells > small.size()) {
        large.resize(cells);
        in = large.data();
    }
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
    const Pixels px(*image_);
    for (int y = t; y < b; ++y)
        for (int x = l; x < r; ++x) {
            if (!inside(x, y)) continue;
            const bool edge =
                !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            if (edge)
                px.plot(x, y, penColor_);
            else if (brushStyle_ == BrushStyle::Solid)
                px.plot(x, y, brushColor_);
        }
    touched();
}

} // namespace platform
