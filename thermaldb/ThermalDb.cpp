/*
 * Turns flight records into an SQLite database file and reads such a file back. For writing,
 * WriteThermalDb puts the flights in a fixed order, WriteInto fills a database held in memory
 * within one transaction, and the finished bytes go to fileio in one piece. For reading,
 * ThermalDb::Open checks the layout before it hands out a ThermalDb, and prepares the box query
 * that thermalsNear runs again for each question. ReadThermal decodes the rows of both thermal
 * queries, so its column numbers and kThermalColumns have to change together. Failures while
 * writing or opening come back through fileio::Error, while the later queries throw.
 */
#include "thermaldb/ThermalDb.h"

#include "mapfile/Geo.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <sqlite3.h>

namespace thermaldb {

namespace {

constexpr double kDegrees = mapfile::kRadiansPerDegree;
// The sphere of mapfile's metres per degree (6371 km).
constexpr double kEarthRadius = mapfile::kMetresPerDegree / kDegrees;

// sqlite3_close refuses a connection that still has unfinalized statements and leaves it open, so
// a Db has to outlive the Statements prepared on it.
struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

// Zero-padded to 16 lower-case digits, the one form ParseFingerprint accepts: 255 becomes
// "00000000000000ff". The 17th byte holds the terminating zero.
std::string HexFingerprint(std::uint64_t fingerprint) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, fingerprint);
    return text;
}

// The inverse of HexFingerprint, and as strict: NULL, an upper-case digit or a length other than
// 16 gives false. With a wrong length out has already been overwritten, so it counts only when the
// result is true.
bool ParseFingerprint(const unsigned char* text, std::uint64_t& out) {
    if (!text) return false;
    std::uint64_t value = 0;
    int digits = 0;
    for (; text[digits] != 0; ++digits) {
        const unsigned char c = text[digits];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else
            return false;
        // Each digit moves the earlier ones up by four bits, so "ff" at the end adds 15 and then
        // makes 15 * 16 + 15 = 255.
        value = value << 4 | static_cast<std::uint64_t>(v);
    }
    out = value;
    return digits == 16;
}

// The R*Tree keeps 32-bit floats rounded outwards; its boxes are widened by this much more so
// that the exact distance alone decides.
constexpr double kBoxMarginDegrees = 1e-5;

// WriteInto's INSERTs into flights, thermals and thermal_positions name no columns, so the order
// here is the order of their parameters. Open accepts one layout number exactly, so a change to
// these tables needs a new kLayoutVersion. The columns without NOT NULL, pilot and the three
// trigger ones, are those WriteInto may leave NULL.
const char* const kSchema = R"(
CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE flights(
  id INTEGER PRIMARY KEY,
  fingerprint TEXT NOT NULL UNIQUE,
  log TEXT NOT NULL,
  date TEXT NOT NULL,
  glider_type TEXT NOT NULL,
  pilot TEXT,
  aircraft_kind TEXT NOT NULL,
  polar TEXT NOT NULL,
  takeoff_time INTEGER NOT NULL,
  landing_time INTEGER NOT NULL,
  takeoff_lat REAL NOT NULL, takeoff_lon REAL NOT NULL,
  landing_lat REAL NOT NULL, landing_lon REAL NOT NULL);
CREATE TABLE thermals(
  id INTEGER PRIMARY KEY,
  flight INTEGER NOT NULL REFERENCES flights(id),
  start INTEGER NOT NULL,
  duration INTEGER NOT NULL,
  lat REAL NOT NULL, lon REAL NOT NULL,
  climb REAL NOT NULL,
  air_rise REAL NOT NULL,
  base REAL NOT NULL, top REAL NOT NULL,
  trigger_lat REAL, trigger_lon REAL, trigger_ground REAL);
CREATE INDEX thermals_by_flight ON thermals(flight);
CREATE VIRTUAL TABLE thermal_positions USING rtree(id, min_lat, max_lat, min_lon, max_lon);
)";

class Writer {
public:
    explicit Writer(sqlite3* db) : db_(db) {}

    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // Returns an empty Statement when SQLite rejects the text. As names are resolved here, the
    // tables must exist before the statements that use them are prepared.
    Statement prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) != SQLITE_OK) return nullptr;
        return Statement(s);
    }

    // Runs a bound statement to its end and resets it for the next row.
    bool step(sqlite3_stmt* s) {
        // The result is kept before the reset, and the bindings are cleared so that no value of
        // one row can slip into the next. A statement that yields a row would count as failed, so
        // this suits the INSERTs and not a SELECT.
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3* db_;
};

// SQLITE_TRANSIENT makes SQLite copy the text during the call. That is needed because callers pass
// temporaries, such as the result of HexFingerprint, which are gone before the statement is
// stepped.
void BindText(sqlite3_stmt* s, int i, const std::string& text) {
    sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A missing value is stored as NULL and not as 0, which would be a valid coordinate or height.
void BindOptional(sqlite3_stmt* s, int i, const std::optional<double>& value) {
    if (value)
        sqlite3_bind_double(s, i, *value);
    else
        sqlite3_bind_null(s, i);
}

// Sorted by fingerprint, each once (the copy whose log sorts first), each flight's thermals by
// start: the order does not depend on how the flights were gathered.
void Normalise(std::vector<FlightRecord>& flights) {
    // std::unique drops only neighbours and keeps the first of each run, so the sort has to come
    // first and its second key, the log, picks the copy that stays. Fingerprints 7 (log "b"), 3
    // and 7 (log "a") end as 3 and 7 (log "a").
    std::sort(flights.begin(), flights.end(), [](const FlightRecord& a, const FlightRecord& b) {
        return std::tie(a.fingerprint, a.log) < std::tie(b.fingerprint, b.log);
    });
    flights.erase(std::unique(flights.begin(), flights.end(),
                              [](const FlightRecord& a, const FlightRecord& b) {
                                  return a.fingerprint == b.fingerprint;
                              }),
                  flights.end());
    // Thermals that agree in all four keys keep the order they were given in.
    for (FlightRecord& f : flights)
        std::stable_sort(f.thermals.begin(), f.thermals.end(),
                         [](const ThermalRecord& a, const ThermalRecord& b) {
                             return std::tie(a.start, a.duration, a.lat, a.lon) <
                                    std::tie(b.start, b.duration, b.lat, b.lon);
                         });
}

// The database made in memory, as one block of the file's bytes: the file itself is then
// written like every other of the project's (fileio: no name until complete), so a build killed
// while writing leaves no temporary file, which a database opened by path would.
bool WriteInto(sqlite3* db, const std::vector<FlightRecord>& flights, const WriteOptions& options,
               std::string& why) {
    Writer w(db);
    // Gives false so that it can stand in a return statement. No ROLLBACK is needed after a
    // failure, because WriteThermalDb then discards the whole in-memory database.
    const auto fail = [&] {
        why = sqlite3_errmsg(db);
        return false;
    };
    if (!w.exec("PRAGMA journal_mode=MEMORY; BEGIN;")) return fail();
    if (!w.exec(kSchema)) return fail();

    Statement meta = w.prepare("INSERT INTO meta(key, value) VALUES(?, ?)");
    if (!meta) return fail();
    for (const auto& [key, value] :
         {std::pair<std::string, std::string>{"layout", std::to_string(kLayoutVersion)},
          {"built_by", options.builtBy}}) {
        BindText(meta.get(), 1, key);
        BindText(meta.get(), 2, value);
        if (!w.step(meta.get())) return fail();
    }

    Statement flight = w.prepare(
        "INSERT INTO flights VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    Statement thermal = w.prepare(
        "INSERT INTO thermals VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // The R*Tree stores boxes, so a thermal's centre goes in as a box whose minimum and maximum
    // are the same: ?2 is the latitude twice, ?3 the longitude twice.
    Statement position = w.prepare("INSERT INTO thermal_positions VALUES(?1, ?2, ?2, ?3, ?3)");
    if (!flight || !thermal || !position) return fail();
    // Both counters are raised before use, so ids start at 1. thermalId runs on across flights:
    // with two thermals in the first flight and three in the second, the ids are 1 to 2 and 3 to
    // 5. Since Normalise has fixed the order, the same flights get the same ids again.
    std::int64_t flightId = 0, thermalId = 0;
    for (const FlightRecord& f : flights) {
        sqlite3_stmt* s = flight.get();
        sqlite3_bind_int64(s, 1, ++flightId);
        BindText(s, 2, HexFingerprint(f.fingerprint));
        BindText(s, 3, f.log);
        BindText(s, 4, UtcDate(f.takeoffTime));
        BindText(s, 5, f.gliderType);
        // A name is stored when the caller asked for names and the flight has one; in both other
        // cases the column is NULL.
        if (options.pilotNames && f.pilot)
            BindText(s, 6, *f.pilot);
        else
            sqlite3_bind_null(s, 6);
        BindText(s, 7, f.aircraftKind);
        BindText(s, 8, f.polar);
        sqlite3_bind_int64(s, 9, f.takeoffTime);
        sqlite3_bind_int64(s, 10, f.landingTime);
        sqlite3_bind_double(s, 11, f.takeoff.lat);
        sqlite3_bind_double(s, 12, f.takeoff.lon);
        sqlite3_bind_double(s, 13, f.landing.lat);
        sqlite3_bind_double(s, 14, f.landing.lon);
        if (!w.step(s)) return fail();
        for (const ThermalRecord& t : f.thermals) {
            s = thermal.get();
            sqlite3_bind_int64(s, 1, ++thermalId);
            sqlite3_bind_int64(s, 2, flightId);
            sqlite3_bind_int64(s, 3, t.start);
            sqlite3_bind_int64(s, 4, t.duration);
            sqlite3_bind_double(s, 5, t.lat);
            sqlite3_bind_double(s, 6, t.lon);
            sqlite3_bind_double(s, 7, t.climb);
            sqlite3_bind_double(s, 8, t.airRise);
            sqlite3_bind_double(s, 9, t.base);
            sqlite3_bind_double(s, 10, t.top);
            // The three trigger columns are filled from the same optional, so a thermal without a
            // trigger point leaves all of them NULL.
            BindOptional(s, 11, t.trigger ? std::optional(t.trigger->lat) : std::nullopt);
            BindOptional(s, 12, t.trigger ? std::optional(t.trigger->lon) : std::nullopt);
            BindOptional(s, 13, t.trigger ? std::optional(t.trigger->ground) : std::nullopt);
            if (!w.step(s)) return fail();
            // The position row takes the thermal's own id, by which thermalsNear joins the two
            // tables.
            s = position.get();
            sqlite3_bind_int64(s, 1, thermalId);
            sqlite3_bind_double(s, 2, t.lat);
            sqlite3_bind_double(s, 3, t.lon);
            if (!w.step(s)) return fail();
        }
    }
    // COMMIT can fail too; fail() then records the reason and supplies the false.
    return w.exec("COMMIT") || fail();
}

// The columns every thermal query selects, in this order.
constexpr const char* kThermalColumns =
    "t.id, t.flight, f.fingerprint, t.start, t.duration, t.lat, t.lon, t.climb, t.air_rise, "
    "t.base, t.top, t.trigger_lat, t.trigger_lon, t.trigger_ground";

// The numbers follow kThermalColumns, whose prefixes t and f each query must give to thermals and
// flights. False means that the fingerprint did not parse, and out is then only partly filled. The
// field metres is left for the caller to set.
bool ReadThermal(sqlite3_stmt* s, StoredThermal& out) {
    out.id = sqlite3_column_int64(s, 0);
    out.flightId = sqlite3_column_int64(s, 1);
    if (!ParseFingerprint(sqlite3_column_text(s, 2), out.flight)) return false;
    ThermalRecord& t = out.thermal;
    t.start = sqlite3_column_int64(s, 3);
    t.duration = sqlite3_column_int64(s, 4);
    t.lat = sqlite3_column_double(s, 5);
    t.lon = sqlite3_column_double(s, 6);
    t.climb = sqlite3_column_double(s, 7);
    t.airRise = sqlite3_column_double(s, 8);
    t.base = sqlite3_column_double(s, 9);
    t.top = sqlite3_column_double(s, 10);
    // thermalsNear reads row after row into the same object, so a trigger from the row before has
    // to be removed first.
    t.trigger.reset();
    // All three values must be there for a trigger point to be made. SQLite stores a bound NaN as
    // NULL, so a trigger whose ground height was NaN is read back as no trigger.
    if (sqlite3_column_type(s, 11) != SQLITE_NULL && sqlite3_column_type(s, 12) != SQLITE_NULL &&
        sqlite3_column_type(s, 13) != SQLITE_NULL)
        t.trigger = TriggerPoint{sqlite3_column_double(s, 11), sqlite3_column_double(s, 12),
                                 sqlite3_column_double(s, 13)};
    return true;
}

// NULL becomes an empty string. The text is fetched before its length, so that
// sqlite3_column_bytes counts the UTF-8 form just returned.
std::string ColumnText(sqlite3_stmt* s, int i) {
    const unsigned char* text = sqlite3_column_text(s, i);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
                : std::string();
}

} // namespace

std::string UtcDate(std::int64_t utcSeconds) {
    // Days to civil date (proleptic Gregorian), after Howard Hinnant's "chrono-compatible
    // low-level date algorithms".
    std::int64_t days = utcSeconds / 86400;
    // Division rounds towards zero, but days must round down: -1 second gives day 0 with remainder
    // -1, which becomes day -1, 1969-12-31.
    if (utcSeconds % 86400 < 0) --days;
    // Years are counted from 1 March here, which puts the leap day at the end of a year. For 0
    // seconds z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which gives d = 1, m = 1
    // and y = 369 + 1600 + 1 = 1970.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March, so 10 and 11 are January and February. They belong to the next
    // civil year, hence the 1 added to y.
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04" PRId64 "-%02" PRId64 "-%02" PRId64, y, m, d);
    return text;
}

// Longitudes on either side of the antimeridian need no wrapping, since the squared sine of half
// the difference is the same after a full turn. Two points one degree of latitude apart come out
// at mapfile::kMetresPerDegree.
double DistanceMetres(double lat1, double lon1, double lat2, double lon2) {
    const double p1 = lat1 * kDegrees, p2 = lat2 * kDegrees;
    const double dp = p2 - p1, dl = (lon2 - lon1) * kDegrees;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                     std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // For nearly opposite points rounding can lift a just above 1, where asin would give NaN.
    return 2.0 * kEarthRadius * std::asin(std::sqrt(std::min(1.0, a)));
}

// Takes the flights by value, because Normalise sorts and thins them.
bool WriteThermalDb(const std::string& target, std::vector<FlightRecord> flights,
                    const WriteOptions& options, fileio::Error& error) {
    Normalise(flights);
    // Private to this connection: a memdb name starting with '/' would be shared in the process.
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2("file:thermaldb?vfs=memdb", &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI, nullptr);
    // SQLite can hand out a connection even when opening fails, and that one has to be closed as
    // well, so it gets its owner before the result is looked at.
    Db db(raw);
    std::string why;
    if (opened != SQLITE_OK)
        why = sqlite3_errstr(opened);
    else if (WriteInto(db.get(), flights, options, why)) {
        // With NOCOPY the pointer leads into memory the connection owns, so db must stay open and
        // unchanged until the file is written. When SQLite has no single block to show, the result
        // is null and a real copy is asked for.
        sqlite3_int64 size = 0;
        // memdb keeps the file as one block: no copy of it is needed.
        const unsigned char* bytes =
            sqlite3_serialize(db.get(), "main", &size, SQLITE_SERIALIZE_NOCOPY);
        // Owns the bytes of the second attempt alone; those of the first belong to SQLite and must
        // not be freed here.
        std::unique_ptr<unsigned char, decltype(&sqlite3_free)> copy(nullptr, sqlite3_free);
        if (!bytes) {
            copy.reset(sqlite3_serialize(db.get(), "main", &size, 0));
            bytes = copy.get();
        }
        if (bytes)
            return fileio::WriteFileAtomically(
                target,
                std::string_view(reinterpret_cast<const char*>(bytes),
                                 static_cast<std::size_t>(size)),
                error);
        why = "out of memory";
    }
    // Reached when opening, filling or serializing failed. A failure to write the file has already
    // returned with the error fileio set.
    error = {target, "cannot make the thermal database", why};
    return false;
}

// Members are destroyed in reverse order, so near is finalized before db is closed. Swapping the
// two would make sqlite3_close refuse.
struct ThermalDb::Handles {
    Db db;
    Statement near; // the R*Tree box query, prepared once for many questions
};

ThermalDb::ThermalDb(std::string path)
    : path_(std::move(path)), handles_(std::make_unique<Handles>()) {}
// Defined here because destroying the unique_ptr needs the complete Handles.
ThermalDb::~ThermalDb() = default;

std::unique_ptr<ThermalDb> ThermalDb::Open(const std::string& path, fileio::Error& error) {
    // The constructor is private, so std::make_unique cannot reach it. On each early return below,
    // self closes the connection after meta has finalized its statement.
    std::unique_ptr<ThermalDb> self(new ThermalDb(path));
    sqlite3* raw = nullptr;
    // Without the create flag a missing file is an error and not a new database. SQLite does not
    // read the content yet, so a file of another kind shows up at the query on meta below.
    const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    self->handles_->db.reset(raw);
    if (opened != SQLITE_OK) {
        error = {path, "cannot open the thermal database", sqlite3_errstr(opened)};
        return nullptr;
    }
    sqlite3* db = raw;
    const auto notOurs = [&](const std::string& reason) {
        error = {path, "is no thermal database", reason};
        return nullptr;
    };
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM meta", -1, &s, nullptr) != SQLITE_OK)
        return notOurs(sqlite3_errmsg(db));
    Statement meta(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string key = ColumnText(s, 0);
        // Other keys are ignored. A missing or non-numeric layout leaves 0, which the comparison
        // with kLayoutVersion turns down.
        if (key == "layout")
            self->layout_ = std::atoi(ColumnText(s, 1).c_str());
        else if (key == "built_by")
            self->builtBy_ = ColumnText(s, 1);
    }
    if (rc != SQLITE_DONE) return notOurs(sqlite3_errmsg(db));
    if (self->layout_ != kLayoutVersion) {
        error = {path, "is a thermal database of layout " + std::to_string(self->layout_),
                 "this program reads layout " + std::to_string(kLayoutVersion)};
        return nullptr;
    }
    // The R*Tree drives the join (CROSS JOIN keeps that order): only the box's thermals are read.
    const std::string near =
        std::string("SELECT ") + kThermalColumns +
        " FROM thermal_positions p CROSS JOIN thermals t ON t.id = p.id"
        " CROSS JOIN flights f ON f.id = t.flight"
        " WHERE p.max_lat >= ?1 AND p.min_lat <= ?2 AND p.max_lon >= ?3 AND p.min_lon <= ?4";
    // Parameters 1 to 4 are south, north, west and east. Preparing the query now also reveals
    // missing tables or columns at opening and not at the first question.
    if (sqlite3_prepare_v2(db, near.c_str(), -1, &s, nullptr) != SQLITE_OK)
        return notOurs(sqlite3_errmsg(db));
    self->handles_->near.reset(s);
    return self;
}

// Returns the whole list or throws: a row that cannot be decoded or a step that ends in an error
// discards what was read so far. The Statement finalizes the query on either way out.
std::vector<FlightRecord> ThermalDb::flights() const {
    sqlite3* db = handles_->db.get();
    sqlite3_stmt* raw = nullptr;
    const char* sql =
        "SELECT fingerprint, log, glider_type, pilot, aircraft_kind, polar, takeoff_time, "
        "landing_time, takeoff_lat, takeoff_lon, landing_lat, landing_lon FROM flights ORDER BY id";
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(path_ + ": cannot read the flights (" + sqlite3_errmsg(db) + ")");
    Statement s(raw);
    std::vector<FlightRecord> out;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        FlightRecord f;
        if (!ParseFingerprint(sqlite3_column_text(raw, 0), f.fingerprint))
            throw std::runtime_error(path_ + ": a flight's fingerprint is no fingerprint");
        f.log = ColumnText(raw, 1);
        f.gliderType = ColumnText(raw, 2);
        // NULL stays an empty optional, so a name that was not stored differs from an empty one.
        if (sqlite3_column_type(raw, 3) != SQLITE_NULL) f.pilot = ColumnText(raw, 3);
        f.aircraftKind = ColumnText(raw, 4);
        f.polar = ColumnText(raw, 5);
        f.takeoffTime = sqlite3_column_int64(raw, 6);
        f.landingTime = sqlite3_column_int64(raw, 7);
        f.takeoff = {sqlite3_column_double(raw, 8), sqlite3_column_double(raw, 9)};
        f.landing = {sqlite3_column_double(raw, 10), sqlite3_column_double(raw, 11)};
        out.push_back(std::move(f));
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(path_ + ": cannot read the flights (" + sqlite3_errmsg(db) + ")");
    return out;
}

// Uses the same columns and decoder as thermalsNear, but leaves metres at 0, as there is no point
// to measure from.
std::vector<StoredThermal> ThermalDb::thermals() const {
    sqlite3* db = handles_->db.get();
    sqlite3_stmt* raw = nullptr;
    const std::string sql = std::string("SELECT ") + kThermalColumns +
                            " FROM thermals t JOIN flights f ON f.id = t.flight ORDER BY t.id";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(path_ + ": cannot read the thermals (" + sqlite3_errmsg(db) + ")");
    Statement s(raw);
    std::vector<StoredThermal> out;
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        out.emplace_back();
        if (!ReadThermal(raw, out.back()))
            throw std::runtime_error(path_ + ": a flight's fingerprint is no fingerprint");
    }
    if (rc != SQLITE_DONE)
        throw std::runtime_error(path_ + ": cannot read the thermals (" + sqlite3_errmsg(db) + ")");
    return out;
}

std::vector<StoredThermal> ThermalDb::thermalsNear(double lat, double lon,
                                                   double radiusMetres) const {
    std::vector<StoredThermal> out;
    // Written as a negation so that a NaN radius is turned away too. A radius of 0 is valid and
    // finds thermals at the very point; an infinite one spans the globe.
    if (!(radiusMetres >= 0.0) || !std::isfinite(lat) || !std::isfinite(lon)) return out;
    // The box around the circle: its latitude span exactly, its longitude span at the circle's
    // widest parallel; across the antimeridian it is two boxes, near a pole every longitude.
    const double dLat = radiusMetres / mapfile::kMetresPerDegree + kBoxMarginDegrees;
    const double south = std::max(-90.0, lat - dLat), north = std::min(90.0, lat + dLat);
    // Meridians lie closest together at the latitude farthest from the equator, so the longitude
    // span is reckoned there. With lat 60 and a radius of 0.1 degrees of latitude, widest is about
    // 60.1 and dLon about 0.2006.
    const double widest = std::max(std::abs(south), std::abs(north));
    std::vector<std::pair<double, double>> spans;
    // Towards a pole the cosine nears zero and the division below would no longer give a usable
    // span.
    if (widest >= 89.9) {
        spans.push_back({-180.0, 180.0});
    } else {
        const double dLon =
            radiusMetres / (mapfile::kMetresPerDegree * std::cos(widest * kDegrees)) +
            kBoxMarginDegrees;
        if (dLon >= 180.0) {
            spans.push_back({-180.0, 180.0});
        } else {
            // For lon 179.9 and dLon 0.3, west is 179.6 and east 180.2, so the spans are 179.6 to
            // 180 and -180 to -179.8. Just one turn is added or taken off, so lon has to lie
            // within -180 to 180.
            const double west = lon - dLon, east = lon + dLon;
            spans.push_back({std::max(-180.0, west), std::min(180.0, east)});
            if (west < -180.0) spans.push_back({west + 360.0, 180.0});
            if (east > 180.0) spans.push_back({-180.0, east - 360.0});
        }
    }
    // The statement is shared by all calls, so this const method does change state: each run must
    // leave it reset for the next.
    sqlite3_stmt* s = handles_->near.get();
    for (const auto& [west, east] : spans) {
        sqlite3_bind_double(s, 1, south);
        sqlite3_bind_double(s, 2, north);
        sqlite3_bind_double(s, 3, west);
        sqlite3_bind_double(s, 4, east);
        int rc;
        StoredThermal t;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (!ReadThermal(s, t)) {
                // A statement left in mid-run would refuse new bindings at the next call, so it is
                // reset before the throw.
                sqlite3_reset(s);
                throw std::runtime_error(path_ + ": a flight's fingerprint is no fingerprint");
            }
            // The box also holds its corners and the margin, which lie outside the circle; the
            // distance sorts those thermals out.
            t.metres = DistanceMetres(lat, lon, t.thermal.lat, t.thermal.lon);
            if (t.metres <= radiusMetres) out.push_back(t);
        }
        // The message is taken before the reset, since later SQLite calls may replace it.
        const std::string reason = rc == SQLITE_DONE ? "" : sqlite3_errmsg(handles_->db.get());
        sqlite3_reset(s);
        if (rc != SQLITE_DONE)
            throw std::runtime_error(path_ + ": cannot read the thermals (" + reason + ")");
    }
    // Two spans never overlap, so no thermal comes twice.
    std::sort(out.begin(), out.end(), [](const StoredThermal& a, const StoredThermal& b) {
        // The id settles equal distances, so the same question gives the same order each time.
        return std::tie(a.metres, a.id) < std::tie(b.metres, b.id);
    });
    return out;
}

} // namespace thermaldb
