#pragma once
// Partial maps (.vylp): the accumulated cells of some logs, each flight with its own cells so
// that a flight met in several partials is counted once when they are merged. The layout
// written (version 5), all numbers little-endian:
//   "VYLPART\0", u32 version,
//   u32 n + n bytes of the map's header text (origin and scales; empty for a partial of no
//     map, which holds only logs: a job with tiles whose logs touched none),
//   u32 n + n bytes of the build's settings, one "key: value" line each: "polar", "analysis"
//     (flightlog::DescribeAnalysis), and "time filter" and "trigger points" where set,
//   u64 flights, then per flight (fingerprints rising) u64 fingerprint, i64 take-off,
//     i64 landing, i32 thermals, u32 cells, and per cell (indices rising) i32 index
//     (row * 1200 + col), i64 ms, i64 mm/s x ms,
//   u32 logs, then the logs the job was given, used or not, in rising order of their names as
//     given, each as u16 bytes it shares with the one before and u16 n + n bytes of the rest,
//   "VYLPEND\0".
// Layouts still read, all of an older analysis ("analysis 4 or older") and naming no logs: in
// place of the settings, u32 n + n bytes of the polar setting (versions 2 to 4), then of the
// time filter (3 and 4; 4 may leave it empty), then of the trigger-point setting (4 only).
// Standard C++ only.

#include "mapbuild/Accumulator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

inline constexpr std::uint32_t kPartialVersion = 2;
inline constexpr std::uint32_t kFilteredPartialVersion = 3;
inline constexpr std::uint32_t kTriggerPartialVersion = 4;
inline constexpr std::uint32_t kSettingsPartialVersion = 5;
// The analysis of partials of versions 2 to 4, which did not record it.
inline constexpr char kOlderAnalysis[] = "analysis 4 or older";

// No glider flight lasts a week; a partial that says one did is damaged.
inline constexpr std::int64_t kMaxFlightSeconds = 7 * 24 * 3600;
// Take-off no later than 2100-01-01.
inline constexpr std::int64_t kLatestTakeoff = 4'102'444'800;

struct PartialInfo {
    std::string header;        // the header text of the map the cells belong to (airport flag 0)
    std::string polar;         // the polar setting (PolarSetting)
    std::string timeFilter;    // TimeFilter::describe(); empty for all the air
    std::string triggerPoints; // TriggerPointSetting; empty for thermals where flown
    // flightlog::DescribeAnalysis; kOlderAnalysis for the layouts before it was recorded.
    std::string analysis;
};

// The settings as version 5 records them, and back. False with the reason for a line that is
// not "key: value", a key met twice, or one this program does not know (a newer builder's
// setting, which it could not honour).
std::string SettingsText(const PartialInfo& info);
bool ParseSettingsText(const std::string& text, PartialInfo& info, std::string& why);

struct PartialContents {
    PartialInfo info;
    std::vector<FlightCells> flights; // fingerprints rising, each flight's cells rising
    std::vector<std::string> logs;    // the logs it was built from, names rising
};

// The bytes of a partial; acc must keep its flights' cells. logs: the logs it was built
// from, as given (any order; names with a line end are left out, as no list could name them).
std::vector<std::uint8_t> SerialisePartial(const PartialInfo& info, const Accumulator& acc,
                                           std::vector<std::string> logs = {});

// Reads and checks a partial without adding it anywhere. False with error (naming the file and
// what is wrong) for a file that is no partial, of another version, cut short, or holding
// anything the builder never writes: cells off the grid or out of order, no or negative time,
// more time than the flight lasted, a vertical speed beyond kMaxAirVz, take-off after landing.
bool ParsePartial(const std::string& path, const std::vector<std::uint8_t>& bytes,
                  PartialContents& out, std::string& error);

// A file of partials one after another, as a build with tiles writes one for each tile its
// logs touched; a file of one partial is one, an empty file none. False with error as
// ParsePartial gives it.
bool ParsePartials(const std::string& path, const std::vector<std::uint8_t>& bytes,
                   std::vector<PartialContents>& out, std::string& error);

// Adds the flights of a parsed partial to acc (flights already in are skipped). False with error
// naming the file, and acc unchanged, when a cell's sums would overflow.
bool AddPartial(const std::string& path, PartialContents contents, Accumulator& acc,
                std::string& error);

// ParsePartial, then AddPartial; info receives the header and the polar setting. On failure acc
// is unchanged.
bool ReadPartial(const std::string& path, const std::vector<std::uint8_t>& bytes, PartialInfo& info,
                 Accumulator& acc, std::string& error, std::vector<std::string>* logs = nullptr);

} // namespace mapbuild
