#pragma once
// Waypoint files in the CUP format that flight computers use: a header line, then one waypoint
// a line (name, code, country, latitude DDMM.mmmN, longitude DDDMM.mmmE, elevation, style,
// runway direction, runway length, frequency, description), lines ended by CR LF. Standard C++
// only.

#include <string>
#include <vector>

namespace cup {

struct Waypoint {
    std::string name, code, country, description;
    double lat = 0.0;      // degrees, north positive
    double lon = 0.0;      // degrees, east positive
    std::string elevation; // as written, e.g. "504.0m" or "1654ft"
    int style = 0;
    int line = 0; // 1-based line of the file it was read from
};

// The styles written here.
inline constexpr int kPlainWaypoint = 1;
inline constexpr int kGrassAirfield = 2;

// "4812.345N" and "01123.456E": degrees and minutes with three decimals, rounded once, so that
// 59.9996' carries into the degrees.
std::string FormatLatitude(double lat);
std::string FormatLongitude(double lon);

struct WriteOptions {
    // Codes in double quotes, as names are; without, a code is bare unless it holds a comma or
    // a double quote.
    bool quoteCodes = true;
};

// The file: the header line, then a line a waypoint. Names and descriptions that are not empty
// are quoted (a double quote inside written twice); the country is bare unless it needs quotes;
// runway and frequency stay empty.
std::string FormatCup(const std::vector<Waypoint>& waypoints, const WriteOptions& options = {});

} // namespace cup
