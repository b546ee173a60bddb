// Airport markers: the airport list is read afresh on every redraw and each airport inside
// the bounds gets a small filled circle.
#include "mapfile/MapFile.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"

#include <cstdint>

namespace mapview {

void DrawAirports(platform::Canvas& canvas, TViewState& state, const DisplayOptions& options) {
    // Setting the brush colour also undoes the clear brush the axis overlay leaves behind.
    const QRgb colour = OverlayColor(options.background);
    canvas.setBrushColor(colour);
    canvas.setPenColor(colour);

    // An unreadable file draws nothing: the grid was read from it a moment ago, so this is
    // a file that went away in between, and the map itself already shows that.
    mapfile::ReadAirports(state.MapFileName, [&](const mapfile::AirportLine& airport) {
        const AreaRect area = MapArea(canvas.width(), canvas.height());
        state.VisibleCols = VisibleColsFor(canvas.width(), state.Zoom);
        state.VisibleRows = VisibleRowsFor(canvas.height(), state.Zoom);

        // In 64 bits: a list may hold any 32-bit column or row, and a product that wrapped
        // around could land inside the bounds. x and y count from the map area's corner; a
        // marker stays 12 pixels inside its left and top edges and 2 inside the others.
        const std::int64_t zoom = state.Zoom;
        const GridCell first = FirstVisibleCell(state.CentreCol, state.CentreRow, state.VisibleCols,
                                                state.VisibleRows);
        const std::int64_t x = zoom * (airport.col - first.col);
        const std::int64_t y = zoom * (airport.row - first.row);
        if (!(x > 12 && x < area.width() - 2 && y > 12 && y < area.height() - 2)) return;

        // Inside the bounds x and y are small, and so is the zoom: x is a non-zero multiple
        // of it. The rectangle therefore fits an int.
        const auto left = static_cast<int>(x - zoom + 8), top = static_cast<int>(y - zoom + 8);
        const auto right = static_cast<int>(x + zoom + 12);
        const auto bottom = static_cast<int>(y + zoom + 12);
        canvas.ellipse(left, top, right, bottom);
    });
}

} // namespace mapview
