#pragma once
// Where the map lies in the client: the map area (10, 10, W - 190, H - 40), its frame, which
// cells it shows and which cell lies under a pixel. Everything that places something on the
// map, or reads the mouse over it, asks here.

#include "platform/Canvas.h"

#include <cstdint>
#include <optional>

namespace mapview {

inline constexpr int kMapLeft = 10;
inline constexpr int kMapTop = 10;
// The control panel to the right and the scroll bar below take the rest of the client.
inline constexpr int kMapRightMargin = 190;
inline constexpr int kMapBottomMargin = 40;

// Left and top inclusive, right and bottom exclusive.
struct AreaRect {
    int left;
    int top;
    int right;
    int bottom;

    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr bool contains(int x, int y) const {
        return x >= left && y >= top && x < right && y < bottom;
    }
};

// The map area of a W x H client.
constexpr AreaRect MapArea(int clientWidth, int clientHeight) {
    return {kMapLeft, kMapTop, clientWidth - kMapRightMargin, clientHeight - kMapBottomMargin};
}

// Half the map area across and down, as the axis overlays centre themselves: for odd client
// sizes the halves truncate.
constexpr int MapAreaHalfWidth(int clientWidth) {
    return clientWidth / 2 - (kMapLeft + kMapRightMargin) / 2;
}
constexpr int MapAreaHalfHeight(int clientHeight) {
    return clientHeight / 2 - (kMapTop + kMapBottomMargin) / 2;
}

// Cells that fit across and down the map area of a W x H client at zoom.
constexpr std::int32_t VisibleColsFor(int clientWidth, int zoom) {
    return zoom != 0 ? (clientWidth - kMapRightMargin - kMapLeft) / zoom : 0;
}
constexpr std::int32_t VisibleRowsFor(int clientHeight, int zoom) {
    return zoom != 0 ? (clientHeight - kMapBottomMargin - kMapTop) / zoom : 0;
}

// A cell of the grid; in 64 bits, since a view far off the grid counts past 32.
struct GridCell {
    std::int64_t row;
    std::int64_t col;
};

// The grid cell at the map area's top left corner: the centre cell stands half the visible
// cells in.
constexpr GridCell FirstVisibleCell(std::int32_t centreCol, std::int32_t centreRow,
                                    std::int32_t visibleCols, std::int32_t visibleRows) {
    return {std::int64_t{centreRow} - visibleRows / 2, std::int64_t{centreCol} - visibleCols / 2};
}

// The cell of the view (row and column counted from the first visible cell) drawn at client
// pixel (x, y), or nothing where no cell is drawn.
constexpr std::optional<GridCell> ViewCellAt(std::int32_t zoom, std::int32_t visibleCols,
                                             std::int32_t visibleRows, int x, int y) {
    if (zoom < 1 || zoom > 4) return std::nullopt;
    const std::int64_t dx = std::int64_t{x} - kMapLeft, dy = std::int64_t{y} - kMapTop;
    if (dx < 0 || dy < 0) return std::nullopt;
    const std::int64_t j = dx / zoom, i = dy / zoom;
    if (j >= visibleCols || i >= visibleRows) return std::nullopt;
    return GridCell{i, j};
}

// Frames the map area in the overlay colour, three pixels wide just outside it, and leaves the
// brush solid in the background colour.
void FrameMapArea(platform::Canvas& canvas, int background);

// Frames the map area and fills it with the background colour; the brush is left solid in the
// background colour.
void ClearMapArea(platform::Canvas& canvas, int background);

} // namespace mapview
