#pragma once
// Partial maps (.vylp): the accumulated cells of some logs, each flight with its own cells so
// that a flight met in several partials is counted once when they are merged. Layout, all
// numbers little-endian:
//   "VYLPART\0", u32 version, u32 n + n bytes of the map's header text (origin and scales),
//   u32 n + n bytes of the polar, u64 flights, then per flight
//   u64 fingerprint, i64 take-off, i64 landing, i32 thermals, u32 cells,
//   and per cell i32 index (row * 1200 + col), i64 ms, i64 mm/s x ms; then "VYLPEND\0".
// Standard C++ only.

#include "mapbuild/Accumulator.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mapbuild {

inline constexpr std::uint32_t kPartialVersion = 1;

struct PartialInfo {
    std::string header; // the header text of the map the cells belong to (airport flag 0)
    std::string polar;
};

// The bytes of a partial; acc must keep its flights' cells.
std::vector<std::uint8_t> SerialisePartial(const PartialInfo& info, const Accumulator& acc);

// Reads a partial, adding its flights to acc (flights already in are skipped). info receives
// its header and polar. False with error (naming the file and the reason) for a file that
// is no partial, of another version, cut short or inconsistent; acc is then unchanged.
bool ReadPartial(const std::string& path, const std::vector<std::uint8_t>& bytes, PartialInfo& info,
                 Accumulator& acc, std::string& error);

} // namespace mapbuild
