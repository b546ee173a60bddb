// The information text over any bytes: at most 200 characters, exactly the bytes before the
// first byte 26 with carriage returns dropped, however the bytes arrive.
#include "fuzz/ChunkedStream.h"
#include "mapfile/MapFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "information text: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string expected;
    for (std::size_t i = 0; i < size && expected.size() < 200; ++i) {
        if (data[i] == 26) break;
        if (data[i] != 13) expected.push_back(static_cast<char>(data[i]));
    }

    mapfile::TextModeStream whole = mapfile::TextModeStream::FromBytes(data, size);
    Check(mapfile::ReadInfoText(whole) == expected, "text differs from the bytes");
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{13}}) {
        mapfile::TextModeStream split = fuzz::ChunkedStream(data, size, chunk);
        Check(mapfile::ReadInfoText(split) == expected, "text depends on the chunking");
    }
    return 0;
}
