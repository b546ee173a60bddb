// The CUP waypoint reader and the airport list made from it, over any text: the reader must
// end, keep every position on the globe and every line number in the file, name the line of
// each problem and read the same text the same way twice; the list must fit its 700 bytes,
// end with "0 0" and never hold a column 0.
#include "cup/Cup.h"
#include "mapbuild/MapOutput.h"
#include "mapbuild/Placement.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "cup: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto file = cup::ReadCup(text);
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    for (const auto& w : file.waypoints) {
        Check(w.lat >= -90.0 && w.lat <= 90.0, "latitude off the globe");
        Check(w.lon >= -180.0 && w.lon <= 180.0, "longitude off the globe");
        Check(w.line >= 1 && w.line <= lines, "line number outside the file");
    }
    for (const auto& p : file.problems)
        Check(p.rfind("line ", 0) == 0, "problem without its line");
    const auto again = cup::ReadCup(text);
    Check(again.waypoints.size() == file.waypoints.size() && again.problems == file.problems,
          "a second read differs");

    // Centred on the first waypoint that the format can hold, so that fuzzed positions land
    // on the map.
    double lat = 46.2, lon = 12.8;
    for (const auto& w : file.waypoints)
        if (w.lat >= 0.0 && w.lon >= 0.0) {
            lat = w.lat;
            lon = w.lon;
            break;
        }
    std::string error;
    const auto placement = mapbuild::PlaceMap(lat, lon, error);
    Check(placement.has_value(), "no placement for a northern and eastern centre");
    const auto list = mapbuild::MakeAirportList(file.waypoints, *placement);
    Check(list.text.size() <= 700, "airport list longer than its room");
    Check(list.text.size() >= 4 && list.text.substr(list.text.size() - 4) == "0 0\n",
          "airport list without its end line");
    // Only the end line may start with 0.
    std::size_t lineStart = 0, listed = 0;
    while (lineStart + 4 < list.text.size()) {
        Check(list.text[lineStart] != '0', "column 0 written");
        lineStart = list.text.find('\n', lineStart) + 1;
        ++listed;
    }
    Check(static_cast<int>(listed) == list.written, "lines differ from the airports written");
    return 0;
}
