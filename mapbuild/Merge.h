#pragma once
// Partial maps combined into one: each file read, checked to belong to the same map (origin,
// scale, polar setting and time filter) and its flights added, each flight once however many
// partials hold it; or, for a build with tiles, into one map for each tile the partials
// touch. Standard C++ only.

#include "mapbuild/Accumulator.h"
#include "mapbuild/Partial.h"
#include "mapbuild/Placement.h"
#include "mapbuild/Tiles.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

struct MergedPartials {
    explicit MergedPartials(bool keepCells) : acc(keepCells) {}
    PartialInfo info; // of the first partial, which every other matches
    std::optional<Placement> placement;
    Accumulator acc;
    std::int64_t flightsRead = 0;  // in all the partials, those met twice included
    std::vector<std::string> logs; // the logs the partials were built from, names rising
};

// False with error (naming the file and the reason) for a file that cannot be read, is no
// partial, or belongs to another map; out.acc keeps the flights' cells if it was made so, for
// writing another partial.
bool MergePartialFiles(const std::vector<std::string>& paths, MergedPartials& out,
                       std::string& error);

// The partials of builds with tiles, merged tile by tile: each file may hold the partials of
// several tiles. Every partial must have the polar setting and time filter of the first, and
// be placed around a tile's centre.
struct MergedTiles {
    std::map<TileId, MergedPartials> tiles;
    std::vector<std::string> logs;       // the logs all of them were built from, names rising
    std::optional<PartialInfo> settings; // of the first partial, which every other matches
};
bool MergeTilePartialFiles(const std::vector<std::string>& paths, bool keepCells, MergedTiles& out,
                           std::string& error);

// The logs of `expected` (lists of logs, one path a line, as find prints them) that no partial
// was built from, each with the list naming it. Paths are compared as written, but for a
// leading "./" and doubled or trailing slashes. False with error when a list cannot be read.
struct MissingLog {
    std::string log;
    std::string list;
};
bool MissingLogs(const std::vector<std::string>& expected, const std::vector<std::string>& built,
                 std::vector<MissingLog>& missing, std::string& error);

} // namespace mapbuild
