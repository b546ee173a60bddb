#pragma once
// The map area of the client (10, 10, W - 190, H - 40), its frame, and the view geometry.

#include "platform/Canvas.h"

#include <cstdint>

namespace mapview {

inline constexpr int kMapLeft = 10;
inline constexpr int kMapTop = 10;

// Cells that fit across and down the map area of a W x H client at zoom.
constexpr std::int32_t VisibleColsFor(int clientWidth, int zoom) {
    return zoom != 0 ? (clientWidth - 200) / zoom : 0;
}
constexpr std::int32_t VisibleRowsFor(int clientHeight, int zoom) {
    return zoom != 0 ? (clientHeight - 50) / zoom : 0;
}

// Frames the map area in the overlay colour and fills it with the background colour; the
// brush is left solid in the background colour.
void ClearMapArea(platform::Canvas& canvas, int background);

} // namespace mapview
