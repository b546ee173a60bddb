#include "mapview/MapArea.h"
#include "mapview/DisplayOptions.h"

namespace mapview {

void ClearMapArea(platform::Canvas& canvas, int background) {
    const int w = canvas.width(), h = canvas.height();
    canvas.setBrushColor(OverlayColor(background));
    canvas.frameRect(7, 7, w - 187, h - 37);
    canvas.frameRect(8, 8, w - 188, h - 38);
    canvas.frameRect(9, 9, w - 189, h - 39);
    canvas.setBrushColor(BackgroundColor(background));
    canvas.fillRect(kMapLeft, kMapTop, w - 190, h - 40);
}

} // namespace mapview
