#pragma once
// The options vyl-render and vyl-export share for how a map is coloured: the colour map by its
// name in the table, and the climb-rate offset as the window shows it beside "Offset".

#include "cli/Arguments.h"
#include "mapview/ColorMaps.h"
#include "mapview/DisplayOptions.h"

#include <string>

namespace tools {

// --colors 3|10|thermals: the row of the colour-map table.
inline int ColorMapArgument(cli::Arguments& args) {
    const std::string name = args.value();
    const int index = mapview::ColorMapByOption(name);
    if (index < 0) args.fail("unknown colour map \"" + name + "\"");
    return index;
}

// --offset M/S: the offset in class steps. Within the range every multiple of 0.5 is a step.
inline int OffsetArgument(cli::Arguments& args) {
    return *mapview::OffsetStepsForMetres(
        args.number({-2.5, 2.5, 0.5, "a climb-rate offset in m/s"}));
}

} // namespace tools
