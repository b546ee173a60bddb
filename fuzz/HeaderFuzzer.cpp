// The header scan over any bytes: it must end, assign at most seven fields in file order,
// keep the fields it does not reach, keep 3-character integers in their range, and come to
// the same result however the bytes arrive.
#include "fuzz/ChunkedStream.h"
#include "mapfile/MapFile.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Bitwise, so that NaN and the sign of zero count.
bool Same(const mapfile::TMapHeader& a, const mapfile::TMapHeader& b) {
    return a.AirportFlag == b.AirportFlag && a.OriginLatDeg == b.OriginLatDeg &&
           a.OriginLatMin == b.OriginLatMin && a.OriginLonDeg == b.OriginLonDeg &&
           a.OriginLonMin == b.OriginLonMin &&
           std::bit_cast<std::uint32_t>(a.LatMetresPerMin) ==
               std::bit_cast<std::uint32_t>(b.LatMetresPerMin) &&
           std::bit_cast<std::uint32_t>(a.LonMetresPerMin) ==
               std::bit_cast<std::uint32_t>(b.LonMetresPerMin);
}

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "header scan: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Values no 3- or 6-character field can produce, so that untouched fields show.
    const mapfile::TMapHeader previous{-7777, 7777, -7777, 7777, -7777, -7.5e30f, 7.5e30f};

    mapfile::TextModeStream whole = mapfile::TextModeStream::FromBytes(data, size);
    mapfile::TMapHeader header = previous;
    const int assigned = mapfile::ScanHeader(whole, header);
    Check(assigned >= 0 && assigned <= 7, "count out of 0..7");

    const std::int32_t* ints[] = {&header.AirportFlag, &header.OriginLatDeg, &header.OriginLatMin,
                                  &header.OriginLonDeg, &header.OriginLonMin};
    const std::int32_t* before[] = {&previous.AirportFlag, &previous.OriginLatDeg,
                                    &previous.OriginLatMin, &previous.OriginLonDeg,
                                    &previous.OriginLonMin};
    for (int i = 0; i < 5; ++i) {
        if (i < assigned)
            Check(*ints[i] >= -99 && *ints[i] <= 999, "a 3-character integer out of range");
        else
            Check(*ints[i] == *before[i], "an integer the scan did not reach changed");
    }
    if (assigned < 6)
        Check(std::bit_cast<std::uint32_t>(header.LatMetresPerMin) ==
                  std::bit_cast<std::uint32_t>(previous.LatMetresPerMin),
              "latitude scale changed without being scanned");
    if (assigned < 7)
        Check(std::bit_cast<std::uint32_t>(header.LonMetresPerMin) ==
                  std::bit_cast<std::uint32_t>(previous.LonMetresPerMin),
              "longitude scale changed without being scanned");

    // One byte per read, and a chunk size that splits the header somewhere in the middle.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}}) {
        mapfile::TextModeStream split = fuzz::ChunkedStream(data, size, chunk);
        mapfile::TMapHeader again = previous;
        Check(mapfile::ScanHeader(split, again) == assigned, "count depends on the chunking");
        Check(Same(again, header), "fields depend on the chunking");
    }
    return 0;
}
