#pragma once
// Builds the bytes of a .vyl file. The viewer never writes maps; this serves the demo-map
// tool, the map builder, the tests and the fuzz seeds, so that all of them lay files out the
// same way.

#include "mapfile/MapFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mapfile {

struct MapBuilder {
    std::string header = "1  56  30  12  15 1852.0 1022.0"; // from offset 0
    std::string airports = "0 0\n";                         // from offset 100
    std::string info;                                       // from offset 800
    // Grid byte of (row, col); the default leaves every cell without data.
    std::function<std::uint8_t(int row, int col)> cell;
    // Total file length; the default is a complete file.
    std::int64_t length = kCompleteFileSize;

    // Regions that overflow their room are cut at the next region's offset.
    std::vector<std::uint8_t> bytes() const;
    // The kGridOffset bytes before the grid: header, airport list and information text, each
    // zero-padded and cut as in bytes(). A writer that streams the grid follows them with its
    // rows.
    std::vector<std::uint8_t> head() const;
    // Writes bytes() to path; returns false on failure.
    bool write(const std::string& path) const;
};

} // namespace mapfile
