#pragma once
// Waypoint files in the CUP format that flight computers use: a header line, then one waypoint
// a line (name, code, country, latitude DDMM.mmmN, longitude DDDMM.mmmE, elevation, style,
// runway direction, runway length, frequency, description, ...), until a line
// "-----Related Tasks-----". Written with lines ended by CR LF. Standard C++ only.

#include <string>
#include <string_view>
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

inline constexpr int kPlainWaypoint = 1;
inline constexpr int kGrassAirfield = 2;
inline constexpr int kGlidingAirfield = 4;
inline constexpr int kSolidRunwayAirfield = 5;

inline bool IsAirfieldStyle(int style) {
    return style == kGrassAirfield || style == kGlidingAirfield || style == kSolidRunwayAirfield;
}

// Reading.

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

// Writing.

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
