#pragma once
// Seconds observed and time-weighted vertical speed of the air over the 1200 x 1200 cells of a
// map, each flight counted once. Every sum is an integer (milliseconds, and mm/s times ms), so
// adding flights in any order, in any number of accumulators combined in any grouping, gives
// the same sums to the bit. Standard C++ only.

#include "mapfile/MapFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace mapbuild {

inline constexpr int kCellCount = mapfile::kGridSize * mapfile::kGridSize;

// The vertical speed of the air is held to +-this (m/s) before it is added: beyond any real
// air movement, it keeps every product far inside 64 bits.
inline constexpr double kMaxAirVz = 100.0;
inline constexpr std::int64_t kMaxAirVzMmPerS = 100'000;
static_assert(kMaxAirVzMmPerS == static_cast<std::int64_t>(kMaxAirVz * 1000.0));

// std::llround of a finite value well inside 64 bits, without the library call: the integer
// part and the fraction are exact, halves go away from zero.
constexpr std::int64_t RoundToInteger(double x) {
    const auto whole = static_cast<std::int64_t>(x);
    const double fraction = x - static_cast<double>(whole);
    return whole + (fraction >= 0.5) - (fraction <= -0.5);
}

// The one conversion of a sample's seconds into the map's whole milliseconds, capped at 10^6 s,
// so that sums are integers and do not depend on the order of the threads; 0 for a duration
// that is not finite and positive.
inline std::int64_t Milliseconds(double seconds) {
    return std::isfinite(seconds) && seconds > 0.0
               ? RoundToInteger(std::min(seconds, 1.0e6) * 1000.0)
               : 0;
}

// The vertical speed of the air in whole mm/s, held to +-kMaxAirVz; finite input only.
inline std::int64_t MillimetresPerSecond(double airVz) {
    return RoundToInteger(std::clamp(airVz, -kMaxAirVz, kMaxAirVz) * 1000.0);
}

// What one flight adds to one cell.
struct CellContribution {
    std::int32_t cell = 0; // row * 1200 + col
    std::int64_t ms = 0;   // milliseconds observed
    std::int64_t vzMs = 0; // vertical speed in mm/s times milliseconds
    friend bool operator==(const CellContribution&, const CellContribution&) = default;
};

// One flight's part of a map: the cells it observed (sorted by cell, each once).
struct FlightCells {
    std::uint64_t fingerprint = 0;
    std::int64_t takeoff = 0; // UTC seconds
    std::int64_t landing = 0;
    std::int32_t thermals = 0;
    std::vector<CellContribution> cells;
};

// Adds one timed sample to a list of contributions; Normalise sorts them and sums each cell's.
void AddSample(std::vector<CellContribution>& cells, std::int32_t cell, double seconds,
               double airVz);
void Normalise(std::vector<CellContribution>& cells);

struct CellSum {
    std::int64_t ms = 0;
    std::int64_t vzMs = 0;
    std::int32_t flights = 0; // flights that observed the cell
};

// Climb class of the time-weighted mean v (mapfile::ClimbClassOfBands: 7 + floor(v / 0.5 m/s),
// limited to 0..15).
int ClimbClass(const CellSum& s);
// Time information: 0 without observation, else
// 1 + min(7, floor(log2(1 + seconds / 10))) + min(7, floor(2 * log2(flights))).
int TimeInformation(const CellSum& s);
// The grid byte of a cell: class in the high nibble, time information in the low one.
std::uint8_t CellByte(const CellSum& s);

struct FlightMeta {
    std::int64_t takeoff = 0;
    std::int64_t landing = 0;
    std::int32_t thermals = 0;
    friend bool operator==(const FlightMeta&, const FlightMeta&) = default;
};

class Accumulator {
public:
    // keepCells: remember each flight's cells, so that the accumulator can be written as a
    // partial and a flight met again elsewhere can be taken out of a merge.
    explicit Accumulator(bool keepCells = false);

    // Adds a flight unless one with its fingerprint is already in. Returns whether it was
    // added. Its cells may come in any order and name a cell more than once; they are copied
    // only when kept.
    bool add(FlightCells&& flight);
    bool add(const FlightCells& flight);
    // Adds everything of other that is not already in; flights in both count once. A flight
    // in both must have its cells kept in at least one of the two. The second form may take
    // other's cells and blocks instead of copying them.
    void merge(const Accumulator& other);
    void merge(Accumulator&& other);

    bool contains(std::uint64_t fingerprint) const { return flights_.count(fingerprint) != 0; }
    const std::map<std::uint64_t, FlightMeta>& flights() const { return flights_; }
    // Only with keepCells.
    const std::map<std::uint64_t, std::vector<CellContribution>>& flightCells() const {
        return cells_;
    }
    bool keepsCells() const { return keepCells_; }

    CellSum cell(int index) const;
    std::int64_t observedCells() const;
    // The 1200 x 1200 grid bytes, row by row.
    std::vector<std::uint8_t> gridBytes() const;
    // The grid bytes of rows [firstRow, firstRow + rows) into out, which holds rows x 1200
    // bytes, all zero: only observed cells are written.
    void writeGridRows(int firstRow, int rows, std::uint8_t* out) const;

    // Blocks of kBlockSize x kBlockSize cells are made when a flight first touches them, so that
    // a map of a few flights stays small and nothing walks the cells no flight saw.
    static constexpr int kBlockSize = 16;
    static constexpr int kBlocksPerSide = mapfile::kGridSize / kBlockSize;
    static_assert(kBlocksPerSide * kBlockSize == mapfile::kGridSize);

private:
    struct Sum {
        std::int64_t ms = 0;
        std::int64_t vzMs = 0;
        std::int32_t flights = 0;
        // The last flight added here (its number in this accumulator), so that a flight's
        // samples count it once in each cell they fall in without being sorted first.
        std::uint32_t lastFlight = 0;
    };
    using Block = std::array<Sum, kBlockSize * kBlockSize>;

    void addCells(const std::vector<CellContribution>& cells, int sign);
    Sum* find(int index) const;
    Sum& at(int index);
    // owner: other itself, whose blocks and cells may be taken; null to copy them.
    void mergeFrom(Accumulator* owner, const Accumulator& other);

    bool keepCells_;
    std::uint32_t added_ = 0; // flights added, numbering them for Sum::lastFlight
    std::vector<std::unique_ptr<Block>> blocks_;
    std::map<std::uint64_t, FlightMeta> flights_;
    std::map<std::uint64_t, std::vector<CellContribution>> cells_;
};

} // namespace mapbuild
