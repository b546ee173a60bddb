#include "mapview/ColorMaps.h"
#include "mapfile/MapFormat.h"
#include "mapview/DisplayOptions.h"

#include <algorithm>

namespace mapview {

namespace {

// Class 3 (-2.0 to -1.5 m/s) and below in entry 0, up to class 12 and above in entry 9.
int TenColors(int cls) {
    return std::clamp(cls - 3, 0, 9);
}

// Red from class 11, lime from class 7, blue below.
int ThreeColors(int cls) {
    return TenColors(cls >= 11 ? 11 : cls >= 7 ? 7 : 1);
}

// Climbs of 1.0 m/s (class 9) and more.
int OnlyThermals(int cls) {
    return cls < 9 ? kNotDrawn : TenColors(cls);
}

// The "3 Colors" column has fixed boundaries of its own (red from 3.0 to 1.5 m/s, lime to
// 0.0 m/s, blue to -2.0 m/s) rather than the renderer's thresholds: the 1.5 to 2.0 m/s step,
// drawn lime, stands in the red block.
constexpr LegendBlock kThreeColorsLegend[] = {{100, 160, 8}, {160, 220, 4}, {220, 300, 0}};

// One row per colour map: item text, command-line name, class rule; legend column, its title
// and its own blocks (none: one per class the rule draws).
// clang-format off
constexpr ColorMapInfo kColorMaps[] = {
    {"3 Colors",      "3",        ThreeColors,
     60,  {{62, 56, "3"},     {50, 70, "Colors"}},   kThreeColorsLegend},
    {"10 Colors",     "10",       TenColors,
     100, {{100, 56, "10"},   {90, 70, "Colors"}},   {}},
    {"Only Thermals", "thermals", OnlyThermals,
     140, {{140, 56, "Only"}, {130, 70, "Thermals"}}, {}},
};
// clang-format on

} // namespace

std::span<const ColorMapInfo> ColorMaps() {
    return kColorMaps;
}

QStringList ColorMapItems() {
    QStringList items;
    for (const ColorMapInfo& map : kColorMaps)
        items << QString::fromLatin1(map.item);
    return items;
}

int ColorMapByOption(std::string_view option) {
    for (std::size_t i = 0; i < std::size(kColorMaps); ++i)
        if (option == kColorMaps[i].option) return static_cast<int>(i);
    return -1;
}

const ColorMapInfo& ColorMapAt(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= std::size(kColorMaps))
        return kColorMaps[kTenColors];
    return kColorMaps[static_cast<std::size_t>(index)];
}

int DrawnClass(std::uint8_t byte, int offset) {
    return std::clamp(mapfile::GridByte{byte}.climbClass() - offset, 0, 15);
}

std::optional<CellPaint> CellColor(const std::array<QRgb, 10>& palette,
                                   const DisplayOptions& options, std::uint8_t byte) {
    const int timeInformation = mapfile::GridByte{byte}.timeInformation();
    if (timeInformation == 0) return std::nullopt;
    const int entry = ColorMapAt(options.colorMap).entry(DrawnClass(byte, options.offset));
    if (entry == kNotDrawn) return std::nullopt;
    return CellPaint{palette[static_cast<std::size_t>(entry)] | 0xFF000000u,
                     options.useTimeInfo ? timeInformation : 15};
}

} // namespace mapview
