/*
 * Compares images and single pixels for the tests and draws small expected pictures from text. The
 * comparisons return assertion results whose failure text gives colours through ColourName.
 */
#include "tests/support/Images.h"

#include <cstdio>

namespace testsupport {

std::string ColourName(QRgb c) {
    // Holds '#', eight hex digits and the closing null.
    char text[10];
    std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(c));
    return text;
}

::testing::AssertionResult SameImage(const QImage& actual, const QImage& expected) {
    // Size is settled first, so the loop below reads no pixel outside either image.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << " x " << actual.height() << ", expected "
               << expected.width() << " x " << expected.height();
    if (actual.format() != expected.format())
        return ::testing::AssertionFailure()
               << "image format " << actual.format() << ", expected " << expected.format();
    long differing = 0;
    int firstX = -1, firstY = -1;
    // Scans row by row, so the pixel reported is the leftmost one in the topmost differing row.
    // The counter rises only where colours differ, and its old value is 0 just once, which fixes
    // firstX and firstY.
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << differing << " of " << static_cast<long>(expected.width()) * expected.height()
           << " pixels differ; the first at (" << firstX << ", " << firstY << ") is "
           << ColourName(actual.pixel(firstX, firstY)) << ", expected "
           << ColourName(expected.pixel(firstX, firstY));
}

::testing::AssertionResult PixelIs(const platform::Canvas& canvas, int x, int y, QRgb expected) {
    // Forcing alpha to FF on both sides makes 00112233 and FF112233 equal.
    const QRgb got = canvas.pixel(x, y) | 0xFF000000u;
    expected |= 0xFF000000u;
    if (got == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is " << ColourName(got) << ", expected "
           << ColourName(expected);
}

QImage Picture(const std::vector<std::string>& rows, QRgb ink, QRgb paper) {
    const int height = static_cast<int>(rows.size());
    // The first row sets the width: later rows are cut to it, and shorter ones are filled out with
    // paper. Rows "##" and "#" give a 2 x 2 picture with paper at (1, 1).
    const int width = rows.empty() ? 0 : static_cast<int>(rows.front().size());
    // SameImage also compares formats, so a picture made here matches only RGB32 images.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(paper);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width && x < static_cast<int>(rows[static_cast<std::size_t>(y)].size());
             ++x)
            if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                image.setPixel(x, y, ink);
    return image;
}

} // namespace testsupport
