#include "export/Hotspots.h"

#include "cup/Cup.h"
#include "mapfile/Geo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vylexport {

std::vector<Hotspot> FindHotspots(const MapGrid& grid, const HotspotOptions& options) {
    constexpr int n = mapfile::kGridSize;
    struct Candidate {
        int row, col, cls, timeInformation;
    };
    std::vector<Candidate> candidates;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            const mapfile::GridByte cell = grid.at(r, c);
            if (!cell.hasData() || cell.timeInformation() < options.minTimeInformation) continue;
            // Compared in bands, where every band bound is a whole number.
            if (cell.climbClass() - mapfile::kZeroClimbClass <
                options.minClimb / mapfile::kClimbBand - 1e-9)
                continue;
            candidates.push_back({r, c, cell.climbClass(), cell.timeInformation()});
        }
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.cls != b.cls ? a.cls > b.cls : a.timeInformation > b.timeInformation;
        });

    std::vector<Hotspot> spots;
    if (options.max <= 0) return spots;
    // Spots are found by buckets of the merge distance, so each cell looks at nine buckets.
    const double radiusCells = options.mergeMetres / mapfile::kCellMetres;
    const int bucketCells = std::max(1, static_cast<int>(std::ceil(radiusCells)));
    const int buckets = (n + bucketCells - 1) / bucketCells;
    std::vector<std::vector<int>> byBucket(static_cast<std::size_t>(buckets) * buckets);
    for (const Candidate& c : candidates) {
        const int br = c.row / bucketCells, bc = c.col / bucketCells;
        Hotspot* near = nullptr;
        for (int dr = -1; dr <= 1 && !near; ++dr)
            for (int dc = -1; dc <= 1 && !near; ++dc) {
                const int r = br + dr, k = bc + dc;
                if (r < 0 || k < 0 || r >= buckets || k >= buckets) continue;
                for (int i : byBucket[static_cast<std::size_t>(r) * buckets + k]) {
                    Hotspot& s = spots[static_cast<std::size_t>(i)];
                    if (std::hypot(s.row - c.row, s.col - c.col) <= radiusCells + 1e-9) {
                        near = &s;
                        break;
                    }
                }
            }
        if (near) {
            ++near->cells;
            continue;
        }
        // Later candidates are never stronger, so spots beyond the limit could only merge.
        if (static_cast<int>(spots.size()) >= options.max) continue;
        Hotspot s;
        s.row = c.row;
        s.col = c.col;
        s.climbClass = c.cls;
        s.timeInformation = c.timeInformation;
        s.cells = 1;
        s.lat = mapfile::RowLatitude(grid.header, c.row);
        s.lon = mapfile::ColLongitude(grid.header, c.col);
        byBucket[static_cast<std::size_t>(br) * buckets + bc].push_back(
            static_cast<int>(spots.size()));
        spots.push_back(s);
    }
    return spots;
}

std::string FormatHotspotsCup(const std::vector<Hotspot>& spots) {
    std::vector<cup::Waypoint> waypoints;
    for (const Hotspot& s : spots) {
        const int number = static_cast<int>(waypoints.size()) + 1;
        char name[48], code[16], desc[160];
        std::snprintf(name, sizeof name, "T%.1f m/s %03d", s.climb(), number);
        std::snprintf(code, sizeof code, "T%03d", number);
        std::snprintf(desc, sizeof desc,
                      "Climb %.1f to %.1f m/s, time information %d of 15, %d cell%s", s.climb(),
                      s.climb() + mapfile::kClimbBand, s.timeInformation, s.cells,
                      s.cells == 1 ? "" : "s");
        cup::Waypoint w;
        w.name = name;
        w.code = code;
        w.lat = s.lat;
        w.lon = s.lon;
        w.elevation = "0m";
        w.style = cup::kPlainWaypoint;
        w.description = desc;
        waypoints.push_back(std::move(w));
    }
    return cup::FormatCup(waypoints);
}

} // namespace vylexport
