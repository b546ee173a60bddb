// Opening a map and drawing it, with the file and the view both taken from the input: the
// first bytes choose the window size, zoom, centre, offset, colour map, background, axis,
// airports, the file's length and a change of the file between two redraws; the rest are the
// file's bytes. Drawing must stay inside the image and off the control panel, and must never
// fail on a file that can be opened.
#include "fuzz/MemFile.h"
#include "mapfile/MapFile.h"
#include "mapview/CellInfo.h"
#include "mapview/ColorMaps.h"
#include "mapview/GridRenderer.h"
#include "mapview/MapArea.h"
#include "mapview/Readout.h"
#include "platform/Canvas.h"
#include "platform/WindowFont.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kParamBytes = 24;
constexpr QRgb kUntouched = 0xFF123456u;

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "draw: %s\n", what);
    std::abort();
}

// Reads the parameter bytes; an input shorter than them reads zeros.
class Params {
public:
    Params(const std::uint8_t* data, std::size_t size) {
        std::memcpy(bytes_, data, std::min(size, kParamBytes));
    }
    unsigned u8(std::size_t at) const { return bytes_[at]; }
    unsigned u16(std::size_t at) const { return bytes_[at] | unsigned{bytes_[at + 1]} << 8; }
    std::uint32_t u32(std::size_t at) const { return u16(at) | std::uint32_t{u16(at + 2)} << 16; }

private:
    std::uint8_t bytes_[kParamBytes] = {};
};

// File lengths worth reaching: the region boundaries, the middle of the grid, a complete map
// and one far longer than a map.
std::int64_t LengthFor(unsigned mode, std::int64_t given) {
    switch (mode % 9) {
    case 0:
        return given;
    case 1:
        return mapfile::kCompleteFileSize;
    case 2:
        return mapfile::CellOffset(600, 600);
    case 3:
        return 4 * mapfile::kCompleteFileSize;
    case 4:
        return 0;
    case 5:
        return 1;
    case 6:
        return mapfile::kAirportListOffset;
    case 7:
        return mapfile::kGridOffset - 1;
    default:
        return mapfile::kGridOffset;
    }
}

// A centre the scroll bars allow for this view, or (on request) any 32-bit value.
std::int32_t Centre(std::uint32_t raw, bool anywhere, std::int32_t visible) {
    if (anywhere) return static_cast<std::int32_t>(raw);
    const std::int32_t low = visible / 2, high = mapfile::kGridSize - visible / 2;
    return low + static_cast<std::int32_t>(raw % static_cast<std::uint32_t>(high - low + 1));
}

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "vyl-fuzz-draw";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

void CheckPanelUntouched(const QImage& image) {
    // The controls to the right and the scroll bar below: no label or marker reaches them.
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const int from = y >= h - 30 ? 0 : w - 170;
        for (int x = from; x < w; ++x)
            if (line[x] != kUntouched) {
                std::fprintf(stderr, "draw: pixel (%d, %d) of %d x %d changed\n", x, y, w, h);
                std::abort();
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    App();
    const Params p(data, size);
    const std::uint8_t* fileBytes = data + std::min(size, kParamBytes);
    const std::size_t fileSize = size - std::min(size, kParamBytes);

    const int width = 400 + static_cast<int>(p.u16(0) % 901);
    const int height = 450 + static_cast<int>(p.u16(2) % 651);
    const unsigned flags = p.u8(4);
    mapview::TViewState state;
    state.ClimbPalette = mapview::kDefaultClimbPalette;
    state.Zoom = 1 + static_cast<std::int32_t>(flags & 3);
    const bool anywhere = (flags & 4) != 0;
    const bool tile = (flags & 8) != 0;
    mapview::DisplayOptions options;
    options.useTimeInfo = (flags & 16) != 0;
    options.markAirports = (flags & 32) != 0;
    options.background = (flags >> 6) & 1;
    options.colorMap = static_cast<int>(p.u8(5) % mapview::ColorMaps().size());
    options.axis = static_cast<int>(p.u8(6) % 3);
    options.offset = static_cast<int>(p.u8(7) % 11) - 5;
    state.CentreCol = Centre(p.u32(8), anywhere, mapview::VisibleColsFor(width, state.Zoom));
    state.CentreRow = Centre(p.u32(12), anywhere, mapview::VisibleRowsFor(height, state.Zoom));
    const std::int64_t length = LengthFor(p.u8(16), static_cast<std::int64_t>(fileSize));
    const unsigned change = p.u8(17);
    const int mouseX = static_cast<int>(p.u16(18) % 1300);
    const int mouseY = static_cast<int>(p.u16(20) % 1100);

    static fuzz::MemFile file;
    file.assign(fileBytes, fileSize, length);
    // Tiling repeats the grid bytes given over the whole grid, so that short inputs still
    // draw full maps.
    const auto gridGiven = static_cast<std::int64_t>(fileSize) - mapfile::kGridOffset;
    if (tile && gridGiven > 0 && length > mapfile::kGridOffset) {
        const std::int64_t end = std::min(length, mapfile::kCompleteFileSize);
        // Kept between runs: fresh megabytes every run cost more than the drawing.
        static std::vector<std::uint8_t> grid;
        grid.resize(static_cast<std::size_t>(end - mapfile::kGridOffset));
        const auto given = static_cast<std::size_t>(gridGiven);
        for (std::size_t at = 0; at < grid.size(); at += given)
            std::memcpy(grid.data() + at, fileBytes + mapfile::kGridOffset,
                        std::min(given, grid.size() - at));
        file.write(mapfile::kGridOffset, grid.data(), grid.size());
    }

    std::string error;
    const auto text = mapfile::LoadMapText(file.path(), state.Header, error);
    Check(text.has_value(), "LoadMapText refused a regular file");
    state.MapFileName = file.path();
    state.Header = text->header;
    state.InfoText = text->infoText;
    const mapview::CentreReadout readout =
        mapview::ComputeCentreReadout(state.Header, state.CentreRow, state.CentreCol);
    Check(!mapview::FormatLatitude(readout).empty() && !mapview::FormatLongitude(readout).empty(),
          "empty readout");

    // Over one buffer of the largest size, for the same reason.
    static std::vector<QRgb> pixels(std::size_t{1300} * 1100);
    QImage image(reinterpret_cast<uchar*>(pixels.data()), width, height,
                 width * static_cast<int>(sizeof(QRgb)), QImage::Format_RGB32);
    image.fill(kUntouched);
    platform::Canvas canvas(&image);
    canvas.setFont(platform::WindowFont());
    static mapview::GridRenderer renderer;
    Check(renderer.DrawMap(canvas, state, options, error), "DrawMap failed on an open file");
    Check(state.VisibleCols == mapview::VisibleColsFor(width, state.Zoom) &&
              state.VisibleRows == mapview::VisibleRowsFor(height, state.Zoom),
          "visible cells do not follow the canvas");
    CheckPanelUntouched(image);

    const mapview::DrawnView view{state.CentreCol,   state.CentreRow,   state.Zoom,
                                  state.VisibleCols, state.VisibleRows, options};
    if (const auto offset = mapview::CellOffsetAt(view, mouseX, mouseY)) {
        if (const auto byte = mapview::ReadCell(state.MapFileName, *offset))
            (void)mapview::DescribeCell(state, view, *offset, *byte);
    }

    // The file changes under the window (cut short or grown) and the view is drawn again.
    if (change % 10 != 9) {
        file.truncate(LengthFor(change, static_cast<std::int64_t>(fileSize) / 2));
        image.fill(kUntouched);
        Check(renderer.DrawMap(canvas, state, options, error), "redraw after a change failed");
        CheckPanelUntouched(image);
    }
    return 0;
}
