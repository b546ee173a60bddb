// The colour-map legend: a climb-rate scale and one column of blocks per colour map (from the
// colour-map table), at fixed places over the cleared map area.
#include "mapview/ColorMaps.h"
#include "mapview/Overlays.h"

#include <QString>

#include <cstddef>

namespace mapview {

namespace {

// One label 7 pixels above each block boundary from y = 100 to 300; the negative ones start
// further left so that the numbers line up. The comma in two of them is intended.
constexpr LegendText kScale[] = {
    {20, 93, "3.0 m/s"},   {20, 113, "2.5 m/s"},  {20, 133, "2,0 m/s"},  {20, 153, "1,5 m/s"},
    {20, 173, "1.0 m/s"},  {20, 193, "0.5 m/s"},  {20, 213, "0.0 m/s"},  {17, 233, "-0.5 m/s"},
    {17, 253, "-1.0 m/s"}, {17, 273, "-1.5 m/s"}, {17, 293, "-2.0 m/s"},
};

constexpr int kBlockWidth = 20;

void DrawText(platform::Canvas& canvas, const LegendText& t) {
    canvas.textOut(t.x, t.y, QString::fromLatin1(t.text));
}

void FillBlock(platform::Canvas& canvas, const TViewState& state, int left, const LegendBlock& b) {
    canvas.setBrushColor(state.ClimbPalette[b.entry]);
    canvas.fillRect(left, b.top, left + kBlockWidth, b.bottom);
}

void DrawColumn(platform::Canvas& canvas, const TViewState& state, const ColorMapInfo& map) {
    // Column titles stand on the cleared area without a box of their own.
    canvas.setBrushStyle(platform::BrushStyle::Clear);
    for (const LegendText& line : map.title)
        DrawText(canvas, line);
    if (!map.legendBlocks.empty()) {
        for (const LegendBlock& b : map.legendBlocks)
            FillBlock(canvas, state, map.legendLeft, b);
        return;
    }
    // One block per step of the scale, strongest at the top; a class the map leaves out
    // stays empty.
    for (int k = 0; k < kLegendClasses; ++k) {
        const int entry = map.entry(kLegendTopClass - k);
        if (entry == kNotDrawn) continue;
        const int top = kLegendTop + kLegendStep * k;
        FillBlock(canvas, state, map.legendLeft,
                  {top, top + kLegendStep, static_cast<std::size_t>(entry)});
    }
}

} // namespace

void DrawLegend(platform::Canvas& canvas, const TViewState& state, int background) {
    canvas.setFontColor(OverlayColor(background));

    // The brush is still the map area's fill, so each label gets an opaque box of it.
    for (const LegendText& label : kScale)
        DrawText(canvas, label);

    for (const ColorMapInfo& map : ColorMaps())
        DrawColumn(canvas, state, map);
}

} // namespace mapview
