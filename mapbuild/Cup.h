#pragma once
// Reading waypoint files in the CUP format that flight computers use: a header line, then one
// waypoint a line (name, code, country, latitude DDMM.mmmN, longitude DDDMM.mmmE, elevation,
// style, runway direction, length, frequency, description, ...), until a line
// "-----Related Tasks-----". Standard C++ only.

#include <string>
#include <string_view>
#include <vector>

namespace mapbuild {

struct Waypoint {
    std::string name, code, country, description;
    double lat = 0.0;      // degrees, north positive
    double lon = 0.0;      // degrees, east positive
    std::string elevation; // as written, e.g. "504.0m" or "1654ft"
    int style = 0;
    int line = 0; // 1-based line of the file
};

struct CupFile {
    std::vector<Waypoint> waypoints;
    std::vector<std::string> problems; // each names its line and the reason
};

// Tolerant: a line that cannot be read is left out and named among the problems. A header
// line is recognised by its first field "name" (any case) or by a latitude that is no
// latitude on line 1. Quoted fields may hold commas and doubled quotes; CR LF and a UTF-8
// byte order mark are accepted.
CupFile ReadCup(std::string_view text);

// Splits one line into fields by commas outside double quotes; quotes are removed and a
// doubled quote inside them stands for one.
std::vector<std::string> SplitCupLine(std::string_view line);

// "4612.345N" -> 46.20575; "01234.500W" -> -12.575. False for anything else (minutes of 60
// or more, degrees beyond 90 or 180, missing hemisphere, stray characters).
bool ParseCupLatitude(std::string_view s, double& degrees);
bool ParseCupLongitude(std::string_view s, double& degrees);

// Styles that mark an airfield: grass (2), gliding field (4), solid runway (5).
inline bool IsAirfieldStyle(int style) {
    return style == 2 || style == 4 || style == 5;
}

} // namespace mapbuild
