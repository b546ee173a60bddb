#pragma once
// From what a reader read to the track the analysis relies on, the same for every log format:
// each fix's time from its date and second of the day, strictly rising, fixes out of line
// dropped; the altitude taken from pressure or, where that is missing or stuck, the
// satellites (their one-fix spikes smoothed); fixes whose altitude or position jumps at a
// speed no aircraft flies dropped, and a new stretch where a jump persists or a gap is long.
// Standard C++ only.

#include "flightlog/RawTrack.h"
#include "flightlog/Track.h"

namespace flightlog {

// Reasons both a reader and the repair give.
inline constexpr char kTimeSame[] = "time does not advance; fix dropped";

// Fills `track` (its points, altitude source and engine flag) from `raw`, whose fixes it
// reorders in place; its problems go to raw.problems. `raw` holds at least one fix and one
// date. Time and memory are linear in the fixes.
void RepairTrack(RawTrack& raw, Track& track);

} // namespace flightlog
