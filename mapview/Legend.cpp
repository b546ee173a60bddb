// The colour-map legend: a climb-rate scale and one column of blocks per colour map, at
// fixed places over the cleared map area.
#include "mapview/Overlays.h"

#include <QString>

#include <cstddef>

namespace mapview {

namespace {

struct Text {
    int x;
    int y;
    const char* text;
};

// One label 7 pixels above each block boundary from y = 100 to 300; the negative ones start
// further left so that the numbers line up. The comma in two of them is intended.
constexpr Text kScale[] = {
    {20, 93, "3.0 m/s"},   {20, 113, "2.5 m/s"},  {20, 133, "2,0 m/s"},  {20, 153, "1,5 m/s"},
    {20, 173, "1.0 m/s"},  {20, 193, "0.5 m/s"},  {20, 213, "0.0 m/s"},  {17, 233, "-0.5 m/s"},
    {17, 253, "-1.0 m/s"}, {17, 273, "-1.5 m/s"}, {17, 293, "-2.0 m/s"},
};

void DrawText(platform::Canvas& canvas, const Text& t) {
    canvas.textOut(t.x, t.y, QString::fromLatin1(t.text));
}

// Column titles stand on the cleared area without a box of their own.
void DrawTitle(platform::Canvas& canvas, const Text& first, const Text& second) {
    canvas.setBrushStyle(platform::BrushStyle::Clear);
    DrawText(canvas, first);
    DrawText(canvas, second);
}

void FillBlock(platform::Canvas& canvas, const TViewState& state, std::size_t entry, int l, int t,
               int r, int b) {
    canvas.setBrushColor(state.ClimbPalette[entry]);
    canvas.fillRect(l, t, r, b);
}

} // namespace

void DrawLegend(platform::Canvas& canvas, const TViewState& state, int background) {
    canvas.setFontColor(OverlayColor(background));

    // The brush is still the map area's fill, so each label gets an opaque box of it.
    for (const Text& label : kScale)
        DrawText(canvas, label);

    // "3 Colors": red down to 1.5 m/s, lime down to 0.0 m/s, blue below.
    DrawTitle(canvas, {62, 56, "3"}, {50, 70, "Colors"});
    FillBlock(canvas, state, 8, 60, 100, 80, 160);
    FillBlock(canvas, state, 4, 60, 160, 80, 220);
    FillBlock(canvas, state, 0, 60, 220, 80, 300);

    // "10 Colors": one entry per 0.5 m/s step, strongest at the top.
    DrawTitle(canvas, {100, 56, "10"}, {90, 70, "Colors"});
    for (int k = 0; k < 10; ++k)
        FillBlock(canvas, state, static_cast<std::size_t>(9 - k), 100, 100 + 20 * k, 120,
                  120 + 20 * k);

    // "Only Thermals": the four strongest entries only; the column stays empty below.
    DrawTitle(canvas, {140, 56, "Only"}, {130, 70, "Thermals"});
    for (int k = 0; k < 4; ++k)
        FillBlock(canvas, state, static_cast<std::size_t>(9 - k), 140, 100 + 20 * k, 160,
                  120 + 20 * k);
}

} // namespace mapview
