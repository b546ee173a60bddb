#include "flightlog/LogReader.h"

#include "flightlog/Igc.h"
#include "flightlog/RawTrack.h"
#include "flightlog/TrackRepair.h"

namespace flightlog {
namespace {

bool LooksBinary(std::string_view bytes) {
    const std::size_t n = bytes.size() < 4096 ? bytes.size() : 4096;
    std::size_t control = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) return true;
        if (c < 0x20 && c != '\n' && c != '\r' && c != '\t') ++control;
    }
    return control * 20 > n;
}

bool Blank(std::string_view bytes) {
    for (const char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    return true;
}

} // namespace

void ReadLog(std::string_view bytes, Track& track) {
    thread_local RawTrack raw; // its buffers kept, so that reading many logs does not allocate
    raw.clear();
    track.points.clear();
    track.problems.clear();
    track.gnssAltitude = false;
    track.heightOffset = 0.0;
    track.engineSensor = false;

    if (Blank(bytes))
        raw.skipped = "empty file";
    else if (LooksBinary(bytes))
        raw.skipped = "binary file, not an IGC log";
    else
        ReadIgcRecords(bytes, raw);
    if (raw.skipped.empty()) RepairTrack(raw, track);

    raw.problems.finish(track.problems);
    track.skipped = raw.skipped;
    track.records = raw.records;
    track.aircraftType = raw.aircraftType;
    track.competitionClass = raw.competitionClass;
    track.recorder = raw.recorder;
}

} // namespace flightlog
