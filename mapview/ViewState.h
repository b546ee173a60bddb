#pragma once
// The viewer's one state record, shared by the window and the drawing code.

#include "mapfile/MapFormat.h"

#include <QRgb>

#include <array>
#include <cstdint>
#include <string>

namespace mapview {

struct TViewState {
    std::string MapFileName; // empty while no map is loaded
    std::string InfoText;    // as read; shown up to its first zero byte
    mapfile::TMapHeader Header;
    std::int32_t CentreCol = 0;
    std::int32_t CentreRow = 0;
    std::int32_t Zoom = 0; // screen pixels per cell side, 1 to 4
    std::int32_t VisibleCols = 0;
    std::int32_t VisibleRows = 0;
    // The centre readout last shown.
    std::int32_t CentreLatDeg = 0;
    std::int32_t CentreLatMin = 0;
    std::int32_t CentreLatSec = 0;
    std::int32_t CentreLonDeg = 0;
    std::int32_t CentreLonMin = 0;
    std::int32_t CentreLonSec = 0;
    std::array<QRgb, 10> ClimbPalette{}; // entry 0 weakest (blue) to 9 strongest
    std::int32_t SoundState = 0;
    std::string LastCue;

    bool mapLoaded() const { return !MapFileName.empty(); }
};

// The palette set at start-up, entry 0 first.
inline constexpr std::array<QRgb, 10> kDefaultClimbPalette = {
    0xFF0000FFu, 0xFF00B4DCu, 0xFF00DCDCu, 0xFF00FFBEu, 0xFF00FF00u,
    0xFFBEFF00u, 0xFFFAFA00u, 0xFFFFAA46u, 0xFFFF0000u, 0xFFB40064u,
};

} // namespace mapview
