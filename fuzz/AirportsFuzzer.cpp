// The airport list reader over any file: it must end, never hand out an end line (first
// number 0) as an airport, and read the same file the same way every time.
#include "fuzz/MemFile.h"
#include "mapfile/MapFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "airport list: %s\n", what);
    std::abort();
}

std::vector<mapfile::AirportLine> Read(const std::string& path) {
    std::vector<mapfile::AirportLine> airports;
    Check(
        mapfile::ReadAirports(path, [&](const mapfile::AirportLine& a) { airports.push_back(a); }),
        "a readable file was refused");
    return airports;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::MemFile file;
    file.assign(data, size);
    const auto airports = Read(file.path());
    // A line holds at least two characters of digits, so no file of this size has more.
    Check(airports.size() <= size / 2, "more airports than lines");
    for (const auto& a : airports)
        Check(a.col != 0, "an end line was taken as an airport");
    const auto again = Read(file.path());
    Check(again.size() == airports.size(), "a second read differs");
    for (std::size_t i = 0; i < airports.size(); ++i)
        Check(again[i].col == airports[i].col && again[i].row == airports[i].row,
              "a second read differs");
    return 0;
}
