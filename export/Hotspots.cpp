#include "export/Hotspots.h"

#include "cup/Cup.h"
#include "fileio/Files.h"
#include "mapfile/Geo.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <utility>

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

std::vector<Hotspot> CombineHotspots(const std::vector<std::vector<Hotspot>>& maps,
                                     const HotspotOptions& options) {
    struct Entry {
        const Hotspot* spot;
        std::size_t map;
    };
    std::vector<Entry> all;
    double maxLat = 0.0;
    for (std::size_t m = 0; m < maps.size(); ++m)
        for (const Hotspot& s : maps[m]) {
            all.push_back({&s, m});
            maxLat = std::max(maxLat, std::abs(s.lat));
        }
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) {
        const Hotspot &x = *a.spot, &y = *b.spot;
        if (x.climbClass != y.climbClass) return x.climbClass > y.climbClass;
        if (x.timeInformation != y.timeInformation) return x.timeInformation > y.timeInformation;
        if (x.lat != y.lat) return x.lat > y.lat;
        return x.lon < y.lon;
    });

    std::vector<Hotspot> spots;
    std::vector<std::size_t> spotMap; // the map each kept spot came from
    if (options.max <= 0) return spots;
    constexpr double kRadian = mapfile::kRadiansPerDegree;
    // Buckets in degrees, at least the merge distance wide everywhere on the maps (a degree of
    // longitude is narrowest at the highest latitude), so each spot looks at nine buckets.
    const double latBucket = options.mergeMetres / (mapfile::MeridionalRadius(0.0) * kRadian);
    const double cosMax = std::cos(std::min(maxLat + latBucket, 89.9) * kRadian);
    const double lonBucket = std::min(
        360.0, options.mergeMetres / (mapfile::PrimeVerticalRadius(0.0) * kRadian * cosMax));
    std::map<std::pair<long, long>, std::vector<std::size_t>> buckets;
    const auto bucketOf = [&](const Hotspot& s) {
        return std::pair<long, long>{std::lround(std::floor(s.lat / latBucket)),
                                     std::lround(std::floor(s.lon / lonBucket))};
    };
    // Metres between two positions a few kilometres apart, on the ellipsoid the maps use.
    const auto distance = [&](const Hotspot& a, const Hotspot& b) {
        const double mid = (a.lat + b.lat) / 2.0;
        const double dy = (a.lat - b.lat) * kRadian * mapfile::MeridionalRadius(mid);
        const double dx =
            (a.lon - b.lon) * kRadian * mapfile::PrimeVerticalRadius(mid) * std::cos(mid * kRadian);
        return std::hypot(dx, dy);
    };
    for (const Entry& e : all) {
        const auto [br, bc] = bucketOf(*e.spot);
        Hotspot* same = nullptr;
        for (long dr = -1; dr <= 1 && !same; ++dr)
            for (long dc = -1; dc <= 1 && !same; ++dc) {
                const auto it = buckets.find({br + dr, bc + dc});
                if (it == buckets.end()) continue;
                for (std::size_t i : it->second)
                    if (spotMap[i] != e.map &&
                        distance(spots[i], *e.spot) <= options.mergeMetres + 1e-6) {
                        same = &spots[i];
                        break;
                    }
            }
        if (same) {
            same->cells = std::max(same->cells, e.spot->cells);
            continue;
        }
        // Later spots are never stronger, so spots beyond the limit could only merge.
        if (static_cast<int>(spots.size()) >= options.max) continue;
        buckets[{br, bc}].push_back(spots.size());
        spots.push_back(*e.spot);
        spotMap.push_back(e.map);
    }
    return spots;
}

std::string HotspotName(const Hotspot& spot, int number) {
    char name[48];
    std::snprintf(name, sizeof name, "T%.1f m/s %03d", spot.climb(), number);
    return name;
}

std::string HotspotDescription(const Hotspot& spot) {
    char desc[160];
    std::snprintf(desc, sizeof desc, "Climb %.1f to %.1f m/s, time information %d of 15, %d cell%s",
                  spot.climb(), spot.climb() + mapfile::kClimbBand, spot.timeInformation,
                  spot.cells, spot.cells == 1 ? "" : "s");
    return desc;
}

std::string FormatHotspotsCup(const std::vector<Hotspot>& spots) {
    std::vector<cup::Waypoint> waypoints;
    for (const Hotspot& s : spots) {
        const int number = static_cast<int>(waypoints.size()) + 1;
        char code[16];
        std::snprintf(code, sizeof code, "T%03d", number);
        cup::Waypoint w;
        w.name = HotspotName(s, number);
        w.code = code;
        w.lat = s.lat;
        w.lon = s.lon;
        char elevation[32] = "0m";
        if (s.elevation) std::snprintf(elevation, sizeof elevation, "%.0fm", *s.elevation);
        w.elevation = elevation;
        w.style = cup::kPlainWaypoint;
        w.description = HotspotDescription(s);
        waypoints.push_back(std::move(w));
    }
    return cup::FormatCup(waypoints);
}

int SetElevations(std::vector<Hotspot>& spots, const terrain::Terrain& dem) {
    int off = 0;
    for (Hotspot& spot : spots)
        off += !(spot.elevation = dem.height(spot.lat, spot.lon));
    return off;
}

bool WriteHotspots(const std::vector<Hotspot>& spots, const std::string& out, std::string& error) {
    fileio::Error failure;
    if (fileio::WriteFileAtomically(out, FormatHotspotsCup(spots), failure)) return true;
    error = failure.message();
    return false;
}

} // namespace vylexport
