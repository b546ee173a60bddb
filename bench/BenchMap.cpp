#include "bench/BenchMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace bench {

namespace {

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

std::uint8_t Cell(int row, int col) {
    const std::uint64_t h = Mix(std::uint64_t(row) * 1201u + std::uint64_t(col));
    // Ridges and valleys of a few kilometres, then per-cell noise of up to a class either way.
    const double land = 7.5 + 3.0 * std::sin(col / 37.0) * std::cos(row / 53.0) +
                        2.0 * std::sin((col + row) / 91.0);
    const int noise = int(h & 3u) - 1;
    const int cls = std::clamp(int(land) + noise, 0, 15);
    const unsigned w = unsigned(h >> 8) % 16u;
    const int weight = (h >> 16) % 7u == 0 ? 0 : int(w == 0 ? 15 : w);
    return std::uint8_t(cls << 4 | weight);
}

} // namespace

mapfile::MapBuilder BenchMap() {
    mapfile::MapBuilder b;
    b.header = "1  48  30  10  15 1852.0 1227.0";
    b.airports = "600 600\n560 590\n640 610\n590 520\n615 690\n520 560\n690 640\n"
                 "575 655\n655 545\n610 580\n0 0\n";
    b.info = "Benchmark map: generated landscape";
    b.cell = Cell;
    return b;
}

BenchMapFile::BenchMapFile() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    if (ec) return;
    dir /= "vyl-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir, ec);
    if (ec) return;
    dir_ = dir.string();
    const std::string path = (dir / "bench.vyl").string();
    if (BenchMap().write(path)) path_ = path;
}

BenchMapFile::~BenchMapFile() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

} // namespace bench
