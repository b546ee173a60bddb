#pragma once
// The map both benchmarks draw: full size, realistic content, the same on every run.

#include "mapfile/MapBuilder.h"

#include <string>

namespace bench {

// Most cells hold data; climb classes follow a smooth landscape with noise, weights are mixed
// (about one cell in seven without data). The header has a real scale and ten airports lie
// around the centre.
mapfile::MapBuilder BenchMap();

// BenchMap() written into a temporary folder that goes away with the object.
class BenchMapFile {
public:
    BenchMapFile();
    ~BenchMapFile();
    BenchMapFile(const BenchMapFile&) = delete;
    BenchMapFile& operator=(const BenchMapFile&) = delete;
    // Empty when the file could not be written.
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

} // namespace bench
