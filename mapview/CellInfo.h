#pragma once
// What a pilot reads off one cell under the mouse: its climb band, its time information, its
// place in the grid and on the ground.

#include "mapview/DisplayOptions.h"
#include "mapview/ViewState.h"

#include <cstdint>
#include <optional>
#include <string>

namespace mapview {

// The view a picture was drawn with; the mouse is read against it, not against controls that
// may have changed since (Auto Redraw off).
struct DrawnView {
    std::int32_t centreCol = 0;
    std::int32_t centreRow = 0;
    std::int32_t zoom = 0;
    std::int32_t visibleCols = 0;
    std::int32_t visibleRows = 0;
    DisplayOptions options;
};

// The file offset of the cell drawn at client pixel (x, y), or nothing outside the cells.
std::optional<std::int64_t> CellOffsetAt(const DrawnView& view, int x, int y);

// The tooltip text for a cell byte read at offset: its climb band as drawn (and whether the
// colour map leaves it out), its time information in a pilot's words, or "No data"; then its
// column, row, latitude and longitude.
std::string DescribeCell(const TViewState& state, const DrawnView& view, std::int64_t offset,
                         std::uint8_t byte);

// Reads the one byte at offset of the map file, 0 (no data) past its end; nothing when the
// file cannot be opened.
std::optional<std::uint8_t> ReadCell(const std::string& path, std::int64_t offset);

} // namespace mapview
