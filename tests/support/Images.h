#pragma once
// Comparing pictures in tests. A failure names the first differing pixel, both colours as
// #AARRGGBB and how many pixels differ, so that a broken drawing shows where and how much.

#include "platform/Canvas.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// "#AARRGGBB".
std::string ColourName(QRgb c);

// Same size, same format and the same colour at every pixel.
::testing::AssertionResult SameImage(const QImage& actual, const QImage& expected);

// The canvas's pixel at (x, y) has the colour expected; alpha is not compared (the canvas
// draws opaque pixels on RGB32 images).
::testing::AssertionResult PixelIs(const platform::Canvas& canvas, int x, int y, QRgb expected);

// A picture written out as text, one string per row: `ink` where a character is '#', `paper`
// everywhere else.
QImage Picture(const std::vector<std::string>& rows, QRgb ink, QRgb paper);

} // namespace testsupport
