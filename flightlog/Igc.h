#pragma once
// The IGC reader: the records of a flight log into a raw track, each anomaly noted with its
// line. Standard C++ only; no allocation per line. Logs come in through ReadLog
// (LogReader.h), which repairs what it reads.

#include "flightlog/RawTrack.h"

#include <string_view>

namespace flightlog {

// Reads the records of `bytes` (neither blank nor binary) into `raw`, emptied before. Sets
// raw.skipped where the log holds no fix or no date to place it.
void ReadIgcRecords(std::string_view bytes, RawTrack& raw);

} // namespace flightlog
