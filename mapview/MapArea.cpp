/*
 * Draws the map area's border and background; clearing frames first because framing leaves the
 * brush in the background colour that the fill uses.
 */
#include "mapview/MapArea.h"
#include "mapview/DisplayOptions.h"

namespace mapview {

void FrameMapArea(platform::Canvas& canvas, int background) {
    const AreaRect area = MapArea(canvas.width(), canvas.height());
    canvas.setBrushColor(OverlayColor(background));
    // With area.left at 10, the nested rectangles start at 7, 8 and 9.
    for (int d = 3; d >= 1; --d)
        canvas.frameRect(area.left - d, area.top - d, area.right + d, area.bottom + d);
    canvas.setBrushColor(BackgroundColor(background));
}

void ClearMapArea(platform::Canvas& canvas, int background) {
    FrameMapArea(canvas, background);
    const AreaRect area = MapArea(canvas.width(), canvas.height());
    canvas.fillRect(area.left, area.top, area.right, area.bottom);
}

} // namespace mapview
