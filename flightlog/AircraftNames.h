#pragma once
// What kind of aircraft a log's header names: the glider type's words, the competition class
// and the recorder. Standard C++ only.

#include <optional>
#include <string_view>

namespace flightlog {

enum class AircraftKind { Glider, MotorGlider, Paraglider, HangGlider, Powered };

// What the flight recorder tells of the aircraft that carried it.
enum class RecorderHint { Unknown, FootLaunched, Glider };

// The kind a log's competition class (the text of HFCCLCOMPETITIONCLASS) names: the gliding
// classes ("Club", "Standard", "18-Meter", "Open", "Double Seater", ...), the paragliding and
// hang gliding classes ("Serial class", "Fun", "Open (PG)", "Class 5", "Rigid", ...) and
// powered ones ("Paramotor", "Trike"). Nothing when the text says nothing certain.
std::optional<AircraftKind> KindOfCompetitionClass(std::string_view hfccl);

// The kind of aircraft the recorder's maker and model (the text of HFFTYFRTYPE) is made for:
// paragliding instruments and phone apps are foot-launched, gliding flight recorders glider;
// programs flown in both, and everything else, unknown.
RecorderHint RecorderKind(std::string_view hffty);

// For the polar table: the name of the class entry ("Paraglider EN-C", "Rigid wing hang
// glider", "Paramotor", ...) that a type names by a paraglider, hang glider or powered maker,
// model or word. Returns nothing when the type names none of these (a glider, or nothing
// known), and a present nullptr when it names such an aircraft but leaves its entry in doubt
// ("Icaro" alone: its name is on paragliders and hang gliders; "Drachen EN-B").
std::optional<const char*> FootLaunchedEntryName(std::string_view aircraftType);

} // namespace flightlog
