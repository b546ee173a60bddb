#pragma once
// Every flight log comes in through here: the reader its bytes call for (IGC, the one format
// recorders share) reads them into a raw track, and TrackRepair makes of it the track the
// analysis relies on. A reader of another format plugs in here and gets the same repair.
// Standard C++ only.

#include "flightlog/Track.h"

#include <string_view>

namespace flightlog {

// Reads a log into `track`, replacing what it held but keeping its buffers. Never throws for
// bad input; time and memory stay linear in the size of the input. The track keeps its
// promises whatever the bytes: times strictly rising, positions on the globe, every problem
// on a line of the log (or line 0).
void ReadLog(std::string_view bytes, Track& track);

} // namespace flightlog
