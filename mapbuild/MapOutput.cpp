/*
 * Words the airport list and the information text of a map and writes them out with its grid.
 * Waypoints become cells, are ranked by distance from the centre and listed while there is room;
 * flight times become a span of dates. WriteMapAtomically then has the layout put these texts at
 * the head and appends the grid in bands drawn from the accumulator. The list and the information
 * text are each kept within their room in the file.
 */
#include "mapbuild/MapOutput.h"

#include "mapfile/MapBuilder.h"

#include <algorithm>
#include <ctime>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

namespace mapbuild {

namespace {

// The list may run up to where the information text begins, its end line included.
constexpr std::size_t kAirportRoom =
    static_cast<std::size_t>(mapfile::kInfoOffset - mapfile::kAirportListOffset);
const std::string kEndLine = "0 0\n";

} // namespace

std::string Count(std::int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

AirportList MakeAirportList(const std::vector<cup::Waypoint>& waypoints, const Placement& p) {
    AirportList out;
    struct Candidate {
        std::int64_t distance; // squared, in cells
        int row, col, line;
    };
    std::vector<Candidate> candidates;
    const int centre = mapfile::kGridSize / 2;
    for (const cup::Waypoint& w : waypoints) {
        if (!cup::IsAirfieldStyle(w.style)) {
            ++out.notAirfields;
            continue;
        }
        int row = 0, col = 0;
        if (!CellOf(p.header, w.lat, w.lon, row, col)) {
            ++out.outside;
            continue;
        }
        if (col == 0) {
            ++out.inColumnZero;
            out.notes.push_back("airfield \"" + w.name + "\" (line " + std::to_string(w.line) +
                                ") lies in column 0, which the airport list cannot hold: "
                                "left out");
            continue;
        }
        // Squared distances rank cells as true distances would, without rounding: 3 rows and 4
        // columns off gives 25.
        const std::int64_t dr = row - centre, dc = col - centre;
        candidates.push_back({dr * dr + dc * dc, row, col, w.line});
    }
    // Ties fall to row, column and file line, so the result does not hang on the input's order or
    // the sort. Waypoints of one cell end up side by side, the earliest line first.
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.distance, a.row, a.col, a.line) <
               std::tie(b.distance, b.row, b.col, b.line);
    });
    std::set<std::pair<int, int>> listed;
    for (const Candidate& c : candidates) {
        if (!listed.insert({c.row, c.col}).second) {
            ++out.sameCell;
            continue;
        }
        const std::string line = std::to_string(c.col) + " " + std::to_string(c.row) + "\n";
        // Room for the end line is held back at each step. The loop goes on after a miss, so a
        // shorter line farther out may still get in: with 692 of 700 bytes used, a line of 5 bytes
        // is left out but one of 4 fits.
        if (out.text.size() + line.size() + kEndLine.size() > kAirportRoom) {
            ++out.leftOut;
            continue;
        }
        out.text += line;
        ++out.written;
    }
    out.text += kEndLine;
    if (out.leftOut > 0)
        out.notes.push_back(Count(out.leftOut, "airfield", "airfields") +
                            " farther from the centre did not fit in the airport list: left "
                            "out");
    if (out.outside > 0)
        out.notes.push_back(Count(out.outside, "airfield lies", "airfields lie") + " off the map");
    if (out.written == 0) out.notes.push_back("no airfield on the map: the map has no airports");
    return out;
}

std::string UtcDate(std::int64_t utcSeconds) {
    return UtcDateTime(utcSeconds).substr(0, 10);
}

std::string MapSelection(const std::string& timeFilter, const std::string& triggerPoints) {
    // With either part empty the sum is just the other one, so no stray comma appears.
    if (timeFilter.empty() || triggerPoints.empty()) return timeFilter + triggerPoints;
    return timeFilter + ", " + triggerPoints;
}

std::string UtcDateTime(std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

std::string MakeInfoText(std::int64_t flights, std::int64_t firstTakeoff, std::int64_t lastTakeoff,
                         const std::string& polar, const std::string& timeFilter) {
    std::string text = "Thermal map built by vyl-build from " + std::to_string(flights) +
                       (flights == 1 ? " flight" : " flights");
    if (flights > 0) {
        text += ", " + UtcDate(firstTakeoff);
        // Compared as dates, not seconds, so that flights of a single day name it once.
        if (UtcDate(lastTakeoff) != UtcDate(firstTakeoff)) text += " to " + UtcDate(lastTakeoff);
    }
    if (!timeFilter.empty()) text += ", " + timeFilter;
    text += ". Polar " + polar + ".";
    if (text.size() > static_cast<std::size_t>(mapfile::kInfoLength))
        text.resize(static_cast<std::size_t>(mapfile::kInfoLength));
    return text;
}

bool WriteMapAtomically(const std::string& path, const std::string& header,
                        const std::string& airports, const std::string& info,
                        const Accumulator& acc, fileio::Error& error) {
    // One byte a cell must fill the file exactly from the grid's offset to its end.
    static_assert(mapfile::kCompleteFileSize - mapfile::kGridOffset == kCellCount);
    mapfile::MapBuilder layout;
    layout.header = header;
    layout.airports = airports;
    layout.info = info;
    // The view owns nothing: a temporary from head() lives only until append returns.
    const auto bytes = [](const std::vector<std::uint8_t>& v) {
        return std::string_view(reinterpret_cast<const char*>(v.data()), v.size());
    };
    return fileio::WriteInPiecesAtomically(
        path,
        [&](const fileio::Append& append) {
            append(bytes(layout.head()));
            constexpr int kBand = Accumulator::kBlockSize;
            static_assert(mapfile::kGridSize % kBand == 0);
            std::vector<std::uint8_t> band(static_cast<std::size_t>(kBand * mapfile::kGridSize));
            for (int row = 0; row < mapfile::kGridSize; row += kBand) {
                // The buffer is reused, so without this a cell not observed could keep the value
                // of the band before.
                std::fill(band.begin(), band.end(), std::uint8_t{0});
                acc.writeGridRows(row, kBand, band.data());
                append(bytes(band));
            }
        },
        error);
}

} // namespace mapbuild
