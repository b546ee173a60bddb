#pragma once
// The "Latitude Longitude" overlay: lines every ten minutes of arc from the grid origin.

#include "mapview/ViewState.h"
#include "platform/Canvas.h"

namespace mapview {

// hw and hh are the half-sizes of the map area as the axis overlay computes them. The caller
// has set the pen and font colours and a clear brush.
void DrawLatLonGrid(platform::Canvas& canvas, const TViewState& state, int hw, int hh);

} // namespace mapview
