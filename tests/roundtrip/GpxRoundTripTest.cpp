// GPX through the real programs: vyl-sample's flights, each written both as an IGC log with the
// satellites' altitude alone and as a GPX track of the same points, give vyl-build the same map
// byte for byte: the GPX reader hands the analysis what the IGC reader does.
#include "flightlog/LogReader.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::RunCommand;
using testsupport::Slurp;

// The log as a recorder without a pressure sensor, extensions or header names would write it:
// what a GPX track can hold too.
std::string GnssOnlyIgc(const std::string& igc) {
    std::istringstream in(igc);
    std::string out, line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("HFDTE", 0) == 0 || (line.rfind("A", 0) == 0)) {
            out += line + "\r\n";
        } else if (line.rfind("B", 0) == 0 && line.size() >= 35) {
            line.resize(35);
            line.replace(25, 5, "00000");
            out += line + "\r\n";
        }
    }
    return out;
}

// The track the IGC reader reads from the log, as GPX: the same positions to the last bit, the
// same seconds, the satellites' altitude of each record as logged.
std::string AsGpx(const std::string& igc) {
    flightlog::Track track;
    flightlog::ReadLog(igc, track);
    std::vector<std::string> lines;
    std::istringstream in(igc);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" "
        "creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
    for (const flightlog::TrackPoint& p : track.points) {
        const std::string& b = lines.at(static_cast<std::size_t>(p.line - 1));
        const std::time_t t = static_cast<std::time_t>(p.time);
        std::tm utc{};
        gmtime_r(&t, &utc);
        char time[32], point[256];
        std::strftime(time, sizeof time, "%Y-%m-%dT%H:%M:%SZ", &utc);
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.17g\" lon=\"%.17g\"><ele>%d</ele><time>%s</time></trkpt>\n",
                      p.lat, p.lon, std::stoi(b.substr(30, 5)), time);
        out += point;
    }
    return out + "</trkseg></trk>\n</gpx>\n";
}

TEST(GpxRoundTrip, TheSameFlightsAsGpxAndAsIgcGiveTheSameMap) {
    testsupport::TempDir dir;
    const fs::path d = dir.path();
    ASSERT_EQ(RunCommand(std::string(VYL_SAMPLE) + " --seed 11 --flights 8 --dir " + d.string() +
                             " --igc-dir " + (d / "sim").string(),
                         (d / "sample.log").string()),
              0)
        << Slurp(d / "sample.log");
    fs::create_directories(d / "igc");
    fs::create_directories(d / "gpx");
    int logs = 0;
    for (const auto& e : fs::directory_iterator(d / "sim")) {
        if (e.path().extension() != ".igc") continue;
        const std::string igc = GnssOnlyIgc(Slurp(e.path()));
        std::ofstream(d / "igc" / e.path().filename(), std::ios::binary) << igc;
        std::ofstream(d / "gpx" / e.path().filename().replace_extension(".gpx"), std::ios::binary)
            << AsGpx(igc);
        ++logs;
    }
    ASSERT_EQ(logs, 8);
    for (const char* kind : {"igc", "gpx"})
        ASSERT_EQ(RunCommand(std::string(VYL_BUILD) + " " + (d / kind).string() + " -o " +
                                 (d / (std::string(kind) + ".vyl")).string(),
                             (d / (std::string(kind) + ".log")).string()),
                  0)
            << Slurp(d / (std::string(kind) + ".log"));
    const std::string fromIgc = Slurp(d / "igc.vyl"), fromGpx = Slurp(d / "gpx.vyl");
    EXPECT_GT(fromIgc.size(), 1'000'000u);
    EXPECT_TRUE(fromIgc == fromGpx) << Slurp(d / "igc.log") << Slurp(d / "gpx.log");
    EXPECT_NE(Slurp(d / "gpx.log").find("8 logs"), std::string::npos) << Slurp(d / "gpx.log");
}

} // namespace
