#include "mapbuild/Triggers.h"

#include "mapfile/Geo.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace mapbuild {

std::optional<TriggerPoint> FindTrigger(const terrain::Terrain& dem,
                                        const flightlog::AirSample& sample,
                                        const TriggerModel& model) {
    std::optional<double> ground = dem.height(sample.lat, sample.lon);
    if (!ground) return std::nullopt;
    // Metres of displacement per metre of height above the trigger's ground, east and north,
    // in the analysis's frame (its metres per degree).
    const double rise = std::max(static_cast<double>(sample.climb), model.minClimb);
    const double share = 0.5 * (1.0 + model.groundWindFraction);
    const double east = share * sample.driftEast / rise, north = share * sample.driftNorth / rise;
    const double perLat = 1.0 / mapfile::kMetresPerDegree;
    const double perLon = perLat / std::max(0.01, std::cos(sample.lat * std::numbers::pi / 180.0));
    TriggerPoint p{sample.lat, sample.lon, *ground};
    double above = std::max(0.0, sample.height - *ground);
    for (int k = 0; k < model.iterations; ++k) {
        p.lat = sample.lat - above * north * perLat;
        p.lon = sample.lon - above * east * perLon;
        ground = dem.height(p.lat, p.lon);
        if (!ground) return std::nullopt;
        p.ground = *ground;
        const double next = std::max(0.0, sample.height - *ground);
        const double moved = std::abs(next - above) * std::hypot(east, north);
        // On ground that rises steeply upwind, plain iteration swings about the answer:
        // after two steps each goes half way.
        above = k < 2 ? next : 0.5 * (above + next);
        if (moved < model.tolerance) break;
    }
    return p;
}

void FindTriggerPoints(flightlog::Flight& flight, const terrain::Terrain& dem, bool move,
                       const TriggerModel& model) {
    struct Sum {
        double seconds = 0.0, lat = 0.0, lon = 0.0;
    };
    std::vector<Sum> sums(flight.thermals.size());
    for (flightlog::AirSample& s : flight.air) {
        if (s.thermal < 0 || !std::isfinite(s.airVz)) continue;
        const auto trigger = FindTrigger(dem, s, model);
        if (trigger) {
            Sum& sum = sums[static_cast<std::size_t>(s.thermal)];
            sum.seconds += s.seconds;
            sum.lat += s.seconds * trigger->lat;
            sum.lon += s.seconds * trigger->lon;
        }
        if (!move) continue;
        if (!trigger) {
            s.thermal = kOffTerrain;
            continue;
        }
        s.lat = trigger->lat;
        s.lon = trigger->lon;
    }
    for (std::size_t k = 0; k < sums.size(); ++k) {
        if (!(sums[k].seconds > 0.0)) continue;
        flightlog::Thermal& t = flight.thermals[k];
        const double lat = sums[k].lat / sums[k].seconds, lon = sums[k].lon / sums[k].seconds;
        const auto ground = dem.height(lat, lon);
        if (!ground) continue;
        t.triggerLat = lat;
        t.triggerLon = lon;
        t.triggerGround = *ground;
    }
}

} // namespace mapbuild
