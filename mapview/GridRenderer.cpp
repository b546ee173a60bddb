#include "mapview/GridRenderer.h"
#include "mapfile/MapFile.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"

#include <algorithm>

namespace mapview {

namespace {

// For every pixel of a block, the least weight that paints it.
constexpr int kLeast2[2][2] = {{1, 3}, {5, 7}};
constexpr int kLeast3[3][3] = {{6, 2, 4}, {5, 1, 3}, {15, 7, 8}};
constexpr int kLeast4[4][4] = {{15, 4, 5, 8}, {12, 1, 1, 6}, {13, 2, 3, 7}, {14, 10, 9, 11}};

constexpr int LeastWeight(int zoom, int x, int y) {
    switch (zoom) {
    case 2: return kLeast2[y][x];
    case 3: return kLeast3[y][x];
    case 4: return kLeast4[y][x];
    default: return 1;
    }
}

struct PatternTable {
    std::uint8_t rows[5][16][4] = {};
    constexpr PatternTable() {
        for (int z = 1; z <= 4; ++z)
            for (int w = 1; w <= 15; ++w)
                for (int y = 0; y < z; ++y) {
                    std::uint8_t m = 0;
                    for (int x = 0; x < z; ++x)
                        if (w >= (z == 1 ? 1 : LeastWeight(z, x, y))) m |= std::uint8_t(1u << x);
                    rows[z][w][y] = m;
                }
    }
};
constexpr PatternTable kPatterns;

} // namespace

std::uint8_t PatternRowMask(int zoom, int weight, int y) {
    if (zoom < 1 || zoom > 4 || y < 0 || y >= zoom || weight < 1) return 0;
    return kPatterns.rows[zoom][std::min(weight, 15)][y];
}

QRgb CellColor(const std::array<QRgb, 10>& palette, const DisplayOptions& options,
               std::uint8_t byte, int* effectiveWeight) {
    const mapfile::GridByte cell{byte};
    int weight = cell.timeWeight();
    int cls = std::clamp(cell.climbClass() - options.offset, 0, 15);
    if (effectiveWeight) *effectiveWeight = 0;
    if (weight == 0) return 0;
    if (options.colorMap == kThreeColors) cls = cls >= 11 ? 11 : cls >= 7 ? 7 : 1;
    if (!options.useTimeInfo) weight = 15;
    if (options.colorMap == kOnlyThermals && cls < 9) return 0;
    if (effectiveWeight) *effectiveWeight = weight;
    return palette[static_cast<std::size_t>(std::clamp(cls - 3, 0, 9))] | 0xFF000000u;
}

bool GridRenderer::DrawMap(platform::Canvas& canvas, TViewState& state,
                           const DisplayOptions& options, std::string& error) {
    {
        const mapfile::MapFile file = mapfile::MapFile::Open(state.MapFileName, error);
        ClearMapArea(canvas, options.background);
        if (!file.isOpen()) return false;
        canvas.setPenWidth(1);
        state.VisibleCols = VisibleColsFor(canvas.width(), state.Zoom);
        state.VisibleRows = VisibleRowsFor(canvas.height(), state.Zoom);
        const std::int64_t cols = state.VisibleCols, rows = state.VisibleRows;
        if (state.Zoom >= 1 && state.Zoom <= 4 && cols > 0 && rows > 0) {
            // The visible rows are one stretch of the file: read it with a single call.
            const std::int64_t start = mapfile::CellOffset(
                std::int64_t{state.CentreRow} - rows / 2, std::int64_t{state.CentreCol} - cols / 2);
            const std::int64_t length = (rows - 1) * mapfile::kGridSize + cols;
            span_.resize(static_cast<std::size_t>(length));
            const std::int64_t readFrom = std::clamp<std::int64_t>(0, start, start + length);
            const std::size_t validFrom = static_cast<std::size_t>(readFrom - start);
            const std::size_t got =
                file.readAt(readFrom, span_.data() + validFrom, span_.size() - validFrom);
            drawCells(canvas, state, options, start, validFrom, validFrom + got);
        }
    }
    DrawAxes(canvas, state, options);
    if (options.markAirports) DrawAirports(canvas, state, options);
    return true;
}

void GridRenderer::drawCells(platform::Canvas& canvas, const TViewState& state,
                             const DisplayOptions& options, std::int64_t,
                             std::size_t validFrom, std::size_t validTo) {
    std::array<QRgb, 256> colour;
    std::array<std::uint8_t, 256> weight;
    for (int b = 0; b < 256; ++b) {
        int w = 0;
        colour[static_cast<std::size_t>(b)] =
            CellColor(state.ClimbPalette, options, static_cast<std::uint8_t>(b), &w);
        weight[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(w);
    }
    QImage& image = canvas.image();
    const int zoom = state.Zoom;
    const std::size_t cols = static_cast<std::size_t>(state.VisibleCols);
    for (int i = 0; i < state.VisibleRows; ++i) {
        const std::size_t rowStart = static_cast<std::size_t>(i) * mapfile::kGridSize;
        if (rowStart >= validTo) break;
        const std::size_t jFrom = validFrom > rowStart ? validFrom - rowStart : 0;
        const std::size_t jTo = std::min(cols, validTo - rowStart);
        const std::uint8_t* src = span_.data() + rowStart;
        const int y0 = kMapTop + i * zoom;
        if (zoom == 1) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y0)) + kMapLeft;
            for (std::size_t j = jFrom; j < jTo; ++j)
                if (const QRgb c = colour[src[j]]) line[j] = c;
            continue;
        }
        QRgb* lines[4] = {};
        for (int dy = 0; dy < zoom; ++dy)
            lines[dy] = reinterpret_cast<QRgb*>(image.scanLine(y0 + dy)) + kMapLeft;
        for (std::size_t j = jFrom; j < jTo; ++j) {
            const QRgb c = colour[src[j]];
            if (!c) continue;
            const int w = weight[src[j]];
            const std::size_t x0 = j * static_cast<std::size_t>(zoom);
            for (int dy = 0; dy < zoom; ++dy) {
                const unsigned mask = kPatterns.rows[zoom][w][dy];
                for (int dx = 0; dx < zoom; ++dx)
                    if (mask >> dx & 1u) lines[dy][x0 + static_cast<std::size_t>(dx)] = c;
            }
        }
    }
    canvas.touched();
}

} // namespace mapview
