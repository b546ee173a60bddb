#pragma once
// The drawing surface of the form: a pen, a brush and a font over a backing image, with the
// conventions the drawing code relies on. Rectangles are (left, top, right, bottom) with
// right and bottom exclusive. Everything is clipped to the image.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include <functional>

namespace platform {

enum class BrushStyle { Solid, Clear };

class Canvas {
public:
    // image must outlive the canvas; changed runs after every drawing call (the surface
    // widget uses it to schedule a blit).
    explicit Canvas(QImage* image, std::function<void()> changed = {});

    QImage& image() { return *image_; }
    const QImage& image() const { return *image_; }
    int width() const { return image_->width(); }
    int height() const { return image_->height(); }

    QRgb penColor() const { return penColor_; }
    int penWidth() const { return penWidth_; }
    QRgb brushColor() const { return brushColor_; }
    BrushStyle brushStyle() const { return brushStyle_; }
    QRgb fontColor() const { return fontColor_; }
    const QFont& font() const { return font_; }

    void setPenColor(QRgb c) { penColor_ = c | 0xFF000000u; }
    void setPenWidth(int w) { penWidth_ = w; }
    // Setting the brush colour makes a clear brush solid again.
    void setBrushColor(QRgb c) {
        brushColor_ = c | 0xFF000000u;
        brushStyle_ = BrushStyle::Solid;
    }
    void setBrushStyle(BrushStyle s) { brushStyle_ = s; }
    void setFontColor(QRgb c) { fontColor_ = c | 0xFF000000u; }
    void setFont(const QFont& f);

    // Fills x in [l, r), y in [t, b) with the brush colour; a clear brush fills nothing.
    void fillRect(int l, int t, int r, int b);
    // A one-pixel border in the brush colour just inside the same bounds.
    void frameRect(int l, int t, int r, int b);
    void setPixel(int x, int y, QRgb c);
    QRgb pixel(int x, int y) const;
    void moveTo(int x, int y);
    // Draws from the pen position to (x, y) in the pen colour, leaving out the end point,
    // and moves the pen there.
    void lineTo(int x, int y);
    // Text with its top-left corner at (x, y) in the font colour, on a box of the brush colour
    // unless the brush is clear.
    void textOut(int x, int y, const QString& text);
    int textWidth(const QString& text) const;
    int textHeight() const;
    // Ellipse inscribed in [l, r) x [t, b): outlined in the pen colour, filled with the brush
    // colour (left unfilled with a clear brush).
    void ellipse(int l, int t, int r, int b);

    // For code that writes the image's scanlines directly.
    void touched() {
        if (changed_) changed_();
    }

private:
    void plot(int x, int y, QRgb c);
    QImage* image_;
    std::function<void()> changed_;
    QRgb penColor_ = 0xFF000000u;
    int penWidth_ = 1;
    QRgb brushColor_ = 0xFFFFFFFFu;
    BrushStyle brushStyle_ = BrushStyle::Solid;
    QRgb fontColor_ = 0xFF000000u;
    QFont font_;
    int penX_ = 0;
    int penY_ = 0;
};

} // namespace platform
