#pragma once
// Every flight log comes in through here: the reader its bytes call for, from the table of
// formats (IGC, the format recorders share; GPX, that of phone apps and watches), reads them
// into a raw track, and TrackRepair makes of it the track the analysis relies on. A new format
// is a reader and one row of the table, and gets the same repair. Standard C++ only.

#include "flightlog/Track.h"

#include <string>
#include <string_view>
#include <vector>

namespace flightlog {

// Reads a log into `track`, replacing what it held but keeping its buffers. Never throws for
// bad input; time and memory stay linear in the size of the input. The track keeps its
// promises whatever the bytes: times strictly rising, positions on the globe, every problem
// on a line of the log (or line 0).
void ReadLog(std::string_view bytes, Track& track);

// Whether a file's name says it is a flight log of a format read here (*.igc, *.gpx, in any
// case).
bool IsFlightLogName(std::string_view path);

// The file name patterns of the formats read here, "*.igc", "*.gpx".
std::vector<std::string> FlightLogPatterns();

} // namespace flightlog
