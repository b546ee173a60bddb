/*
 * Groups thermals that lie close together into hotspots, ranks them and writes them as waypoints
 * of a CUP file. FindThermalHotspots picks one point per thermal, uses Grid to count neighbours,
 * and lets the busiest points gather the unclaimed thermals around them. Summarise condenses each
 * group into medians and ranges, and groups with too few flights are dropped before ranking and
 * naming. HotspotWaypoints and WriteHotspotsCup then turn the ranked list into the file, relying
 * on its order for the codes. The vectors of thermals, points, neighbour counts and claims all
 * share one index.
 */
#include "thermaldb/ThermalHotspots.h"

#include "mapfile/Geo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <set>
#include <tuple>
#include <unordered_map>

namespace thermaldb {

namespace {

// How often a group's centre is moved to the mean of its members. The number is fixed, so the
// search ends whether or not the centre has settled.
constexpr int kCentreSteps = 3;

struct Point {
    double lat, lon;
};

// Works on its own copy, because nth_element reorders the values. For 4, 1, 3, 2 the upper middle
// is 3 and the lower 2, giving 2.5; no values give 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid),
                     values.end());
    const double upper = values[mid];
    if (values.size() % 2 == 1) return upper;
    // nth_element leaves the smaller half before mid in no order, so its largest value has to be
    // searched for.
    const double lower =
        *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return (lower + upper) / 2.0;
}

// UtcDate pads the year to four digits, so its first four characters are the year for 0 to 9999.
int UtcYear(std::int64_t utcSeconds) {
    return std::atoi(UtcDate(utcSeconds).substr(0, 4).c_str());
}

// The thermals' places in a grid of cells at least radius wide everywhere in the data, so that
// a thermal's neighbours within radius lie in its cell and the eight around it.
class Grid {
public:
    // radius must be above zero, as cellOf divides by the steps made from it. The longitude step
    // is set at the latitude farthest from the equator, where a degree is shortest: at 60 degrees
    // it is twice latStep_. The cap of 89 keeps the cosine away from zero.
    Grid(const std::vector<Point>& points, double radius) : points_(points) {
        double widest = 0.0;
        for (const Point& p : points)
            widest = std::max(widest, std::abs(p.lat));
        widest = std::min(widest, 89.0);
        latStep_ = radius / mapfile::kMetresPerDegree;
        lonStep_ = latStep_ / std::cos(mapfile::Radians(widest));
        for (std::size_t i = 0; i < points.size(); ++i)
            cells_[key(cellOf(points[i]))].push_back(i);
    }

    // Calls f(index) for every point within radius metres of p (by the local flat reckoning,
    // which is exact enough over a few hundred metres).
    template <class F> void near(const Point& p, double radius, F&& f) const {
        // Looking one cell each way is enough only while radius is no larger than the one the grid
        // was built with. If p is itself one of the points, it is reported too.
        const auto [row, col] = cellOf(p);
        const double cosLat = std::cos(mapfile::Radians(p.lat));
        for (std::int64_t r = row - 1; r <= row + 1; ++r)
            for (std::int64_t c = col - 1; c <= col + 1; ++c) {
                const auto it = cells_.find(key({r, c}));
                if (it == cells_.end()) continue;
                for (std::size_t i : it->second) {
                    const double dy = (points_[i].lat - p.lat) * mapfile::kMetresPerDegree;
                    const double dx = (points_[i].lon - p.lon) * mapfile::kMetresPerDegree * cosLat;
                    if (dx * dx + dy * dy <= radius * radius) f(i);
                }
            }
    }

private:
    // Rounds down and does not cut off towards zero, which would merge the cells on both sides of
    // 0 into one of double width: -0.2 goes to cell -1 and 0.2 to cell 0.
    std::pair<std::int64_t, std::int64_t> cellOf(const Point& p) const {
        return {static_cast<std::int64_t>(std::floor(p.lat / latStep_)),
                static_cast<std::int64_t>(std::floor(p.lon / lonStep_))};
    }
    // Unsigned arithmetic lets negative rows and the product wrap in a defined way. Cells that
    // share a key share a list, and the distance test in near drops the far points.
    static std::uint64_t key(std::pair<std::int64_t, std::int64_t> cell) {
        return static_cast<std::uint64_t>(cell.first) * 0x9E3779B97F4A7C15ull ^
               static_cast<std::uint64_t>(cell.second);
    }
    // A reference and no copy, so the points must outlive the grid and stay unchanged.
    const std::vector<Point>& points_;
    double latStep_ = 1.0, lonStep_ = 1.0;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> cells_;
};

// The last hour is the end of the span and not the last hour begun, as Summarise has already added
// one. A single year is printed once, several as "2015-2019".
std::string Describe(const ThermalHotspot& h) {
    char years[32];
    if (h.firstYear == h.lastYear)
        std::snprintf(years, sizeof years, "%d", h.firstYear);
    else
        std::snprintf(years, sizeof years, "%d-%d", h.firstYear, h.lastYear);
    char text[320];
    std::snprintf(text, sizeof text,
                  "Expect %.1f m/s (air rising %.1f m/s). %d climb%s by %d flight%s, %s, "
                  "%02d-%02dh solar time. Base %.0f m, top %.0f m",
                  h.climb, h.airRise, h.climbs, h.climbs == 1 ? "" : "s", h.flights,
                  h.flights == 1 ? "" : "s", years, h.firstHour, h.lastHour, h.base, h.top);
    return text;
}

// Keeps names to ten characters by leaving out the climb when it does not fit: "H001 2.5" stays,
// while "H1000 -12.5" would have eleven and becomes "H1000".
std::string Name(std::size_t rank, double climb) {
    char name[64];
    std::snprintf(name, sizeof name, "H%03zu %.1f", rank, climb);
    if (std::string(name).size() > 10) std::snprintf(name, sizeof name, "H%03zu", rank);
    return name;
}

} // namespace

// The sun moves 15 degrees an hour, or 240 seconds of time for each degree. 12:00 UTC at 15
// degrees east gives 13.0; 00:00 UTC at 15 degrees west gives -3600 seconds, which the added day
// turns into 23.0.
double SolarHour(std::int64_t utcSeconds, double lon) {
    double seconds = std::fmod(static_cast<double>(utcSeconds) + lon * 240.0, 86400.0);
    if (seconds < 0.0) seconds += 86400.0;
    return seconds / 3600.0;
}

// What the thermals of one hotspot say: its flights, climbs, years, hours, base and top, and
// the ground's height under it.
ThermalHotspot Summarise(const std::vector<std::size_t>& members,
                         const std::vector<StoredThermal>& thermals,
                         const std::vector<Point>& points, Point centre, bool atTriggers,
                         const HotspotOptions& options) {
    // A set, because one flight may have climbed here several times: h.flights counts distinct
    // fingerprints, h.climbs every member.
    std::set<std::uint64_t> flights;
    std::vector<double> climbs, airRises, bases, tops, grounds;
    ThermalHotspot h;
    h.lat = centre.lat;
    h.lon = centre.lon;
    h.atTriggerPoints = atTriggers;
    // A start above any year, so that the first member replaces it. The caller passes at least one
    // member, so this value does not reach the result.
    h.firstYear = 1 << 30;
    double firstHour = 24.0, lastHour = 0.0;
    for (std::size_t i : members) {
        const ThermalRecord& t = thermals[i].thermal;
        flights.insert(thermals[i].flight);
        climbs.push_back(t.climb);
        airRises.push_back(t.airRise);
        bases.push_back(t.base);
        tops.push_back(t.top);
        // NaN heights are kept out because they would break the ordering Median relies on.
        if (t.trigger && std::isfinite(t.trigger->ground)) grounds.push_back(t.trigger->ground);
        // Year and hour are taken from the middle of the climb.
        const std::int64_t middle = t.start + t.duration / 2;
        h.firstYear = std::min(h.firstYear, UtcYear(middle));
        h.lastYear = std::max(h.lastYear, UtcYear(middle));
        const double hour = SolarHour(middle, points[i].lon);
        firstHour = std::min(firstHour, hour);
        lastHour = std::max(lastHour, hour);
    }
    h.flights = static_cast<int>(flights.size());
    h.climbs = static_cast<int>(members.size());
    h.climb = Median(climbs);
    h.airRise = Median(airRises);
    h.base = Median(bases);
    h.top = Median(tops);
    h.firstHour = static_cast<int>(std::floor(firstHour));
    // The end of the last hour begun: middles from 12.3 to 14.6 give 12 to 15, and 23.5 gives 24.
    h.lastHour = std::min(24, static_cast<int>(std::floor(lastHour)) + 1);
    // The ground under the sources when the hotspot stands on them; otherwise asked of the
    // terrain at its place.
    if (atTriggers && !grounds.empty())
        h.elevation = Median(grounds);
    else if (options.ground)
        h.elevation = options.ground(h.lat, h.lon);
    // A height that is not finite counts as unknown, and HotspotWaypoints then writes none.
    if (h.elevation && !std::isfinite(*h.elevation)) h.elevation.reset();
    return h;
}

std::vector<ThermalHotspot> FindThermalHotspots(const std::vector<StoredThermal>& thermals,
                                                const HotspotOptions& options) {
    // Trigger points are used when all thermals have one. Otherwise all are placed by their
    // centres, so that the two kinds of position are not mixed in one group.
    const bool atTriggers =
        !thermals.empty() &&
        std::all_of(thermals.begin(), thermals.end(),
                    [](const StoredThermal& t) { return t.thermal.trigger.has_value(); });
    std::vector<Point> points;
    points.reserve(thermals.size());
    for (const StoredThermal& t : thermals)
        points.push_back(atTriggers ? Point{t.thermal.trigger->lat, t.thermal.trigger->lon}
                                    : Point{t.thermal.lat, t.thermal.lon});
    const double radius = std::max(1.0, options.radiusMetres); // the grid needs a cell size
    const Grid grid(points, radius);

    // Seeds: most neighbours first, then the strongest climb, then the input's order.
    std::vector<int> neighbours(points.size(), 0);
    // Each point finds itself too, so a thermal on its own counts 1.
    for (std::size_t i = 0; i < points.size(); ++i)
        grid.near(points[i], radius, [&](std::size_t) { ++neighbours[i]; });
    std::vector<std::size_t> seeds(points.size());
    for (std::size_t i = 0; i < seeds.size(); ++i)
        seeds[i] = i;
    // Negated values sort the largest first. The index as last key makes the order, and so the
    // grouping, repeatable.
    std::sort(seeds.begin(), seeds.end(), [&](std::size_t a, std::size_t b) {
        return std::make_tuple(-neighbours[a], -thermals[a].thermal.climb, a) <
               std::make_tuple(-neighbours[b], -thermals[b].thermal.climb, b);
    });

    std::vector<bool> claimed(points.size(), false);
    std::vector<ThermalHotspot> hotspots;
    std::vector<std::size_t> members;
    for (std::size_t seed : seeds) {
        if (claimed[seed]) continue;
        Point centre = points[seed];
        for (int step = 0; step < kCentreSteps; ++step) {
            // Members are gathered afresh around the moved centre, so a thermal may join or leave
            // from step to step. The final centre is the mean of the last gathering.
            members.clear();
            grid.near(centre, radius, [&](std::size_t i) {
                if (!claimed[i]) members.push_back(i);
            });
            // The seed is still unclaimed here, so it can stand in as the one member, which also
            // keeps n above zero.
            if (members.empty()) members.push_back(seed); // the mean moved off every thermal
            Point mean{0.0, 0.0};
            for (std::size_t i : members) {
                mean.lat += points[i].lat;
                mean.lon += points[i].lon;
            }
            const double n = static_cast<double>(members.size());
            centre = {mean.lat / n, mean.lon / n};
        }

        // Claimed before the test on minFlights, so the thermals of a dropped group are not
        // offered to later seeds. A seed the centre has drifted away from stays free for another
        // group.
        for (std::size_t i : members)
            claimed[i] = true;
        ThermalHotspot h = Summarise(members, thermals, points, centre, atTriggers, options);
        if (h.flights < options.minFlights) continue;
        hotspots.push_back(std::move(h));
    }

    // Most flights first, then the stronger climb, more climbs, the more northerly and the more
    // westerly place.
    std::sort(hotspots.begin(), hotspots.end(),
              [](const ThermalHotspot& a, const ThermalHotspot& b) {
                  return std::make_tuple(-a.flights, -a.climb, -a.climbs, -a.lat, a.lon) <
                         std::make_tuple(-b.flights, -b.climb, -b.climbs, -b.lat, b.lon);
              });
    // A max of 0 means no limit. Names are given after the cut, so the ranks run from 1 without
    // gaps.
    if (options.max > 0 && hotspots.size() > options.max) hotspots.resize(options.max);
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        hotspots[i].name = Name(i + 1, hotspots[i].climb);
        hotspots[i].description = Describe(hotspots[i]);
    }
    return hotspots;
}

// The code repeats the rank from the position in the list, so the list has to come in the order
// FindThermalHotspots returned for code and name to agree.
std::vector<cup::Waypoint> HotspotWaypoints(const std::vector<ThermalHotspot>& hotspots) {
    std::vector<cup::Waypoint> waypoints;
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        const ThermalHotspot& h = hotspots[i];
        cup::Waypoint w;
        w.name = h.name;
        char code[32];
        std::snprintf(code, sizeof code, "H%03zu", i + 1);
        w.code = code;
        w.lat = h.lat;
        w.lon = h.lon;
        // Written as whole metres with the unit, 412.6 as "413m"; an unknown height leaves the
        // field as it is.
        if (h.elevation) {
            char elevation[32];
            std::snprintf(elevation, sizeof elevation, "%.0fm", *h.elevation);
            w.elevation = elevation;
        }
        w.style = cup::kPlainWaypoint;
        w.description = h.description;
        waypoints.push_back(std::move(w));
    }
    return waypoints;
}

// An empty list is written as well, replacing what stood at path; false means that fileio could
// not write and has set error.
bool WriteHotspotsCup(const std::vector<ThermalHotspot>& hotspots, const std::string& path,
                      fileio::Error& error) {
    return fileio::WriteFileAtomically(path, cup::FormatCup(HotspotWaypoints(hotspots)), error);
}

} // namespace thermaldb
