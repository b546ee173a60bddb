// The redraw: the drawing order, one read of the visible span of the file, and the row loop
// that hands each row to the pixel kernels.
#include "mapview/GridRenderer.h"
#include "mapfile/MapFile.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"

#include <algorithm>
#include <cstdint>

namespace mapview {

namespace {

// Writes every pixel of the map area once: the cells where there are any, the background
// elsewhere. span holds the bytes from the first visible cell on, valid from validFrom to
// validTo.
void DrawMapArea(platform::Canvas& canvas, const TViewState& state, const CellPixels& t,
                 PixelPath path, bool grid, const std::uint8_t* span, std::size_t validFrom,
                 std::size_t validTo, std::vector<QRgb>& rowPixels) {
    QImage& image = canvas.image();
    const AreaRect area = MapArea(image.width(), image.height());
    if (area.width() <= 0 || area.height() <= 0) {
        canvas.touched();
        return;
    }
    const Kernels& k = KernelsFor(t.byNibble ? path : PixelPath::Portable);

    const int zoom = grid ? state.Zoom : 1;
    const std::size_t cols = grid ? static_cast<std::size_t>(state.VisibleCols) : 0;
    const int gridBottom = grid ? area.top + state.VisibleRows * zoom : area.top;
    if (zoom > 1 && rowPixels.size() < cols) rowPixels.resize(cols);
    const auto width = static_cast<std::size_t>(area.width());
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto line = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride) + area.left; };

    for (int y = area.top; y < area.bottom;) {
        if (y >= gridBottom) {
            k.fill(line(y), width, t.background);
            ++y;
            continue;
        }
        // Cell row i covers the pixel rows y to y + zoom - 1, all inside the map area.
        const std::size_t rowStart =
            static_cast<std::size_t>((y - area.top) / zoom) * mapfile::kGridSize;
        std::size_t from = 0, to = 0;
        if (rowStart < validTo) {
            to = std::min(cols, validTo - rowStart);
            from = std::min(to, validFrom > rowStart ? validFrom - rowStart : 0);
        }
        const std::size_t n = to - from, x0 = from * zoom, x1 = to * zoom;
        const std::uint8_t* src = span + rowStart + from;
        if (zoom == 1) {
            QRgb* out = line(y);
            k.fill(out, x0, t.background);
            k.cellRow(src, n, t, out + x0);
            k.fill(out + x1, width - x1, t.background);
        } else {
            k.cellRow(src, n, t, rowPixels.data());
            for (int dy = 0; dy < zoom; ++dy) {
                QRgb* out = line(y + dy);
                k.fill(out, x0, t.background);
                k.expandRow(src, rowPixels.data(), n, zoom, dy, t, out + x0);
                k.fill(out + x1, width - x1, t.background);
            }
        }
        y += zoom;
    }
    canvas.touched();
}

} // namespace

GridRenderer::GridRenderer(PixelPath path) : path_(PixelPathHere(path)) {}

bool GridRenderer::DrawMap(platform::Canvas& canvas, TViewState& state,
                           const DisplayOptions& options, std::string& error) {
    {
        const mapfile::MapFile file = mapfile::MapFile::Open(state.MapFileName, error);
        if (!file.isOpen()) {
            ClearMapArea(canvas, options.background);
            return false;
        }
        // The drawing order, each layer over the ones before. The cells clear the map area
        // as they go: they write each of its pixels once.
        FrameMapArea(canvas, options.background);
        drawCells(canvas, state, options, file);
    } // the airport markers read the file afresh
    DrawAxes(canvas, state, options);
    if (options.markAirports) DrawAirports(canvas, state, options);
    return true;
}

void GridRenderer::drawCells(platform::Canvas& canvas, TViewState& state,
                             const DisplayOptions& options, const mapfile::MapFile& file) {
    canvas.setPenWidth(1);
    state.VisibleCols = VisibleColsFor(canvas.width(), state.Zoom);
    state.VisibleRows = VisibleRowsFor(canvas.height(), state.Zoom);
    const std::int64_t cols = state.VisibleCols, rows = state.VisibleRows;
    const bool grid = state.Zoom >= 1 && state.Zoom <= 4 && cols > 0 && rows > 0;
    std::size_t validFrom = 0, got = 0;
    if (grid) {
        // The visible rows are one stretch of the file: read it with a single call.
        const GridCell first = FirstVisibleCell(state.CentreCol, state.CentreRow, state.VisibleCols,
                                                state.VisibleRows);
        const std::int64_t start = mapfile::CellOffset(first.row, first.col);
        const std::int64_t length = (rows - 1) * mapfile::kGridSize + cols;
        if (span_.size() < static_cast<std::size_t>(length))
            span_.resize(static_cast<std::size_t>(length));
        const std::int64_t readFrom = std::clamp<std::int64_t>(0, start, start + length);
        validFrom = static_cast<std::size_t>(readFrom - start);
        got = file.readAt(readFrom, span_.data() + validFrom,
                          static_cast<std::size_t>(length) - validFrom);
    }
    const CellPixels pixels(state.ClimbPalette, options);
    DrawMapArea(canvas, state, pixels, path_, grid, span_.data(), validFrom, validFrom + got,
                rowPixels_);
}

} // namespace mapview
