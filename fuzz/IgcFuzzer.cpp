// The log readers (IGC, and GPX for bytes that look like it) and the flight analysis over any
// bytes: they must end, keep the fixes in rising time within the globe with engine sensors in
// 0..999 or none, name only lines that exist, and give flights whose air samples cover them exactly
// from the end of the launch to the final approach but for the engine's runs, with no thermal in
// the launch; the same bytes twice give the same flights.
#include "flightlog/Analysis.h"
#include "flightlog/Gpx.h"
#include "flightlog/LogReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void Check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "igc: %s\n", what);
    std::abort();
}

bool Finite(double v) {
    return std::isfinite(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::int64_t lines = 1, bLines = 0;
    bool lineStart = true;
    for (const char c : bytes) {
        if (lineStart && c == 'B') ++bLines;
        lineStart = c == '\n';
        lines += lineStart;
    }

    flightlog::Track log;
    flightlog::ReadLog(bytes, log);
    if (flightlog::LooksLikeGpx(bytes)) {
        std::int64_t points = 0;
        for (std::size_t at = bytes.find("trkpt"); at != std::string_view::npos;
             at = bytes.find("trkpt", at + 1))
            ++points;
        Check(log.records <= points, "more track points than trkpt tags");
    } else {
        Check(log.records <= bLines, "more B records than lines starting with B");
    }
    Check(log.points.size() <= static_cast<std::size_t>(log.records), "more fixes than records");
    Check(log.skipped.empty() || log.points.empty(), "fixes kept from a skipped log");
    bool sensor = false;
    for (std::size_t i = 0; i < log.points.size(); ++i) {
        const flightlog::TrackPoint& f = log.points[i];
        Check(f.lat >= -90.0 && f.lat <= 90.0 && f.lon >= -180.0 && f.lon <= 180.0,
              "position off the globe");
        Check(Finite(f.alt), "altitude not finite");
        Check(f.line >= 1 && f.line <= lines, "fix on a line that does not exist");
        Check(i == 0 ? f.newSegment : f.time > log.points[i - 1].time, "time does not rise");
        Check(f.engineNoise >= -1 && f.engineNoise <= 999 && f.enginePower >= -1 &&
                  f.enginePower <= 999,
              "engine sensor out of range");
        sensor |= f.engineNoise >= 0 || f.enginePower >= 0;
    }
    Check(sensor == log.engineSensor, "engine sensor flag does not match the points");
    Check(log.aircraftType.empty() ||
              (log.aircraftType.front() != ' ' && log.aircraftType.back() != ' '),
          "aircraft type not trimmed");
    for (const flightlog::LogProblem& p : log.problems)
        Check(p.line >= 0 && p.line <= lines && !p.reason.empty(),
              "problem without line or reason");

    const flightlog::Polar polar = flightlog::DefaultPolar();
    const flightlog::LogAnalysis a = flightlog::ReadAndAnalyseLog(bytes, {polar, {}});
    Check(a.fixes == log.records, "analysis read another number of records");
    Check(a.flights.empty() != a.skipped.empty(), "neither flights nor a reason, or both");
    for (const flightlog::Flight& flight : a.flights) {
        Check(flight.takeoff < flight.landing, "flight without duration");
        Check(flight.launchEnd >= flight.takeoff && flight.launchEnd <= flight.landing,
              "launch ends outside its flight");
        double seconds = 0.0;
        for (const flightlog::AirSample& s : flight.air) {
            Check(s.lat >= -90.0 && s.lat <= 90.0 && s.lon >= -180.0 && s.lon <= 180.0,
                  "air sample off the globe");
            Check(s.seconds > 0.0 && s.seconds <= flightlog::kMaxGapSeconds, "sample length");
            Check(Finite(s.airVz), "air vertical speed not finite");
            seconds += s.seconds;
        }
        Check(flight.approachStart >= flight.launchEnd && flight.approachStart <= flight.landing,
              "approach starts outside its flight or in its launch");
        Check(flight.engineSeconds >= 0.0 && flight.noAirSeconds >= 0.0,
              "negative engine or no-air time");
        // Free flight: from the launch to the approach, less the engine's runs and the time
        // that gave no air.
        Check(std::abs(seconds + flight.engineSeconds + flight.noAirSeconds -
                       static_cast<double>(flight.approachStart - flight.launchEnd)) < 1e-6,
              "air samples do not cover the free flight");
        for (const flightlog::Thermal& t : flight.thermals) {
            Check(t.start >= flight.launchEnd && t.end <= flight.landing && t.start < t.end,
                  "thermal outside its flight or in its launch");
            Check(Finite(t.climb) && Finite(t.gain) && Finite(t.lat) && Finite(t.lon),
                  "thermal figures not finite");
        }
        Check(Finite(flight.windEast) && Finite(flight.windNorth), "wind not finite");
    }

    // The buffers kept between calls must not carry anything over.
    const flightlog::LogAnalysis again = flightlog::ReadAndAnalyseLog(bytes, {polar, {}});
    Check(again.flights.size() == a.flights.size(), "flights differ on the second run");
    for (std::size_t i = 0; i < a.flights.size(); ++i)
        Check(again.flights[i].fingerprint == a.flights[i].fingerprint &&
                  again.flights[i].air.size() == a.flights[i].air.size(),
              "a flight differs on the second run");
    return 0;
}
