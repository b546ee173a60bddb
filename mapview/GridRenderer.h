#pragma once
// Redrawing the map: the map area cleared, the visible cells read from the file and drawn in
// the colours of their climb classes, then the overlays. Nothing of the grid is kept between
// redraws; only the read and row buffers are reused.

#include "mapview/DisplayOptions.h"
#include "mapview/ViewState.h"
#include "platform/Canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mapview {

// Which part of a zoom x zoom block a weight paints: bit x of row y set means pixel (x, y).
// Weight 15 paints the whole block; weights below 1 paint nothing.
std::uint8_t PatternRowMask(int zoom, int weight, int y);

// The colour a grid byte is drawn in under the options, or nothing (0) when it is not drawn;
// effectiveWeight receives the weight that picks its pattern.
QRgb CellColor(const std::array<QRgb, 10>& palette, const DisplayOptions& options,
               std::uint8_t byte, int* effectiveWeight = nullptr);

// How grid bytes become pixels. Every path draws exactly the same pixels: Portable runs
// anywhere, Avx2 and Avx512 on processors with AVX2 or AVX-512, and Best takes the fastest
// this processor runs.
enum class PixelPath { Best, Portable, Avx2, Avx512 };

// Whether this processor (and this build) can run the path.
bool PixelPathRuns(PixelPath path);

class GridRenderer {
public:
    // A path the processor cannot run falls back to the portable one.
    explicit GridRenderer(PixelPath path = PixelPath::Best);

    // Draws the whole map on a canvas of the client size. When the map file cannot be opened
    // the map area is only cleared, error names the file and the reason, and false returns.
    bool DrawMap(platform::Canvas& canvas, TViewState& state, const DisplayOptions& options,
                 std::string& error);

private:
    PixelPath path_;
    // Both only grow, so that redraws after the first allocate nothing.
    std::vector<std::uint8_t> span_;
    std::vector<QRgb> rowPixels_;
};

} // namespace mapview
