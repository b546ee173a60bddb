#pragma once
// The colour maps of the "Color map" radio group, one row each: the item text, the name on the
// command line, the legend's column, and the rule that picks a palette entry for a climb class
// (or leaves the class out). Everything that lists or draws colour maps reads this table: the
// renderer through CellColor, the legend, the radio group, vyl-render, the fuzzer and the
// benchmark.

#include <QRgb>
#include <QStringList>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace mapview {

struct DisplayOptions;

// The item indices of the radio group, which are the rows of the table.
enum ColorMap { kThreeColors = 0, kTenColors = 1, kOnlyThermals = 2 };

// A palette entry, 0 (weakest, blue) to 9 (strongest), or kNotDrawn.
inline constexpr int kNotDrawn = -1;

struct LegendText {
    int x;
    int y;
    const char* text;
};

// A block of the legend's column: rows top to bottom - 1 of the column, in a palette entry.
struct LegendBlock {
    int top;
    int bottom;
    std::size_t entry;
};

struct ColorMapInfo {
    const char* item;   // the radio group's item text
    const char* option; // vyl-render --colors
    // The palette entry of a climb class (0 to 15, the offset already applied).
    int (*entry)(int climbClass);
    // The legend's column: its left edge, its title in two lines, and its blocks. A column
    // without blocks of its own gets one 20-pixel block per class its rule draws on the scale.
    int legendLeft;
    LegendText title[2];
    std::span<const LegendBlock> legendBlocks;
};

// Every colour map, in the radio group's order.
std::span<const ColorMapInfo> ColorMaps();

// The radio group's items, in order.
QStringList ColorMapItems();

// The item index of the colour map with this command-line name, or -1.
int ColorMapByOption(std::string_view option);

// The row of an item index; an index outside the table draws as "10 Colors".
const ColorMapInfo& ColorMapAt(int index);

// The legend's scale: class 12 (2.5 to 3.0 m/s) in the 20 pixels from y = 100 down, one
// class lower every 20 pixels to class 3 (-2.0 to -1.5 m/s) above y = 300.
inline constexpr int kLegendTop = 100;
inline constexpr int kLegendStep = 20;
inline constexpr int kLegendTopClass = 12;
inline constexpr int kLegendClasses = 10;

// The climb class a grid byte is drawn with: the offset applied and held within the classes.
int DrawnClass(std::uint8_t byte, int offset);

// How a drawn cell looks: its colour (opaque) and the weight that picks its fill pattern.
struct CellPaint {
    QRgb colour;
    int weight;
};

// How a grid byte is drawn under the options, or nothing where it is not drawn: no data, or a
// class the colour map leaves out.
std::optional<CellPaint> CellColor(const std::array<QRgb, 10>& palette,
                                   const DisplayOptions& options, std::uint8_t byte);

} // namespace mapview
