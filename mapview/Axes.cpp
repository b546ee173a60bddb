// The axis overlays: dispatch, their shared colours and geometry, and the kilometre axes.
#include "mapview/LatLonGrid.h"
#include "mapview/MapArea.h"
#include "mapview/NumberLabel.h"
#include "mapview/Overlays.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace mapview {

namespace {

// Every overlay draws in the overlay colour with transparent text.
void PrepareOverlay(platform::Canvas& canvas, int background) {
    const QRgb colour = OverlayColor(background);
    canvas.setPenColor(colour);
    canvas.setFontColor(colour);
    canvas.setBrushStyle(platform::BrushStyle::Clear);
}

void Line(platform::Canvas& canvas, int x0, int y0, int x1, int y1) {
    canvas.moveTo(x0, y0);
    canvas.lineTo(x1, y1);
}

bool IsLong(std::int64_t counter) {
    return counter % 10 == 0;
}

// The kilometre count, written over the tick it belongs to; the centre tick has none.
bool HasLabel(std::int64_t counter) {
    return counter != 0 && IsLong(counter);
}

// Ticks run from their inner end to one pixel past the map area, so the end that lineTo
// leaves out is the only pixel outside it.
void TopTick(platform::Canvas& canvas, int x, std::int64_t counter) {
    if (HasLabel(counter)) canvas.textOut(x - 6, 20, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, x, IsLong(counter) ? 19 : 14, x, 9);
}

void BottomTick(platform::Canvas& canvas, int x, int hh, std::int64_t counter) {
    if (HasLabel(counter))
        canvas.textOut(x - 6, 2 * hh - 13, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, x, IsLong(counter) ? 2 * hh : 2 * hh + 5, x, 2 * hh + 10);
}

void LeftTick(platform::Canvas& canvas, int y, std::int64_t counter) {
    if (HasLabel(counter)) canvas.textOut(20, y - 6, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, IsLong(counter) ? 19 : 14, y, 9, y);
}

void RightTick(platform::Canvas& canvas, int y, int hw, std::int64_t counter) {
    if (HasLabel(counter))
        canvas.textOut(2 * hw - 14, y - 6, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, IsLong(counter) ? 2 * hw : 2 * hw + 5, y, 2 * hw + 10, y);
}

// Whether the tick with this counter still fits on an edge of half-length half: the outermost
// tick stays short of the edge by about a twentieth of the half-length. In 64 bits, since the
// product of counter and zoom can pass the int range on a huge canvas. A zoom below 1 never
// occurs in the viewer; it would put every tick on the centre (zoom 0) or walk them outwards
// in the wrong direction without end (negative), so only the centre tick, which does not
// depend on the zoom, is drawn then.
bool TickFits(std::int64_t counter, std::int64_t zoom, std::int64_t half) {
    if (zoom < 1 && counter > 0) return false;
    return 21 * counter * zoom < 5 * half;
}

void DrawKmAxes(platform::Canvas& canvas, std::int32_t zoom, int hw, int hh) {
    const int cx = hw + 10, cy = hh + 10;
    Line(canvas, 10, cy, 2 * hw + 10, cy);
    Line(canvas, cx, 10, cx, 2 * hh + 10);

    // A tick that fits lies within the half-length of the centre, so its position fits an int.
    for (std::int64_t j = 0; TickFits(j, zoom, hw); ++j) {
        const int step = static_cast<int>(4 * zoom * j);
        TopTick(canvas, cx + step, j);
        TopTick(canvas, cx - step, j);
        BottomTick(canvas, cx + step, hh, j);
        BottomTick(canvas, cx - step, hh, j);
    }
    for (std::int64_t i = 0; TickFits(i, zoom, hh); ++i) {
        const int step = static_cast<int>(4 * zoom * i);
        LeftTick(canvas, cy + step, i);
        LeftTick(canvas, cy - step, i);
        RightTick(canvas, cy + step, hw, i);
        RightTick(canvas, cy - step, hw, i);
    }
}

} // namespace

void DrawAxes(platform::Canvas& canvas, const TViewState& state, const DisplayOptions& options) {
    const int hw = MapAreaHalfWidth(canvas.width());
    const int hh = MapAreaHalfHeight(canvas.height());
    switch (options.axis) {
    case kKmAxes:
        PrepareOverlay(canvas, options.background);
        DrawKmAxes(canvas, state.Zoom, hw, hh);
        break;
    case kLatLonGrid:
        PrepareOverlay(canvas, options.background);
        DrawLatLonGrid(canvas, state, hw, hh);
        break;
    default:
        // No overlay: the canvas is left exactly as it was.
        break;
    }
}

} // namespace mapview
