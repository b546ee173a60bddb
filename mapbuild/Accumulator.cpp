/*
 * Turns timed air samples into integer sums per cell, and those sums into the bytes of a map grid.
 * AddSample rounds samples into contributions, Accumulator adds a flight's contributions to blocks
 * made on demand and remembers its fingerprint, and merge joins two accumulators, subtracting once
 * the flights that both hold. CellByte then packs a cell's mean climb and time information into
 * one byte for writeGridRows. Exact integers are what let a flight be taken out again without a
 * remainder.
 */
#include "mapbuild/Accumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace mapbuild {

namespace {

// floor(a / b) for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    // Division truncates towards zero, so a negative quotient with a remainder goes one lower: -7
    // / 2 gives -3, and the floor is -4.
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int FloorLog2(std::uint64_t x) {
    return x == 0 ? -1 : static_cast<int>(std::bit_width(x)) - 1;
}

} // namespace

void AddSample(std::vector<CellContribution>& cells, std::int32_t cell, double seconds,
               double airVz) {
    if (!std::isfinite(airVz)) return;
    // Each sample is rounded on its own, so its integer value does not depend on what else
    // is summed with it.
    const std::int64_t ms = Milliseconds(seconds);
    // A positive duration under half a millisecond also rounds to 0 and is dropped here.
    if (ms <= 0) return;
    // For 2 s at -0.3 m/s this stores 2000 ms and -300 * 2000 = -600000.
    cells.push_back({cell, ms, MillimetresPerSecond(airVz) * ms});
}

void Normalise(std::vector<CellContribution>& cells) {
    std::sort(cells.begin(), cells.end(),
              [](const CellContribution& a, const CellContribution& b) { return a.cell < b.cell; });
    // Compacts in place: out never passes i, so a write lands only on entries already read.
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (out > 0 && cells[out - 1].cell == cells[i].cell) {
            cells[out - 1].ms += cells[i].ms;
            cells[out - 1].vzMs += cells[i].vzMs;
        } else {
            cells[out++] = cells[i];
        }
    }
    cells.resize(out);
}

int ClimbClass(const CellSum& s) {
    if (s.ms <= 0) return 0;
    // v / band = vzMs / ms / band (mm/s), floored exactly in integers.
    constexpr auto kBandMmPerS = static_cast<std::int64_t>(mapfile::kClimbBand * 1000.0);
    static_assert(static_cast<double>(kBandMmPerS) == mapfile::kClimbBand * 1000.0);
    // With a band of 500 mm/s, 2000 ms and -600000 give floor(-600000 / 1000000) = -1, the band
    // just below zero, where plain division would give 0.
    return mapfile::ClimbClassOfBands(FloorDiv(s.vzMs, s.ms * kBandMmPerS));
}

int TimeInformation(const CellSum& s) {
    if (s.ms <= 0) return 0;
    // Dropping the odd seconds cannot change the floor of the logarithm, since powers of two are
    // whole: 65 s gives 6, then floor(log2(7)) = 2.
    const auto tenSeconds = static_cast<std::uint64_t>(s.ms / 10000);
    const int timePart = std::min(7, FloorLog2(1 + tenSeconds));
    const auto n = static_cast<std::uint64_t>(std::max(1, s.flights));
    // Squaring keeps the doubled logarithm in integers: 3 flights give 9 and so 3, and the limit
    // of 7 is reached at 12 flights (144).
    const int flightPart = std::min(7, FloorLog2(n * n)); // floor(2 log2 n)
    // At most 1 + 7 + 7 = 15, which fits the low four bits of the grid byte.
    return 1 + timePart + flightPart;
}

std::uint8_t CellByte(const CellSum& s) {
    const int ti = TimeInformation(s);
    if (ti == 0) return 0;
    return mapfile::GridByte::Of(ClimbClass(s), ti).value;
}

Accumulator::Accumulator(bool keepCells)
    : keepCells_(keepCells),
      blocks_(static_cast<std::size_t>(kBlocksPerSide) * static_cast<std::size_t>(kBlocksPerSide)) {
}

namespace {

// The block of a cell, and the cell's place in it.
std::size_t BlockOf(int index) {
    // Cell 24035 is row 20, column 35: block row 1, column 2, so block 1 * 75 + 2 = 77, and
    // InBlock gives 4 * 16 + 3 = 67.
    const int row = index / mapfile::kGridSize, col = index % mapfile::kGridSize;
    return static_cast<std::size_t>((row / Accumulator::kBlockSize) * Accumulator::kBlocksPerSide +
                                    col / Accumulator::kBlockSize);
}

std::size_t InBlock(int index) {
    const int row = index / mapfile::kGridSize, col = index % mapfile::kGridSize;
    return static_cast<std::size_t>((row % Accumulator::kBlockSize) * Accumulator::kBlockSize +
                                    col % Accumulator::kBlockSize);
}

} // namespace

Accumulator::Sum* Accumulator::find(int index) const {
    const auto& block = blocks_[BlockOf(index)];
    return block ? &(*block)[InBlock(index)] : nullptr;
}

// Makes the block on first touch, where find returns null; neither checks the index, so callers
// must keep it within the grid.
Accumulator::Sum& Accumulator::at(int index) {
    auto& block = blocks_[BlockOf(index)];
    if (!block) block = std::make_unique<Block>();
    return (*block)[InBlock(index)];
}

CellSum Accumulator::cell(int index) const {
    if (index < 0 || index >= kCellCount) return {};
    const Sum* s = find(index);
    return s ? CellSum{s->ms, s->vzMs, s->flights} : CellSum{};
}

void Accumulator::addCells(const std::vector<CellContribution>& cells, int sign) {
    // One call is one flight: its number marks the cells that have counted it.
    ++added_;
    for (const CellContribution& c : cells) {
        if (c.cell < 0 || c.cell >= kCellCount) continue;
        Sum& s = at(c.cell);
        s.ms += sign * c.ms;
        s.vzMs += sign * c.vzMs;
        // A cell named several times in one call gets all its time but changes its flight count
        // once.
        if (s.lastFlight != added_) {
            s.lastFlight = added_;
            s.flights += sign;
        }
    }
}

bool Accumulator::add(FlightCells&& flight) {
    if (contains(flight.fingerprint)) return false;
    // Only cells that are kept need their order: the sums do not depend on it.
    if (keepCells_) Normalise(flight.cells);
    // The sums must be taken before the cells are moved away below.
    addCells(flight.cells, +1);
    flights_[flight.fingerprint] = {flight.takeoff, flight.landing, flight.thermals};
    if (keepCells_) cells_[flight.fingerprint] = std::move(flight.cells);
    return true;
}

bool Accumulator::add(const FlightCells& flight) {
    if (keepCells_) return add(FlightCells(flight));
    if (contains(flight.fingerprint)) return false;
    addCells(flight.cells, +1);
    flights_[flight.fingerprint] = {flight.takeoff, flight.landing, flight.thermals};
    return true;
}

void Accumulator::merge(const Accumulator& other) {
    mergeFrom(nullptr, other);
}

void Accumulator::merge(Accumulator&& other) {
    mergeFrom(&other, other);
}

void Accumulator::mergeFrom(Accumulator* owner, const Accumulator& other) {
    if (&other == this) return; // every flight of it is in already
    // Flights already in are taken out of other's sums again before they are added.
    std::vector<const std::vector<CellContribution>*> inBoth;
    // A flight that cannot be taken out again is found here, before any sum changes, so the throw
    // leaves both accumulators as they were.
    for (const auto& [fp, meta] : other.flights_) {
        if (!contains(fp)) continue;
        auto mine = cells_.find(fp);
        auto theirs = other.cells_.find(fp);
        if (mine != cells_.end())
            inBoth.push_back(&mine->second);
        else if (theirs != other.cells_.end())
            inBoth.push_back(&theirs->second);
        else
            throw std::invalid_argument("a flight in both accumulators has no cells kept");
    }
    for (std::size_t t = 0; t < blocks_.size(); ++t) {
        if (!other.blocks_[t]) continue;
        if (!blocks_[t] && owner) {
            blocks_[t] = std::move(owner->blocks_[t]);
            // These marks follow other's numbering and could equal a later flight's number here,
            // which would leave that flight uncounted; 0 matches none, as numbering starts at 1.
            for (Sum& s : *blocks_[t])
                s.lastFlight = 0;
            continue;
        }
        if (!blocks_[t]) blocks_[t] = std::make_unique<Block>();
        Block& mine = *blocks_[t];
        const Block& theirs = *other.blocks_[t];
        for (std::size_t c = 0; c < mine.size(); ++c) {
            mine[c].ms += theirs[c].ms;
            mine[c].vzMs += theirs[c].vzMs;
            mine[c].flights += theirs[c].flights;
        }
    }
    // The sums now hold these flights twice; subtracting one copy leaves each counted once, which
    // relies on both accumulators having added the same cells for a fingerprint.
    for (const auto* cells : inBoth)
        addCells(*cells, -1);
    for (const auto& [fp, meta] : other.flights_) {
        if (!flights_.emplace(fp, meta).second) continue;
        if (!keepCells_) continue;
        auto theirs = other.cells_.find(fp);
        if (theirs == other.cells_.end()) continue;
        // theirs is a const iterator, so the entry is looked up again through owner to be moved
        // from.
        if (owner)
            cells_[fp] = std::move(owner->cells_.find(fp)->second);
        else
            cells_[fp] = theirs->second;
    }
    // Some of its blocks and cells may be gone while its flights are still listed, so it is reset
    // to an empty accumulator.
    if (owner) *owner = Accumulator(owner->keepCells_);
}

std::int64_t Accumulator::observedCells() const {
    std::int64_t n = 0;
    for (const auto& block : blocks_)
        if (block)
            n += std::count_if(block->begin(), block->end(), [](const Sum& s) { return s.ms > 0; });
    return n;
}

void Accumulator::writeGridRows(int firstRow, int rows, std::uint8_t* out) const {
    const int endRow = std::min(firstRow + rows, static_cast<int>(mapfile::kGridSize));
    // Starts at the block row holding firstRow and trims both ends: rows 20 to 29 visit only block
    // row 1 (rows 16 to 31), with r running from 20 to 29.
    for (int tr = std::max(firstRow, 0) / kBlockSize; tr * kBlockSize < endRow; ++tr)
        for (int tc = 0; tc < kBlocksPerSide; ++tc) {
            const auto& block = blocks_[static_cast<std::size_t>(tr * kBlocksPerSide + tc)];
            if (!block) continue;
            for (int r = std::max(tr * kBlockSize, firstRow);
                 r < std::min((tr + 1) * kBlockSize, endRow); ++r)
                for (int c = 0; c < kBlockSize; ++c) {
                    const Sum& s =
                        (*block)[static_cast<std::size_t>((r % kBlockSize) * kBlockSize + c)];
                    out[static_cast<std::size_t>((r - firstRow) * mapfile::kGridSize +
                                                 tc * kBlockSize + c)] =
                        CellByte({s.ms, s.vzMs, s.flights});
                }
        }
}

std::vector<std::uint8_t> Accumulator::gridBytes() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kCellCount), 0);
    writeGridRows(0, mapfile::kGridSize, out.data());
    return out;
}

} // namespace mapbuild
