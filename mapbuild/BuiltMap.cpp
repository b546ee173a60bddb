/*
 * Makes the text parts of a map, the airport list, the header's flag and the information text, and
 * hands them with the accumulator to WriteMapAtomically.
 */
#include "mapbuild/BuiltMap.h"

#include <algorithm>
#include <climits>

namespace mapbuild {

bool WriteBuiltMap(const std::string& path, const Placement& placement, const Accumulator& acc,
                   const std::string& polar, const std::string& selection,
                   const std::vector<cup::Waypoint>* airfields, BuiltMap& written,
                   fileio::Error& error) {
    written = {};
    written.airports.text = "0 0\n";
    int flag = 0;
    if (airfields) {
        written.airports = MakeAirportList(*airfields, placement);
        flag = written.airports.written > 0 ? 1 : 0;
    }
    // The extremes start reversed so that the first flight sets both. Without flights they stay
    // so, and MakeInfoText then names no dates.
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    for (const auto& [fp, meta] : acc.flights()) {
        first = std::min(first, meta.takeoff);
        last = std::max(last, meta.takeoff);
    }
    written.info = MakeInfoText(static_cast<std::int64_t>(acc.flights().size()), first, last, polar,
                                selection);
    return WriteMapAtomically(path, HeaderText(placement, flag), written.airports.text,
                              written.info, acc, error);
}

} // namespace mapbuild
