#pragma once
// Hotspots from the thermals pilots circled in (never from map cells): places where several
// flights found lift, ranked by how often and how well they worked, each with a short name for a
// flight computer's screen and a description in a pilot's words, written as CUP waypoints.
// Standard C++.

#include "cup/Cup.h"
#include "fileio/Files.h"
#include "thermaldb/ThermalDb.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace thermaldb {

struct HotspotOptions {
    // A thermal within this of a hotspot's centre belongs to it: a thermal's circles drift and
    // wander a few hundred metres around the source that set it off.
    double radiusMetres = 400.0;
    // Flights (not climbs) a place needs to be a hotspot: one flight's luck is no hotspot.
    int minFlights = 2;
    std::size_t max = 0; // hotspots kept at most, best first; 0: all
    // The ground's height (m) at a place where the thermals' trigger points give none, from a
    // terrain model; without it, or where it has no answer, the elevation stays unknown.
    std::function<std::optional<double>(double lat, double lon)> ground;
};

struct ThermalHotspot {
    double lat = 0.0, lon = 0.0;     // degrees: the mean of its thermals' places
    bool atTriggerPoints = false;    // placed by where the air left the ground, not the circles
    std::string name;                // "H001 2.3": rank and climb, at most 10 characters, unique
    std::optional<double> elevation; // the ground's height, m; unknown rather than 0
    std::string description;
    int climbs = 0;  // thermals
    int flights = 0; // distinct flights
    // Medians over its thermals: the glider's climb and the air's rise (m/s), base and top (m).
    double climb = 0.0, airRise = 0.0, base = 0.0, top = 0.0;
    int firstYear = 0, lastYear = 0; // of the thermals, UTC
    // Local solar hours the thermals were flown in (their middles): from firstHour:00 to
    // lastHour:00, lastHour exclusive.
    int firstHour = 0, lastHour = 0;
};

// The thermals are placed at their trigger points when every one has one, otherwise all at
// their centres (one rule for all, so that places compare). Greedy clustering: each thermal's
// neighbours within radiusMetres are counted; the thermal with most (then the strongest climb)
// seeds a hotspot, whose centre moves to the mean of the unclaimed thermals within radiusMetres
// of it (a few times, so that a seed at a cluster's edge does not split it); those thermals are
// claimed, and the next unclaimed seed follows. Hotspots with fewer than minFlights flights are
// dropped; the rest are ranked by flights, then median climb, and named in that order.
std::vector<ThermalHotspot> FindThermalHotspots(const std::vector<StoredThermal>& thermals,
                                                const HotspotOptions& options = {});

// Local solar time from longitude (the sun's mean time, 4 minutes a degree east of Greenwich),
// in hours 0 to 24: what the sun was doing matters for thermals, not the clock's time zone.
double SolarHour(std::int64_t utcSeconds, double lon);

// One plain waypoint a hotspot: its name, code "H001", elevation "412m" or empty when unknown,
// and the description.
std::vector<cup::Waypoint> HotspotWaypoints(const std::vector<ThermalHotspot>& hotspots);

// Writes the hotspots as a CUP file, atomically; false with error naming path and the reason.
bool WriteHotspotsCup(const std::vector<ThermalHotspot>& hotspots, const std::string& path,
                      fileio::Error& error);

} // namespace thermaldb
