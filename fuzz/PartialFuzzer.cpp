// The partial-map reader over any bytes, read into an accumulator that already holds a flight:
// a refusal names the file and leaves the accumulator as it was; what is accepted writes back
// to the same bytes, and keeps every sum within what the builder can add (time no longer than
// the flight, the air's speed within the builder's clamp).
#include "mapbuild/Accumulator.h"
#include "mapbuild/Partial.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "partial: %s\n", what);
    std::abort();
}

constexpr std::uint64_t kHeld = 0x5EED;
constexpr std::int32_t kHeldCell = 601 * mapfile::kGridSize + 600;

void Hold(mapbuild::Accumulator& acc) {
    mapbuild::FlightCells f;
    f.fingerprint = kHeld;
    f.takeoff = 1'600'000'000;
    f.landing = f.takeoff + 3600;
    mapbuild::AddSample(f.cells, kHeldCell, 1800.0, 1.5);
    acc.add(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    mapbuild::Accumulator acc(true);
    Hold(acc);
    const mapbuild::CellSum held = acc.cell(kHeldCell);
    const std::int64_t observed = acc.observedCells();

    mapbuild::PartialInfo info;
    std::string error;
    if (!mapbuild::ReadPartial("fuzz.vylp", bytes, info, acc, error)) {
        Check(error.rfind("fuzz.vylp: ", 0) == 0 && error.size() > 11,
              "refusal without the file or the reason");
        Check(acc.flights().size() == 1 && acc.contains(kHeld), "refusal changed the flights");
        Check(acc.cell(kHeldCell).ms == held.ms && acc.cell(kHeldCell).vzMs == held.vzMs &&
                  acc.cell(kHeldCell).flights == held.flights && acc.observedCells() == observed,
              "refusal changed the sums");
        return 0;
    }

    // Within the builder's bounds, flight by flight.
    for (const auto& [fp, meta] : acc.flights()) {
        if (fp == kHeld) continue;
        Check(meta.takeoff >= 0 && meta.takeoff < meta.landing &&
                  meta.landing - meta.takeoff <= mapbuild::kMaxFlightSeconds,
              "flight times out of bounds");
        Check(meta.thermals >= 0, "negative thermals");
        const auto& cells = acc.flightCells().at(fp);
        Check(!cells.empty(), "flight without cells");
        const std::int64_t flightMs = (meta.landing - meta.takeoff) * 1000;
        std::int64_t total = 0;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const auto& c = cells[k];
            Check(c.cell >= 0 && c.cell < mapbuild::kCellCount, "cell off the grid");
            Check(k == 0 || c.cell > cells[k - 1].cell, "cells not rising");
            Check(c.ms > 0 && c.ms <= flightMs, "time in a cell out of bounds");
            Check(c.vzMs <= mapbuild::kMaxAirVzMmPerS * c.ms &&
                      c.vzMs >= -mapbuild::kMaxAirVzMmPerS * c.ms,
                  "vertical speed beyond the clamp");
            total += c.ms;
        }
        Check(total <= flightMs + flightMs / 100 + 1000, "more time than the flight lasted");
    }
    // And the sums: each cell's mean within the clamp, its flights counted.
    for (const auto& [fp, cells] : acc.flightCells())
        for (const auto& c : cells) {
            const mapbuild::CellSum& s = acc.cell(c.cell);
            Check(s.ms > 0 && s.flights >= 1, "observed cell without time or flight");
            Check(s.vzMs <= mapbuild::kMaxAirVzMmPerS * s.ms &&
                      s.vzMs >= -mapbuild::kMaxAirVzMmPerS * s.ms,
                  "cell mean beyond the clamp");
        }

    // Read alone, it writes back to the very bytes it came from; one of an older layout writes
    // the layout of today, which reads back to the same.
    mapbuild::Accumulator alone(true);
    mapbuild::PartialInfo again;
    std::vector<std::string> logs;
    Check(mapbuild::ReadPartial("fuzz.vylp", bytes, again, alone, error, &logs),
          "second read refused");
    Check(std::is_sorted(logs.begin(), logs.end()) &&
              std::adjacent_find(logs.begin(), logs.end()) == logs.end(),
          "logs not rising");
    const auto same = [&](const mapbuild::PartialInfo& a) {
        return a.header == info.header && a.polar == info.polar &&
               a.timeFilter == info.timeFilter && a.triggerPoints == info.triggerPoints &&
               a.analysis == info.analysis;
    };
    Check(same(again), "texts differ");
    const std::vector<std::uint8_t> written = mapbuild::SerialisePartial(info, alone, logs);
    if (bytes[8] == mapbuild::kSettingsPartialVersion) {
        Check(written == bytes, "does not write back to its bytes");
    } else {
        mapbuild::Accumulator rewritten(true);
        mapbuild::PartialInfo back;
        Check(mapbuild::ReadPartial("fuzz.vylp", written, back, rewritten, error) && same(back) &&
                  rewritten.flights() == alone.flights() &&
                  rewritten.gridBytes() == alone.gridBytes(),
              "an older layout does not write back to the same");
    }
    // Read again into the same accumulator, it adds nothing.
    const auto flights = acc.flights();
    Check(mapbuild::ReadPartial("fuzz.vylp", bytes, again, acc, error) && acc.flights() == flights,
          "a second read added flights");
    return 0;
}
