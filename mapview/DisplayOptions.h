#pragma once
// What the drawing code needs of the window's controls, gathered when a redraw starts.

#include "mapview/ColorMaps.h"

namespace mapview {

enum Background { kWhite = 0, kBlack = 1 };
enum Axis { kNoAxis = 0, kKmAxes = 1, kLatLonGrid = 2 };

struct DisplayOptions {
    int colorMap = kTenColors; // "Color map" item index, a row of ColorMaps()
    int background = kWhite;   // "Background" item index
    int axis = kNoAxis;        // "Axis" item index
    int offset = 0;            // climb offset in class steps, -5 to 5
    bool useTimeInfo = true;
    bool markAirports = false;
};

// Frame, overlays, markers and legend texts: black on white, white on black.
constexpr unsigned OverlayColor(int background) {
    return background == kWhite ? 0xFF000000u : 0xFFFFFFFFu;
}
// The map area's fill.
constexpr unsigned BackgroundColor(int background) {
    return background == kWhite ? 0xFFFFFFFFu : 0xFF000000u;
}

} // namespace mapview
