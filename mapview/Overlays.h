#pragma once
// What is drawn over the finished grid: the axis overlays, the airport markers, and the
// colour-map legend that Help > Color Map draws in place of the map.

#include "mapview/DisplayOptions.h"
#include "mapview/ViewState.h"
#include "platform/Canvas.h"

namespace mapview {

// Draws the overlay options.axis selects (none, kilometre axes, latitude and longitude grid)
// on a canvas of the client size. With no overlay it changes nothing, not even the pen.
void DrawAxes(platform::Canvas& canvas, const TViewState& state, const DisplayOptions& options);

// Reads the airport list of state.MapFileName afresh and marks every airport inside the
// bounds. Stores VisibleCols and VisibleRows for the canvas size and zoom.
void DrawAirports(platform::Canvas& canvas, TViewState& state, const DisplayOptions& options);

// The legend of the three colour maps at its fixed place over the map area (the caller
// clears the map area first).
void DrawLegend(platform::Canvas& canvas, const TViewState& state, int background);

} // namespace mapview
