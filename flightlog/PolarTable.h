#pragma once
// Polars of common gliders, motor gliders, paragliders and hang gliders, as three points each
// from published figures, and the lookup of a log's aircraft type in them. Standard C++ only.

#include "flightlog/Polar.h"

#include <string_view>
#include <vector>

namespace flightlog {

enum class AircraftKind { Glider, MotorGlider, Paraglider, HangGlider, Powered };

struct PolarEntry {
    const char* name; // as a pilot writes it: "ASW 28", "LS 8", "Advance Epsilon"
    AircraftKind kind;
    double speed[3]; // km/h, rising
    double sink[3];  // m/s, positive down
    // Other names logs give the same aircraft, separated by '|' ("Std Cirrus"); may be empty.
    const char* otherNames = "";
};

// Every entry, each with its source named beside it in the table.
const std::vector<PolarEntry>& PolarTable();

// The entry whose name a log's aircraft type names ("ASW-28/18", "asw28", "LS8-18 neo"),
// or nullptr when none does. Case, spaces, hyphens, dots, underscores and slashes do not
// count; of the names the type starts with, the longest wins ("Discus 2b" is a "Discus 2",
// not a "Discus"), but a name ending in a digit does not match a longer number ("DG 100" is
// no "DG 1000"). Types that start with no name still find the class entries of paragliders
// ("... EN-C") and hang gliders ("... hang glider", "rigid wing") when the words leave no doubt.
const PolarEntry* FindPolarEntry(std::string_view aircraftType);

// The entry of that exact name or other name (case and spacing ignored), for --polar NAME;
// nullptr if none.
const PolarEntry* PolarEntryByName(std::string_view name);

// The polar of an entry.
Polar PolarOf(const PolarEntry& entry);

// "glider", "motor glider", "paraglider", "hang glider".
const char* KindName(AircraftKind kind);

} // namespace flightlog
