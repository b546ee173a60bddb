#pragma once
// One build request for both front-ends: vyl-build's command line and the window's dialog fill
// the same request, the rules are checked here once, and RunBuild runs it (a map, a partial
// map, tiles or a merge of partials) and says what happened through its events. The front-ends
// only word the choices in their own terms (an option, a field of the dialog) and show the
// lines. Standard C++.
#include "cup/Cup.h"
#include "flightlog/Polar.h"
#include "flightlog/TimeFilter.h"
#include "mapbuild/Build.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace terrain {
class Terrain;
}

namespace mapbuild {

struct BuildRequest {
    std::vector<std::string> inputs; // logs and folders of logs; with merge, partial maps
    // What to write: one of them.
    std::string output;  // a map
    std::string partial; // a partial map, for a later merge
    std::string tiles;   // a folder of a map for each tile of the tiling
    bool tiled = false;  // with partial: a partial for each tile the logs touch, in one file
    bool merge = false;  // the inputs are partial maps to combine
    // With merge: lists of logs (one path a line) that the partials must all name.
    std::vector<std::string> expect;
    // Without it: the square with the most observed time.
    std::optional<std::pair<double, double>> centre;
    // Without it each log is read as the aircraft that flew it.
    std::optional<flightlog::Polar> polar;
    std::string polarName; // the table's entry, when the polar was given by name
    flightlog::TimeFilter timeFilter;
    std::string airports; // a CUP file whose airfields the map marks
    std::string thermals; // a CSV listing every thermal found
    std::string terrain;  // a terrain model
    bool triggerPoints = false;
    unsigned jobs = 0; // threads; 0 for every core
};

// The choices given as text, parsed the same for both front-ends. The reason a text cannot be
// used is a phrase that follows the choice's name ("must look like LAT,LON ...").
// "LAT,LON" in decimal degrees: northern latitudes and eastern longitudes only, as maps hold.
bool ParseCentre(std::string_view text, std::pair<double, double>& centre, std::string& why);
// A name of the polar table, or three points of speed and sink; sets polar and polarName.
bool ParsePolarChoice(std::string_view text, BuildRequest& request, std::string& why);

// Choices that do not go together. The window's dialog can give only the first three.
enum class RequestFault {
    None,
    NoInputs,
    NoOutput,
    TriggerWithoutTerrain,
    TwoOutputs,
    TiledWithoutPartial,
    TilesWithCentre,
    MergeWithCentre,
    MergeWithPolar,
    MergeWithTimeFilter,
    MergeWithTerrain,
    MergeWithThermals,
    ExpectWithoutMerge,
    PartialWithoutCentre,
    PartialWithAirports,
};
RequestFault CheckRequest(const BuildRequest& request);
// The fault in the command line's terms ("--tiled goes with --partial OUT.vylp").
std::string CommandLineReason(RequestFault fault, const BuildRequest& request);

// Whether a file can be written at path, said before any log is read: its folder exists and
// can be written, and it is no folder itself. The reason names the file as what ("the map").
bool CheckOutputFile(const std::string& path, const std::string& what, std::string& why);

// What a request names, opened before any log is read.
struct OpenedRequest {
    std::vector<std::string> logs; // every log, folders searched (none with merge)
    std::optional<cup::CupFile> airports;
    std::shared_ptr<const terrain::Terrain> terrain;
};
// Finds the logs, reads the airport file, opens the terrain model and checks the outputs; or
// false with the reason, naming the file at fault.
bool OpenRequest(const BuildRequest& request, OpenedRequest& opened, std::string& error);

struct BuildEvents {
    // The build's lines: the first of its summary, then every further line as it is known (the
    // summary, the centre, the files written).
    std::function<void(const std::string&)> heading;
    std::function<void(const std::string&)> line;
    // As BuildOptions has them.
    std::function<void(const LogReport&)> logDone;
    std::function<void(const BuildProgress&)> progress;
    std::function<bool()> cancelled;
    std::function<void(const Accumulator&, const Placement&)> snapshot;
    std::chrono::milliseconds snapshotInterval{1000};
    // Asked once, when the logs are read and before any file is written: false writes none and
    // the report says the build was cancelled.
    std::function<bool()> writing;
};

struct BuildReport {
    bool cancelled = false;
    bool written = false; // everything asked for was written
    std::string error;    // why not; empty when written or cancelled
};

BuildReport RunBuild(const BuildRequest& request, const OpenedRequest& opened,
                     const BuildEvents& events);

// The map of the flights so far, for a map that grows while it is built: written as the map
// at the end will be, with the request's polar and selection.
bool WriteMapSoFar(const std::string& path, const BuildRequest& request,
                   const OpenedRequest& opened, const Accumulator& acc, const Placement& placement);

} // namespace mapbuild
