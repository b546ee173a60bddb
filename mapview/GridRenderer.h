#pragma once
// Redrawing the map: the map area framed and cleared, the visible cells read from the file and
// drawn in the colours of their climb classes, then the overlays. Nothing of the grid is kept
// between redraws; only the read and row buffers are reused.

#include "mapview/DisplayOptions.h"
#include "mapview/PixelKernels.h"
#include "mapview/ViewState.h"
#include "platform/Canvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapfile {
class MapFile;
}

namespace mapview {

class GridRenderer {
public:
    // A path the processor cannot run falls back to the portable one.
    explicit GridRenderer(PixelPath path = PixelPath::Best);

    // Draws the whole map on a canvas of the client size. When the map file cannot be opened
    // the map area is only cleared, error names the file and the reason, and false returns.
    bool DrawMap(platform::Canvas& canvas, TViewState& state, const DisplayOptions& options,
                 std::string& error);

private:
    // Writes every pixel of the map area once: the visible cells the file holds, the
    // background elsewhere. Stores VisibleCols and VisibleRows for the canvas size and zoom.
    void drawCells(platform::Canvas& canvas, TViewState& state, const DisplayOptions& options,
                   const mapfile::MapFile& file);

    PixelPath path_;
    // Both only grow, so that redraws after the first allocate nothing.
    std::vector<std::uint8_t> span_;
    std::vector<QRgb> rowPixels_;
};

} // namespace mapview
