#pragma once
// The GPX reader: the track points of GPX 1.0 and 1.1 files (phone apps, watches) into a raw
// track: `trk/trkseg/trkpt` with their `ele` and `time`, the altitude the satellites' alone.
// Standard C++ only; a scan of the text, not a general XML parser: what a GPX track holds.

#include "flightlog/RawTrack.h"

#include <string_view>

namespace flightlog {

// Whether the bytes begin as a GPX file does (an XML declaration or the gpx element, after
// any byte-order mark and blanks), with the gpx element near the start.
bool LooksLikeGpx(std::string_view bytes);

// Reads the track points of `bytes` into `raw`, emptied before. Sets raw.skipped where the
// file holds no usable point.
void ReadGpxRecords(std::string_view bytes, RawTrack& raw);

} // namespace flightlog
