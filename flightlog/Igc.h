#pragma once
// The IGC reader: turns the bytes of a flight log into a neutral track, each anomaly noted
// with its line. Standard C++ only; no allocation per line.

#include "flightlog/Track.h"

#include <string_view>

namespace flightlog {

// Reads a log into `track`, replacing what it held but keeping its buffers. Never throws for
// bad input; time and memory stay linear in the size of the input.
void ReadIgc(std::string_view bytes, Track& track);

} // namespace flightlog
