#pragma once
// What the export tests share: a random map on disk and running a command for its output.

#include "mapfile/MapBuilder.h"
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

} // namespace exporttest
