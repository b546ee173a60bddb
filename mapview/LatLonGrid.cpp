#include "mapview/LatLonGrid.h"
#include "mapview/MapArea.h"
#include "mapview/NumberLabel.h"

#include "mapfile/Geo.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace mapview {

namespace {

using std::int64_t;

constexpr float kMinutesBetweenLines = 10.0f;
// Cells per metre, as the nearest extended value to 1/250 (a little below it): it decides which
// pixel a line falls on when its real position is a whole number.
constexpr long double kCellsPerMetre = 1.0L / mapfile::kCellMetres;

// Positions whose cell index does not fit 32 bits stand before or past everything.
constexpr int64_t kBeforeStart = std::numeric_limits<int64_t>::min();
constexpr int64_t kPastEnd = std::numeric_limits<int64_t>::max();

// Where the search for the first visible line gives up: far beyond any view of a real map, and
// low enough that 10 * e plus a minute value stays within 64 bits.
constexpr int64_t kMaxLineIndex = int64_t{1} << 58;

// A line at or before this row (column) would run into the labels along the edge of the map
// area and is left out, as is one within three pixels of the far edge.
constexpr int64_t kNearEdge = 22;

// The lines of one direction: line e stands 10 * e minutes of arc from the origin.
struct Axis {
    float metresPerMin;
    std::int32_t halfVisible; // VisibleRows / 2 or VisibleCols / 2
    std::int32_t zoomShift;   // 10 / Zoom
    std::int32_t centre;      // CentreRow or CentreCol
    std::int32_t zoom;
};

// Screen position of line e, in the order of operations the placement of lines depends on.
int64_t LinePosition(const Axis& a, int64_t e) {
    long double v = static_cast<long double>(e) * static_cast<long double>(a.metresPerMin);
    v = v * kMinutesBetweenLines;
    v = v * kCellsPerMetre;
    v = v + static_cast<long double>(a.halfVisible);
    v = v + static_cast<long double>(a.zoomShift);
    v = v - static_cast<long double>(a.centre);
    if (!(v > -2147483649.0L)) return kBeforeStart;
    if (!(v < 2147483648.0L)) return kPastEnd;
    return int64_t{a.zoom} * static_cast<std::int32_t>(v);
}

// Calls draw(e, position) for every line drawn in this direction, in order. farEdge is twice
// the half-size of the map area; lines at or past it end the sequence, and only those strictly
// between 22 and farEdge - 3 are drawn. visibleEnd is where nothing drawn can show any more.
//
// A scale factor that is not finite or not positive draws nothing: the lines would never reach
// the far edge. Nor does one that puts lines less than a pixel apart (Zoom * scale below 25
// metres per minute): no real map has it, and the lines to step through would have no useful
// bound. Positions never decrease with e, so the lines before the area, billions of them for a
// centre far outside the grid, are skipped by a search instead of one at a time; from the first
// line in the area on, each step moves about a pixel or more, so the rest is bounded by the
// image size.
template <class Draw>
void ForEachLine(const Axis& a, int64_t farEdge, int64_t visibleEnd, Draw&& draw) {
    if (farEdge <= 0) return;
    if (!std::isfinite(a.metresPerMin) || a.metresPerMin <= 0.0f) return;
    if (static_cast<long double>(a.zoom) * static_cast<long double>(a.metresPerMin) < 25.0L) return;

    const int64_t stop = std::min(farEdge, visibleEnd);
    // Every line before the first one at or past this is neither drawn nor ends the loop.
    const int64_t first = std::min(kNearEdge + 1, stop);
    int64_t below = 0; // the loop's start, position 0 < first
    int64_t atOrAbove = 1;
    while (LinePosition(a, atOrAbove) < first) {
        if (atOrAbove >= kMaxLineIndex) return;
        below = atOrAbove;
        atOrAbove *= 2;
    }
    while (atOrAbove - below > 1) {
        const int64_t mid = below + (atOrAbove - below) / 2;
        (LinePosition(a, mid) < first ? below : atOrAbove) = mid;
    }

    for (int64_t e = atOrAbove;; ++e) {
        const int64_t p = LinePosition(a, e);
        if (p >= stop) return;
        if (p > kNearEdge && p < farEdge - 3) draw(e, static_cast<int>(p));
    }
}

// Keeps a coordinate that may lie far outside the image within reach of the canvas without
// changing what shows: line ends just beyond the image, text far enough off to stay unseen.
int ToCanvas(int64_t v, int extent, int margin) {
    return static_cast<int>(std::clamp<int64_t>(v, -int64_t{margin}, int64_t{extent} + margin));
}

} // namespace

void DrawLatLonGrid(platform::Canvas& canvas, const TViewState& state, int hw, int hh) {
    // A zoom outside its range has no place on the screen (and 10 / Zoom no value at 0).
    if (state.Zoom <= 0) return;

    const int w = canvas.width();
    const int h = canvas.height();
    constexpr int kTextMargin = 1 << 16;
    // A line at or past this is off the image together with its labels (6 pixels before it).
    const int64_t pastImageX = int64_t{w} + 6;
    const int64_t pastImageY = int64_t{h} + 6;
    const int64_t width2 = 2 * int64_t{hw};
    const int64_t height2 = 2 * int64_t{hh};
    const mapfile::TMapHeader& hd = state.Header;

    const Axis latitude{hd.LatMetresPerMin, state.VisibleRows / 2, 10 / state.Zoom, state.CentreRow,
                        state.Zoom};
    ForEachLine(latitude, height2, pastImageY, [&](int64_t e, int y) {
        canvas.moveTo(24, y);
        canvas.lineTo(ToCanvas(width2 - 3, w, 1), y);
        // The remainder keeps the sign of the dividend, so labels can come out negative ("-10").
        const NumberLabel minutes(static_cast<int>((int64_t{hd.OriginLatMin} - 10 * e + 600) % 60));
        const QString label = minutes.text();
        canvas.textOut(kMapLeft, y - 6, label);
        canvas.textOut(ToCanvas(width2 - 3, w, kTextMargin), y - 6, label);
    });

    const Axis longitude{hd.LonMetresPerMin, state.VisibleCols / 2, 10 / state.Zoom,
                         state.CentreCol, state.Zoom};
    ForEachLine(longitude, width2, pastImageX, [&](int64_t e, int x) {
        canvas.moveTo(x, 22);
        canvas.lineTo(x, ToCanvas(height2 - 3, h, 1));
        const NumberLabel minutes(static_cast<int>((10 * e + int64_t{hd.OriginLonMin}) % 60));
        const QString label = minutes.text();
        canvas.textOut(x - 6, kMapTop, label);
        canvas.textOut(x - 6, ToCanvas(height2 - 3, h, kTextMargin), label);
    });
}

} // namespace mapview
