#pragma once
// What the export tests share: a random map on disk, running a command for its output, and
// asking GDAL where a position lands in an exported raster.

#include "mapfile/MapBuilder.h"
#include "mapview/Readout.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <sys/wait.h>

namespace exporttest {

struct CommandResult {
    int status = -1; // exit code, or -1 when the command did not run or end normally
    std::string output;
};

// Runs a shell command, standard error with standard output.
inline CommandResult Run(const std::string& command) {
    CommandResult r;
    std::FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int st = pclose(p);
    if (st != -1 && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    return r;
}

inline bool HaveCommand(const std::string& name) {
    return Run("command -v " + name).status == 0;
}

// A map whose cells are random bytes, about one in five without data.
inline mapfile::MapBuilder RandomMap(const std::string& header, std::uint32_t seed) {
    mapfile::MapBuilder b;
    b.header = header;
    auto cells = std::make_shared<std::vector<std::uint8_t>>(1200 * 1200);
    std::mt19937 rng(seed);
    for (auto& c : *cells) {
        c = static_cast<std::uint8_t>(rng());
        if (rng() % 5 == 0) c &= 0xF0;
    }
    b.cell = [cells](int r, int c) { return (*cells)[static_cast<std::size_t>(r) * 1200 + c]; };
    return b;
}

inline std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

struct Location {
    int pixel = -1, line = -1;
    std::string band1, band2;
};

// gdallocationinfo at a longitude and latitude: the pixel it lands in and the first two bands.
inline Location LocationInfo(const std::string& path, double lon, double lat) {
    char args[128];
    std::snprintf(args, sizeof args, " %.12f %.12f", lon, lat);
    const auto r = Run("gdallocationinfo -geoloc " + Quote(path) + args);
    EXPECT_EQ(r.status, 0) << r.output;
    Location loc;
    const auto at = r.output.find("Location: (");
    if (at != std::string::npos)
        std::sscanf(r.output.c_str() + at, "Location: (%dP,%dL)", &loc.pixel, &loc.line);
    std::size_t from = 0;
    for (std::string* band : {&loc.band1, &loc.band2}) {
        from = r.output.find("Value: ", from);
        if (from == std::string::npos) break;
        from += 7;
        *band = r.output.substr(from, r.output.find('\n', from) - from);
    }
    return loc;
}

// The viewer's readout in degrees.
inline double Degrees(const mapview::Dms& d) {
    return d.deg + d.min / 60.0 + d.sec / 3600.0;
}

} // namespace exporttest
