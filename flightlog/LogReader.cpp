/*
 * Turns the bytes of one log into a track: blank and binary input is refused first, then the
 * format table picks a reader, which fills a raw track that repair converts unless a skip reason
 * is set. The same table also drives the file name test and the patterns, so a row added there
 * reaches all three.
 */
#include "flightlog/LogReader.h"

#include "flightlog/Gpx.h"
#include "flightlog/Igc.h"
#include "flightlog/RawTrack.h"
#include "flightlog/TrackRepair.h"

#include <algorithm>
#include <iterator>

namespace flightlog {
namespace {

// Judges by the first 4096 bytes at most. One NUL settles it; otherwise more than 5% control
// characters are needed: in a full sample 204 still pass as text (4080 > 4096 is false), 205 do
// not.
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

struct LogFormat {
    const char* extension; // of its files' names, lower case
    // Whether the bytes are of the format; null for IGC, which takes what no other does.
    bool (*looksLike)(std::string_view bytes);
    void (*read)(std::string_view bytes, RawTrack& raw);
};

// Order matters: a null looksLike matches at once in FormatOf, so a row placed after the IGC one
// would never be reached when choosing a reader.
constexpr LogFormat kFormats[] = {
    {".gpx", &LooksLikeGpx, &ReadGpxRecords},
    {".igc", nullptr, &ReadIgcRecords},
};

const LogFormat& FormatOf(std::string_view bytes) {
    for (const LogFormat& f : kFormats)
        if (!f.looksLike || f.looksLike(bytes)) return f;
    return kFormats[std::size(kFormats) - 1];
}

} // namespace

bool IsFlightLogName(std::string_view path) {
    for (const LogFormat& f : kFormats) {
        const std::string_view ext = f.extension;
        if (path.size() < ext.size()) continue;
        const std::string_view end = path.substr(path.size() - ext.size());
        bool same = true;
        // Setting bit 0x20 lowers ASCII letters and leaves the dot as it is, so ".IGC" matches
        // ".igc".
        for (std::size_t i = 0; i < ext.size(); ++i)
            same = same && (end[i] | 0x20) == ext[i];
        if (same) return true;
    }
    return false;
}

std::vector<std::string> FlightLogPatterns() {
    std::vector<std::string> out;
    for (const LogFormat& f : kFormats)
        out.push_back(std::string("*") + f.extension);
    // Puts "*.igc" ahead of the others, which follow alphabetically.
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
        return a == "*.igc" || (b != "*.igc" && a < b);
    });
    return out;
}

void ReadLog(std::string_view bytes, Track& track) {
    thread_local RawTrack raw; // its buffers kept, so that reading many logs does not allocate
    // The buffer outlives the call, so whatever the thread's previous log left must go first.
    raw.clear();
    track.points.clear();
    track.problems.clear();
    track.gnssAltitude = false;
    track.heightOffset = 0.0;
    track.engineSensor = false;

    if (Blank(bytes))
        raw.skipped = "empty file";
    else if (LooksBinary(bytes))
        raw.skipped = "binary file, not a flight log";
    else
        FormatOf(bytes).read(bytes, raw);
    if (raw.skipped.empty()) RepairTrack(raw, track);

    // Runs for skipped logs too, so problems noted before a reader gave up still reach the track.
    raw.problems.finish(track.problems);
    track.skipped = raw.skipped;
    track.records = raw.records;
    track.aircraftType = raw.aircraftType;
    track.competitionClass = raw.competitionClass;
    track.recorder = raw.recorder;
}

} // namespace flightlog
