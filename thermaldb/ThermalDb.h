#pragma once
// The thermal database beside a map (MAP.vyldb next to MAP.vyl): the flights behind the map and
// every thermal they circled in, in an SQLite file with an R*Tree index on the thermals'
// positions, so that "which thermals lie within R metres of here" answers at once even for an
// archive. Flights are keyed by their fingerprint and written in its order, each once, so that
// the same flights give the same rows however the logs were split or ordered. Standard C++ and
// SQLite.
//
// The layout (version kLayoutVersion):
//   meta(key TEXT PRIMARY KEY, value TEXT)    'layout' -> version, 'built_by' -> the program
//   flights(id INTEGER PRIMARY KEY,           1.. in fingerprint order
//           fingerprint TEXT UNIQUE,          16 hex digits, so that text order is number order
//           log, date ('YYYY-MM-DD' of the take-off, UTC), glider_type, pilot (NULL unless
//           pilots' names were asked for), aircraft_kind, polar,
//           takeoff_time, landing_time (UTC seconds), takeoff_lat, takeoff_lon,
//           landing_lat, landing_lon (degrees))
//   thermals(id INTEGER PRIMARY KEY,          1.. by flight, then start
//            flight REFERENCES flights(id), start (UTC seconds), duration (s),
//            lat, lon (its centre, degrees), climb (the glider's mean climb, m/s),
//            air_rise (the air's, m/s), base, top (m), trigger_lat, trigger_lon,
//            trigger_ground (m; NULL without a terrain model))
//   thermal_positions USING rtree(id = thermals.id, min_lat, max_lat, min_lon, max_lon)

#include "fileio/Files.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace thermaldb {

inline constexpr int kLayoutVersion = 1;

// Where a thermal's air left the ground, found with a terrain model, and the ground's height
// there.
struct TriggerPoint {
    double lat = 0.0, lon = 0.0; // degrees
    double ground = 0.0;         // m above sea level
    bool operator==(const TriggerPoint&) const = default;
};

struct ThermalRecord {
    std::int64_t start = 0;    // UTC seconds
    std::int64_t duration = 0; // s
    double lat = 0.0;          // its centre, degrees north
    double lon = 0.0;          // degrees east
    double climb = 0.0;        // the glider's mean climb, m/s
    double airRise = 0.0;      // the air's vertical speed in it, m/s
    double base = 0.0;         // height at its start, m
    double top = 0.0;          // height at its end, m
    std::optional<TriggerPoint> trigger;
    bool operator==(const ThermalRecord&) const = default;
};

struct Place {
    double lat = 0.0, lon = 0.0; // degrees
    bool operator==(const Place&) const = default;
};

struct FlightRecord {
    std::uint64_t fingerprint = 0;
    std::string log; // the log's path as it was given
    std::string gliderType;
    std::optional<std::string> pilot; // from the log's header; stored only when asked for
    std::string aircraftKind;         // "glider", "paraglider", "hang glider", ...
    std::string polar;                // the polar the flight was read with
    std::int64_t takeoffTime = 0;     // UTC seconds
    std::int64_t landingTime = 0;
    Place takeoff, landing;
    std::vector<ThermalRecord> thermals; // empty when read back by ThermalDb::flights()
    bool operator==(const FlightRecord&) const = default;
};

struct WriteOptions {
    // Pilots' names are personal: without this every pilot is NULL.
    bool pilotNames = false;
    std::string builtBy; // the program and its version, "vyl-build 2.0.0.6"
};

// Writes the database of flights to target: made in one transaction in memory, then written
// atomically (fileio), so that target is the old file or the whole new one and a killed program
// leaves no temporary file. It takes about as much memory as the file.
// Flights may come in any order and the same fingerprint more than once (copies of a log, the
// shares of several threads or partials): each is written once, the copy whose log path sorts
// first, and a flight's thermals in order of their start. False with error naming target and
// the reason.
bool WriteThermalDb(const std::string& target, std::vector<FlightRecord> flights,
                    const WriteOptions& options, fileio::Error& error);

// "YYYY-MM-DD" of UTC seconds, as the flights' date column holds it.
std::string UtcDate(std::int64_t utcSeconds);

struct StoredThermal {
    std::int64_t id = 0;       // thermals.id
    std::int64_t flightId = 0; // flights.id
    std::uint64_t flight = 0;  // its flight's fingerprint
    double metres = 0.0;       // from the point asked about (thermalsNear only)
    ThermalRecord thermal;
};

// A thermal database opened read-only, for one thread at a time (it keeps its prepared query).
// Queries throw std::runtime_error naming the file when it cannot be read.
class ThermalDb {
public:
    // Nothing, with error set, when path is missing, no SQLite file or no thermal database of
    // a layout this program reads.
    static std::unique_ptr<ThermalDb> Open(const std::string& path, fileio::Error& error);
    ~ThermalDb();
    ThermalDb(const ThermalDb&) = delete;
    ThermalDb& operator=(const ThermalDb&) = delete;

    int layoutVersion() const { return layout_; }
    const std::string& builtBy() const { return builtBy_; }

    // All flights in fingerprint order (flights.id - 1 is the index), without their thermals.
    std::vector<FlightRecord> flights() const;
    // All thermals in id order.
    std::vector<StoredThermal> thermals() const;
    // The thermals whose centre lies within radius metres of (lat, lon) on the mean Earth
    // sphere, nearest first (then by id): the R*Tree's box first, then the exact distance.
    std::vector<StoredThermal> thermalsNear(double lat, double lon, double radiusMetres) const;

private:
    struct Handles;
    explicit ThermalDb(std::string path);
    std::string path_;
    std::unique_ptr<Handles> handles_;
    int layout_ = 0;
    std::string builtBy_;
};

// Distance in metres between two points on the mean Earth sphere (haversine).
double DistanceMetres(double lat1, double lon1, double lat2, double lon2);

} // namespace thermaldb
