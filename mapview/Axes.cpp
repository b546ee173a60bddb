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

// A long tick runs ten pixels into the map area, a short one five.
int TickLength(std::int64_t counter) {
    return IsLong(counter) ? 10 : 5;
}

// Ticks run from their inner end to one pixel past the map area, so the end that lineTo
// leaves out is the only pixel outside it. Labels stand inside the long ticks. bottom and
// right are the far edges of the axes: the near edge plus twice the half-size.
void TopTick(platform::Canvas& canvas, int x, std::int64_t counter) {
    if (HasLabel(counter))
        canvas.textOut(x - 6, kMapTop + 10, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, x, kMapTop + TickLength(counter) - 1, x, kMapTop - 1);
}

void BottomTick(platform::Canvas& canvas, int x, int bottom, std::int64_t counter) {
    if (HasLabel(counter))
        canvas.textOut(x - 6, bottom - 23, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, x, bottom - TickLength(counter), x, bottom);
}

void LeftTick(platform::Canvas& canvas, int y, std::int64_t counter) {
    if (HasLabel(counter))
        canvas.textOut(kMapLeft + 10, y - 6, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, kMapLeft + TickLength(counter) - 1, y, kMapLeft - 1, y);
}

void RightTick(platform::Canvas& canvas, int y, int right, std::int64_t counter) {
    if (HasLabel(counter))
        canvas.textOut(right - 24, y - 6, NumberLabel(static_cast<int>(counter)).text());
    Line(canvas, right - TickLength(counter), y, right, y);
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
    const int cx = kMapLeft + hw, cy = kMapTop + hh;
    const int right = kMapLeft + 2 * hw, bottom = kMapTop + 2 * hh;
    Line(canvas, kMapLeft, cy, right, cy);
    Line(canvas, cx, kMapTop, cx, bottom);

    // A tick that fits lies within the half-length of the centre, so its position fits an int.
    for (std::int64_t j = 0; TickFits(j, zoom, hw); ++j) {
        const int step = static_cast<int>(4 * zoom * j);
        TopTick(canvas, cx + step, j);
        TopTick(canvas, cx - step, j);
        BottomTick(canvas, cx + step, bottom, j);
        BottomTick(canvas, cx - step, bottom, j);
    }
    for (std::int64_t i = 0; TickFits(i, zoom, hh); ++i) {
        const int step = static_cast<int>(4 * zoom * i);
        LeftTick(canvas, cy + step, i);
        LeftTick(canvas, cy - step, i);
        RightTick(canvas, cy + step, right, i);
        RightTick(canvas, cy - step, right, i);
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
