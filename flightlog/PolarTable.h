#pragma once
// Polars of common gliders, motor gliders, paragliders and hang gliders, as three points each
// from published figures, and the lookup of a log's aircraft type in them. Standard C++ only.

#include "flightlog/Polar.h"

#include <string_view>
#include <vector>

namespace flightlog {

enum class AircraftKind { Glider, MotorGlider, Paraglider, HangGlider };

struct PolarEntry {
    const char* name; // as a pilot writes it: "ASW 28", "LS 8", "Advance Epsilon"
    AircraftKind kind;
    double speed[3]; // km/h, rising
    double sink[3];  // m/s, positive down
};

// Every entry, each with its source named beside it in the table.
const std::vector<PolarEntry>& PolarTable();

// The entry whose name a log's aircraft type names ("ASW-28/18", "asw28", "LS8-18 neo"),
// or nullptr when none does.
const PolarEntry* FindPolarEntry(std::string_view aircraftType);

// The entry of that exact name (case and spacing ignored), for --polar NAME; nullptr if none.
const PolarEntry* PolarEntryByName(std::string_view name);

// The polar of an entry.
Polar PolarOf(const PolarEntry& entry);

} // namespace flightlog
