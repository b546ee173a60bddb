#pragma once
// One export, as vyl-export's command line and the window's File > Export... both ask for it:
// the request holds every choice, CheckExport holds every rule, RunExport does the work. The
// outputs are rows of one table (ExportFormats), which the command line, the usage, the dialog
// and the run all read, so that a new output is a writer and a row.

#include "export/Hotspots.h"
#include "export/MapGrid.h"
#include "mapview/DisplayOptions.h"

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vylexport {

// The values the options take; the command line and the dialog's controls keep to them too.
struct NumberLimits {
    double lo, hi;
};
struct WholeLimits {
    int lo, hi;
};
inline constexpr NumberLimits kMinClimbLimits{-3.5, 4.0}; // m/s, the lower bound of a band
inline constexpr WholeLimits kMinTimeInformationLimits{1, 15};
inline constexpr WholeLimits kMaxSpotsLimits{1, 1000000};
inline constexpr NumberLimits kOffsetLimits{-2.5, 2.5}; // m/s as the window shows it
inline constexpr double kOffsetStep = 0.5;

struct ExportRequest {
    std::vector<std::string> maps;
    // The file of each output to write, by its row's key ("geotiff", "png", ...): a folder for
    // an output of each map. An output not listed is not written; one listed with an empty
    // file is a mistake CheckExport names.
    std::map<std::string, std::string> outputs;
    HotspotOptions spots;
    mapview::DisplayOptions colours; // the colour map and the offset; the rest is not used
    std::string terrain;             // a terrain model for the spots' elevation; empty for none

    bool wants(const std::string& key) const { return outputs.count(key) != 0; }
};

// What the state of a run offers an output's writer.
struct ExportRun {
    explicit ExportRun(const ExportRequest& r) : request(r) {}
    const ExportRequest& request;
    std::string map;                   // the map being written: the last one read, after them
    const MapGrid* grid = nullptr;     // that map
    std::vector<Hotspot> spots;        // the spots of all maps, when an output uses them
    std::vector<std::string> geotiffs; // the GeoTIFFs of each map written so far
    bool allGeotiffs = true;           // and whether each of them was written
};

// Writes one output to out. Sets done ("wrote OUT") or error (naming the file and the reason).
using ExportWriter = bool (*)(ExportRun& run, const std::string& out, std::string& done,
                              std::string& error);

// When an output is written: for each map as it is read, over what those gave, or from the maps
// once every map was read (the outputs of one map take its grid then).
enum class ExportStage { EachMap, OverEachMap, FromMaps };

struct ExportFormat {
    const char* key;   // the request's key and the option's name after "--"
    const char* value; // what the usage calls the file: "OUT.png"
    // The usage's text after the option, from its 23rd column; further lines whole.
    const char* help;
    ExportStage stage;
    bool oneMap;              // takes only one map
    const char* oneMapAdvice; // said after "takes only one map (N given)"
    const char* needs;        // the key of an output it builds on, or nullptr
    const char* needsWhy;     // the message when that one is missing
    bool usesSpots;           // the hotspots, with their options
    bool usesColours;         // the colour map and the offset
    bool takesTerrain;        // a terrain model gives its spots their elevation
    bool drawsText;           // its pictures hold text, which needs a QGuiApplication's fonts
    const char* title;        // the dialog's box for it; nullptr where the window has none
    const char* suffix;       // the file the dialog proposes: the map's name with this
    const char* filter;       // the file dialog's filter
    ExportWriter write;
};

// Every output, in the usage's order.
std::span<const ExportFormat> ExportFormats();
const ExportFormat* FindExportFormat(const std::string& key);

// Where an output of each map puts the file of a map: DIR/NAME.tif for NAME.vyl.
std::string FileOfMap(const ExportFormat& format, const std::string& dir, const std::string& map);

// Whether an output chosen draws text: a program without a window makes a QGuiApplication then.
bool DrawsText(const ExportRequest& request);

// Who reads the reasons: vyl-export names options, the dialog its boxes.
enum class ExportWording { CommandLine, Window };

// Every rule of a request and the range of every option. The reason a user reads, or an empty
// text when the request can run.
std::string CheckExport(const ExportRequest& request, ExportWording wording);

struct ExportEvent {
    enum Kind { Wrote, Note, Error };
    Kind kind;
    std::string text; // "wrote OUT.tif"; a note; an error naming the file and the reason
};
using ExportProgress = std::function<void(const ExportEvent&)>;

struct ExportReport {
    std::vector<std::string> written, notes, errors;
    // A map or the terrain model could not be read, or a folder made: nothing was written.
    bool stopped = false;
    bool ok() const { return errors.empty(); }
};

// Runs a request CheckExport accepts. Every map is read before anything is written (with
// several maps, once to check and once to write, so that only one is held at a time), then
// each output is written atomically; an output that fails does not stop the others. progress
// hears each event as it happens.
ExportReport RunExport(const ExportRequest& request, const ExportProgress& progress = {});

} // namespace vylexport
