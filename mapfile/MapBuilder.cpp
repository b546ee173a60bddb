/*
 * Lays out a map file in memory: the three texts go into a zeroed block at fixed offsets, the grid
 * bytes follow, and the result is cut or extended to the wanted length before it is written.
 */
#include "mapfile/MapBuilder.h"

#include "fileio/Files.h"

#include <algorithm>

namespace mapfile {

namespace {
void place(std::vector<std::uint8_t>& out, std::int64_t offset, std::int64_t room,
           const std::string& text) {
    // A 120-byte header keeps its first 100 bytes, so it cannot run into the airport list.
    const auto n = std::min<std::int64_t>(static_cast<std::int64_t>(text.size()), room);
    for (std::int64_t i = 0; i < n; ++i)
        out[static_cast<std::size_t>(offset + i)] =
            static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
}
} // namespace

std::vector<std::uint8_t> MapBuilder::head() const {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(kGridOffset), 0);
    place(out, 0, kAirportListOffset, header);
    place(out, kAirportListOffset, kInfoOffset - kAirportListOffset, airports);
    place(out, kInfoOffset, kGridOffset - kInfoOffset, info);
    return out;
}

std::vector<std::uint8_t> MapBuilder::bytes() const {
    std::vector<std::uint8_t> out = head();
    // Full size first, whatever length says, so that each cell's offset lies inside the buffer.
    out.resize(static_cast<std::size_t>(kCompleteFileSize), 0);
    if (cell) {
        for (int r = 0; r < kGridSize; ++r)
            for (int c = 0; c < kGridSize; ++c)
                out[static_cast<std::size_t>(CellOffset(r, c))] = cell(r, c);
    }
    // Length 850 keeps 50 bytes of information text; a negative length gives an empty file.
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)), 0);
    return out;
}

bool MapBuilder::write(const std::string& path) const {
    const auto data = bytes();
    fileio::Error error;
    return fileio::WriteFile(
        path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), error);
}

} // namespace mapfile
