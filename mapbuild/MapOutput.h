#pragma once
// The parts of a built map besides its grid, the airport list and the information text, and
// the map file written from them and the accumulator. Standard C++ only.

#include "cup/Cup.h"
#include "fileio/Files.h"
#include "mapbuild/Accumulator.h"
#include "mapbuild/Placement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapbuild {

struct AirportList {
    std::string text; // "col row" lines and the end line "0 0", from offset 100
    int written = 0;
    int notAirfields = 0;           // waypoints of other styles
    int outside = 0;                // airfields off the map
    int inColumnZero = 0;           // airfields in column 0, which the list cannot hold
    int sameCell = 0;               // airfields in a cell already listed
    int leftOut = 0;                // airfields that did not fit in the room
    std::vector<std::string> notes; // sentences for the summary
};

// Airfields (styles 2, 4, 5) in their nearest cells, the nearest to the map's centre first,
// as many as fit with the end line in the 700 bytes of the list.
AirportList MakeAirportList(const std::vector<cup::Waypoint>& waypoints, const Placement& p);

// "Built from N flights, DATE to DATE, polar ..." cut to 200 characters; a time filter
// ("May-Jul, 2-6 h after sunrise") follows the dates, before the polar, which may be cut.
std::string MakeInfoText(std::int64_t flights, std::int64_t firstTakeoff, std::int64_t lastTakeoff,
                         const std::string& polar, const std::string& timeFilter = {});

// What a map shows besides its flights and polar, for MakeInfoText's timeFilter: the time
// filter and the trigger-point setting, joined by ", "; empty for all the air where flown.
std::string MapSelection(const std::string& timeFilter, const std::string& triggerPoints);

// "1 flight", "2 flights": n with the word for one or for many.
std::string Count(std::int64_t n, const char* one, const char* many);

// "YYYY-MM-DD" and "YYYY-MM-DDTHH:MM:SSZ" of UTC seconds.
std::string UtcDate(std::int64_t utcSeconds);
std::string UtcDateTime(std::int64_t utcSeconds);

// The map of the accumulator's grid, laid out by mapfile::MapBuilder, written atomically by
// fileio a band of rows at a time: the whole map is never held in memory, and only the
// accumulator's observed cells are looked at.
bool WriteMapAtomically(const std::string& path, const std::string& header,
                        const std::string& airports, const std::string& info,
                        const Accumulator& acc, fileio::Error& error);

} // namespace mapbuild
