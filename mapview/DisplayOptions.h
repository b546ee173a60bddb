#pragma once
// What the drawing code needs of the window's controls, gathered when a redraw starts.

#include "mapfile/MapFormat.h"
#include "mapview/ColorMaps.h"

#include <cmath>
#include <optional>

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

// The offset in class steps for a climb-rate offset in m/s as the window shows it beside
// "Offset": 2.5 m/s is -5 and -2.5 m/s is 5, in steps of 0.5 m/s; nothing for other values.
inline std::optional<int> OffsetStepsForMetres(double metresPerSecond) {
    const double steps = -metresPerSecond / mapfile::kClimbBand;
    if (!std::isfinite(steps) || steps != std::round(steps) || steps < -5 || steps > 5)
        return std::nullopt;
    return static_cast<int>(steps);
}

// Frame, overlays, markers and legend texts: black on white, white on black.
constexpr unsigned OverlayColor(int background) {
    return background == kWhite ? 0xFF000000u : 0xFFFFFFFFu;
}
// The map area's fill.
constexpr unsigned BackgroundColor(int background) {
    return background == kWhite ? 0xFFFFFFFFu : 0xFF000000u;
}

} // namespace mapview
