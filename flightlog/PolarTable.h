#pragma once
// Polars of gliders, motor gliders, paragliders, hang gliders and powered aircraft, as three
// points each from published figures, and the lookup of a log's aircraft type in them.
// Standard C++ only.

#include "flightlog/AircraftNames.h"
#include "flightlog/Polar.h"

#include <string_view>
#include <vector>

namespace flightlog {

struct PolarEntry {
    const char* name; // as a pilot writes it: "ASW 28", "LS 8-18", "Paraglider EN-C"
    AircraftKind kind;
    double speed[3]; // km/h, rising
    double sink[3];  // m/s, positive down
    // Other names logs give the same aircraft, separated by '|' ("Std Cirrus"); may be empty.
    const char* otherNames = "";
};

// Every entry, each with its reference mass and source named beside it in the table.
const std::vector<PolarEntry>& PolarTable();

// The entry a log's aircraft type names, or nullptr when none does.
// Gliders: the type names an entry's name at its start, after a maker's name if any
// ("Schleicher ASH-25", "Jonker JS1-C 21m"); case and every character but letters and digits
// do not count, and a competition number or registration may follow. Of the names that fit,
// the longest wins ("Discus 2b" is no "Discus"); a name ending in a digit does not run on into
// another digit ("DG 100" is no "DG 1000"). A span written with the type ("LS8 (18m)",
// "LS8-18", "ASW 27 18 m") picks the entry of that span where the table has one, else the
// type's entry.
// Paragliders, hang gliders and powered aircraft: their makers, models and words pick their
// kind's class entries (see FootLaunchedEntryName): the EN class the type or model states,
// else the kind's middle entry ("Paraglider", "Hang glider", "Rigid wing hang glider").
// Runs in a few microseconds.
const PolarEntry* FindPolarEntry(std::string_view aircraftType);

// The entry of that exact name or other name (case and spacing ignored), for --polar NAME;
// nullptr if none.
const PolarEntry* PolarEntryByName(std::string_view name);

// The polar of an entry.
Polar PolarOf(const PolarEntry& entry);

// "glider", "motor glider", "paraglider", "hang glider", "powered".
const char* KindName(AircraftKind kind);

} // namespace flightlog
