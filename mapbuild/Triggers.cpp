#include "mapbuild/Triggers.h"

#include "mapfile/Geo.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace mapbuild {

namespace {

// Where the air of a sample came from for a given height above the trigger's ground: back
// along the column's lean, in the analysis's frame (its metres per degree).
class Lean {
public:
    Lean(const flightlog::AirSample& s, const TriggerModel& model)
        : lat_(s.lat), lon_(s.lon), perLat_(1.0 / mapfile::kMetresPerDegree),
          perLon_(perLat_ / std::max(0.01, std::cos(mapfile::Radians(s.lat)))) {
        const double rise = std::max(static_cast<double>(s.climb), model.minClimb);
        const double share = 0.5 * (1.0 + model.groundWindFraction);
        east_ = share * s.driftEast / rise;
        north_ = share * s.driftNorth / rise;
        perMetre_ = std::sqrt(east_ * east_ + north_ * north_);
    }
    void at(double above, double& lat, double& lon) const {
        lat = lat_ - above * north_ * perLat_;
        lon = lon_ - above * east_ * perLon_;
    }
    // Metres sideways per metre up.
    double perMetre() const { return perMetre_; }
    // Metres between two points near the sample.
    double metres(double lat1, double lon1, double lat2, double lon2) const {
        const double y = (lat1 - lat2) / perLat_, x = (lon1 - lon2) / perLon_;
        return std::sqrt(x * x + y * y);
    }

private:
    double lat_, lon_, perLat_, perLon_;
    double east_ = 0.0, north_ = 0.0, perMetre_ = 0.0;
};

} // namespace

namespace {

std::optional<TriggerPoint> FindTrigger(const terrain::Terrain& dem,
                                        const flightlog::AirSample& sample, const Lean& lean,
                                        const TriggerModel& model, double groundGuess) {
    std::optional<double> ground =
        std::isfinite(groundGuess) ? groundGuess : dem.height(sample.lat, sample.lon);
    if (!ground) return std::nullopt;
    TriggerPoint p{sample.lat, sample.lon, *ground};
    double above = std::max(0.0, sample.height - *ground);
    for (int k = 0; k < model.iterations; ++k) {
        lean.at(above, p.lat, p.lon);
        ground = dem.height(p.lat, p.lon);
        if (!ground) return std::nullopt;
        p.ground = *ground;
        const double next = std::max(0.0, sample.height - *ground);
        const double moved = std::abs(next - above) * lean.perMetre();
        // On ground that rises steeply upwind, plain iteration swings about the answer:
        // after two steps each goes half way.
        above = k < 2 ? next : 0.5 * (above + next);
        if (moved < model.tolerance) break;
    }
    return p;
}

} // namespace

std::optional<TriggerPoint> FindTrigger(const terrain::Terrain& dem,
                                        const flightlog::AirSample& sample,
                                        const TriggerModel& model, double groundGuess) {
    return FindTrigger(dem, sample, Lean(sample, model), model, groundGuess);
}

void FindTriggerPoints(flightlog::Flight& flight, const terrain::Terrain& dem, bool move,
                       const TriggerModel& model) {
    struct Sum {
        double seconds = 0.0, lat = 0.0, lon = 0.0;
        std::optional<TriggerPoint> near; // the last one whose ground was looked up
    };
    std::vector<Sum> sums(flight.thermals.size());
    for (flightlog::AirSample& s : flight.air) {
        if (s.thermal < 0 || !std::isfinite(s.airVz)) continue;
        Sum& sum = sums[static_cast<std::size_t>(s.thermal)];
        // The samples of a thermal, a second or so apart, rise a metre or two and their
        // trigger points move by a few: near the last one looked up, its ground stands.
        std::optional<TriggerPoint> trigger;
        const Lean lean(s, model);
        if (sum.near) {
            TriggerPoint p{0.0, 0.0, sum.near->ground};
            lean.at(std::max(0.0, s.height - p.ground), p.lat, p.lon);
            if (lean.metres(p.lat, p.lon, sum.near->lat, sum.near->lon) < model.sameGround)
                trigger = p;
        }
        if (!trigger) {
            trigger =
                FindTrigger(dem, s, lean, model,
                            sum.near ? sum.near->ground : std::numeric_limits<double>::quiet_NaN());
            sum.near = trigger;
        }
        if (trigger) {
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
