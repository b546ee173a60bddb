#include "mapview/CellInfo.h"
#include "mapfile/MapFile.h"
#include "mapview/ColorMaps.h"
#include "mapview/MapArea.h"
#include "mapview/Readout.h"

#include <algorithm>
#include <cstdio>

namespace mapview {

std::optional<std::int64_t> CellOffsetAt(const DrawnView& view, int x, int y) {
    const std::optional<GridCell> cell =
        ViewCellAt(view.zoom, view.visibleCols, view.visibleRows, x, y);
    if (!cell) return std::nullopt;
    // The same reckoning as the redraw: a view row is one run of bytes from its first column.
    const GridCell first =
        FirstVisibleCell(view.centreCol, view.centreRow, view.visibleCols, view.visibleRows);
    const std::int64_t offset = mapfile::CellOffset(first.row + cell->row, first.col) + cell->col;
    if (offset < mapfile::kGridOffset) return std::nullopt;
    return offset;
}

std::optional<std::string> DescribeCell(const TViewState& state, const DrawnView& view,
                                        std::int64_t offset, std::uint8_t byte) {
    if (!CellColor(state.ClimbPalette, view.options, byte)) return std::nullopt;
    const mapfile::GridByte cell{byte};
    // The class as drawn: the offset applied and held within the classes, before the
    // three-colour map merges them.
    const int cls = std::clamp(cell.climbClass() - view.options.offset, 0, 15);
    const double low = (cls - 7) * 0.5;
    const std::int64_t index = offset - mapfile::kGridOffset;
    const auto row = static_cast<std::int32_t>(index / mapfile::kGridSize);
    const auto col = static_cast<std::int32_t>(index % mapfile::kGridSize);
    const CentreReadout geo = ComputeCentreReadout(state.Header, row, col);
    char text[256];
    std::snprintf(text, sizeof text,
                  "Climb %.1f to %.1f m/s\nTime information %d of 15\nColumn %d, row %d\n%s\n%s",
                  low + 0.0, low + 0.5, cell.timeWeight(), col, row,
                  FormatLatitude(geo).c_str(), FormatLongitude(geo).c_str());
    return std::string(text);
}

std::optional<std::uint8_t> ReadCell(const std::string& path, std::int64_t offset) {
    std::string error;
    const mapfile::MapFile file = mapfile::MapFile::Open(path, error);
    std::uint8_t byte = 0;
    if (!file.isOpen() || file.readAt(offset, &byte, 1) != 1) return std::nullopt;
    return byte;
}

} // namespace mapview
