#include "mapview/CellInfo.h"
#include "mapfile/MapFile.h"
#include "mapview/ColorMaps.h"
#include "mapview/MapArea.h"
#include "mapview/Readout.h"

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

std::string DescribeCell(const TViewState& state, const DrawnView& view, std::int64_t offset,
                         std::uint8_t byte) {
    const std::int64_t index = offset - mapfile::kGridOffset;
    const auto row = static_cast<std::int32_t>(index / mapfile::kGridSize);
    const auto col = static_cast<std::int32_t>(index % mapfile::kGridSize);
    const CentreReadout geo = ComputeCentreReadout(state.Header, row, col);
    char place[160];
    std::snprintf(place, sizeof place, "Column %d, row %d\n%s\n%s", col, row,
                  FormatLatitude(geo).c_str(), FormatLongitude(geo).c_str());
    const mapfile::GridByte cell{byte};
    if (!cell.hasData()) return std::string("No data: no flight was logged in this cell\n") + place;
    // The class as drawn, before the colour map merges classes.
    const int cls = DrawnClass(byte, view.options.offset);
    const double low = mapfile::ClimbBandLow(cls);
    const bool drawn = static_cast<bool>(CellColor(state.ClimbPalette, view.options, byte));
    char text[400];
    std::snprintf(text, sizeof text,
                  "Climb %.1f to %.1f m/s%s\nTime information %d of 15: how much flying time "
                  "stands behind this climb (more is surer)\n%s",
                  low + 0.0, low + mapfile::kClimbBand,
                  drawn ? "" : ", not shown in this colour map", cell.timeInformation(), place);
    return std::string(text);
}

std::optional<std::uint8_t> ReadCell(const std::string& path, std::int64_t offset) {
    std::string error;
    const mapfile::MapFile file = mapfile::MapFile::Open(path, error);
    if (!file.isOpen()) return std::nullopt;
    // Past the end of a file cut short, a cell holds no data, as the redraw shows it.
    std::uint8_t byte = 0;
    file.readAt(offset, &byte, 1);
    return byte;
}

} // namespace mapview
