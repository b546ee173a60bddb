/*
 * Checks a build request, opens what it names, and runs it through to a map, a partial map or a
 * set of tile maps, made from flight logs or from earlier partials. The order is CheckRequest,
 * OpenRequest, RunBuild; RunBuild calls neither of the others, so a caller has to run both first.
 * Each run is one Run object that refers to the request, the opened inputs and the events, and
 * collects its outcome in a single BuildReport. Builds and merges gather their data differently
 * but end in the same writing methods. A step that returns false has either stored an error or
 * found the run cancelled, and nothing after it runs.
 */
#include "mapbuild/BuildRequest.h"

#include "fileio/Files.h"
#include "flightlog/LogReader.h"
#include "flightlog/PolarTable.h"
#include "mapbuild/BuiltMap.h"
#include "mapbuild/LogFiles.h"
#include "mapbuild/MapOutput.h"
#include "mapbuild/Merge.h"
#include "mapbuild/Partial.h"
#include "mapbuild/Report.h"
#include "mapbuild/Tiles.h"
#include "mapfile/Geo.h"
#include "terrain/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace mapbuild {

namespace {

namespace fs = std::filesystem;

// A whole text as a finite number.
std::optional<double> Number(std::string_view text) {
    // Only spaces are trimmed here, so that "46.2, 12.8" parses; blanks at the end would otherwise
    // fail the whole-text test below.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string s(text);
    char* end = nullptr;
    const double v = s.empty() ? NAN : std::strtod(s.c_str(), &end);
    // The end pointer must reach the end of the copy, so "46.2N" is refused rather than read as
    // 46.2. The finite test refuses "nan", "inf" and numbers too large for a double, all of which
    // strtod accepts.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Formats a number for a message with %g: at most six significant digits and no trailing zeros, so
// 95.50 is shown as "95.5".
std::string Shown(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// "*.igc, *.gpx"
std::string JoinedPatterns() {
    std::string text;
    for (const std::string& p : flightlog::FlightLogPatterns())
        text += (text.empty() ? "" : ", ") + p;
    return text;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The error_code overload makes a path that cannot be examined count as no folder instead of
// throwing; Exists does the same.
bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool Exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// Whether a file or folder can be made in folder (which may not exist yet, when it can be
// made): the reason names the part of the path at fault.
bool CanMakeIn(fs::path folder, bool mustExist, std::string& why) {
    // A bare file name has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    fs::path existing = folder;
    // Climbs to the nearest ancestor that exists: for a/b/c with only a present, it ends at a. A
    // relative path of which no part exists runs out to an empty path, which the next line turns
    // into the current folder.
    while (!existing.empty() && !Exists(existing))
        existing = existing.parent_path();
    if (existing.empty()) existing = ".";
    // Tested before the missing-folder case, so that for notes.txt/maps the message names the file
    // that blocks the path and not the folder below it.
    if (!IsFolder(existing)) {
        why = existing.string() + " is a file, not a folder";
        return false;
    }
    // The two differ only if the climb moved at least one step, that is, if the folder itself is
    // missing. With mustExist false that is accepted, and the ancestor's permissions decide.
    if (existing != folder && mustExist) {
        why = "the folder " + folder.string() + " does not exist";
        return false;
    }
    // Making an entry in a folder takes both write and search permission, so both are asked for.
    // access answers for the real user of the process.
    if (access(existing.c_str(), W_OK | X_OK) != 0) {
        why = "the folder " + existing.string() + " is not writable";
        return false;
    }
    return true;
}

} // namespace

// Splits at the first comma and leaves centre untouched unless both halves pass. A second comma,
// as in "46.2,12.8,5", lands in the longitude's text and is refused there as not wholly a number.
bool ParseCentre(std::string_view text, std::pair<double, double>& centre, std::string& why) {
    const std::size_t comma = text.find(',');
    // Without a comma, find gives npos and this takes the whole text as the latitude; the
    // longitude is then left empty, so the test below fails whatever the latitude was.
    const auto lat = Number(text.substr(0, comma));
    const auto lon =
        comma == std::string_view::npos ? std::nullopt : Number(text.substr(comma + 1));
    if (!lat || !lon) {
        why = "must look like LAT,LON in decimal degrees, e.g. 46.2,12.8";
        return false;
    }
    // Each coordinate is tested with 0 in the other's place, so that the message names the one out
    // of range. For "46.2,200" this test passes and the longitude's reports 200.
    if (!mapfile::InMapQuarter(*lat, 0.0)) {
        why = "must be a latitude north from 0 to 90, not " + Shown(*lat) +
              " (maps hold northern latitudes (0 to 90) and eastern longitudes (0 to 180) only)";
        return false;
    }
    if (!mapfile::InMapQuarter(0.0, *lon)) {
        why = "must be a longitude east from 0 to 180, not " + Shown(*lon) +
              " (maps hold northern latitudes (0 to 90) and eastern longitudes (0 to 180) only)";
        return false;
    }
    centre = {*lat, *lon};
    return true;
}

// The table is tried first, so a name in it wins even if it contains a comma. Only a text with a
// comma goes on to ParsePolar. The request is changed only on success.
bool ParsePolarChoice(std::string_view text, BuildRequest& request, std::string& why) {
    const std::string v(text);
    if (const flightlog::PolarEntry* e = flightlog::PolarEntryByName(v)) {
        request.polar = flightlog::PolarOf(*e);
        request.polarName = e->name;
        return true;
    }
    if (v.find(',') == std::string::npos) {
        why = "no polar of that name in the table, nor three points of speed and sink";
        return false;
    }
    auto polar = flightlog::ParsePolar(v, why);
    if (!polar) return false;
    request.polar = polar;
    // Clears any name left by an earlier choice, or the summary would be given the old name
    // together with the new points.
    request.polarName.clear();
    return true;
}

// Returns the first fault found, so the order of the tests decides which one is reported when
// several apply. Later tests also build on earlier ones: past the output tests exactly one output
// is set, and past the tiled test, tiled implies a partial.
RequestFault CheckRequest(const BuildRequest& r) {
    using F = RequestFault;
    if (r.inputs.empty()) return F::NoInputs;
    // Each negated empty() counts as 0 or 1, so a request with both a map and a tile folder gives
    // 2 and is refused below as TwoOutputs.
    const int outputs = !r.output.empty() + !r.partial.empty() + !r.tiles.empty();
    if (outputs == 0) return F::NoOutput;
    if (r.triggerPoints && r.terrain.empty()) return F::TriggerWithoutTerrain;
    if (outputs > 1) return F::TwoOutputs;
    if (r.tiled && r.partial.empty()) return F::TiledWithoutPartial;
    // Comes before the merge rules, so a merge into tiles with a centre is reported as
    // TilesWithCentre and not as MergeWithCentre.
    if ((!r.tiles.empty() || r.tiled) && r.centre) return F::TilesWithCentre;
    if (r.merge) {
        if (r.centre) return F::MergeWithCentre;
        if (r.polar) return F::MergeWithPolar;
        if (!r.timeFilter.keepsAll()) return F::MergeWithTimeFilter;
        if (!r.terrain.empty() || r.triggerPoints) return F::MergeWithTerrain;
        if (!r.thermals.empty()) return F::MergeWithThermals;
    } else if (!r.expect.empty()) {
        // Reached only without merge, as is the next branch: a merge into a partial needs no
        // centre, but a build of a partial does unless it is tiled.
        return F::ExpectWithoutMerge;
    } else if (!r.partial.empty() && !r.centre && !r.tiled) {
        return F::PartialWithoutCentre;
    }
    // Stands outside the branches above, so it holds for built, merged and tiled partials alike.
    if (!r.partial.empty() && !r.airports.empty()) return F::PartialWithAirports;
    return F::None;
}

std::string CommandLineReason(RequestFault fault, const BuildRequest& r) {
    using F = RequestFault;
    switch (fault) {
    case F::None:
        return {};
    case F::NoInputs:
        return r.merge ? "--merge needs the partial maps to combine" : "no flight logs given";
    case F::NoOutput:
        return "give the map to write with -o MAP.vyl (or a partial with --partial OUT.vylp, or a "
               "folder of tiles with --tiles DIR)";
    case F::TriggerWithoutTerrain:
        return "--trigger-points needs a terrain model to find the ground: give --terrain DEM";
    case F::TwoOutputs:
        return "give one of -o MAP.vyl, --partial OUT.vylp and --tiles DIR";
    case F::TiledWithoutPartial:
        return "--tiled goes with --partial OUT.vylp";
    case F::TilesWithCentre:
        return "tiles are placed by the tiling, not by --origin";
    case F::MergeWithCentre:
        return "--merge takes the origin from the partial maps, not from --origin";
    case F::MergeWithPolar:
        return "--merge takes the polar from the partial maps, not from --polar";
    case F::MergeWithTimeFilter:
        return "--merge takes the time filter from the partial maps";
    case F::MergeWithTerrain:
        return "--merge takes the trigger points from the partial maps, not from --terrain";
    case F::MergeWithThermals:
        return "--thermals lists the thermals of logs; partial maps hold none";
    case F::ExpectWithoutMerge:
        return "--expect goes with --merge: it checks that the partials name every log";
    case F::PartialWithoutCentre:
        return "--partial needs --origin LAT,LON, so that every partial of a map has the same "
               "grid";
    case F::PartialWithAirports:
        return "--airports goes with the map (-o), not with a partial";
    }
    // The switch has no default; a value outside the enumeration gets an empty reason, as None
    // does.
    return {};
}

bool CheckOutputFile(const std::string& path, const std::string& what, std::string& why) {
    // The path itself is tested first, because CanMakeIn looks only at the folder around it and
    // would accept a path that is an existing folder.
    if (IsFolder(path)) {
        why = what + " " + path + " cannot be written: it is a folder";
        return false;
    }
    std::string reason;
    if (!CanMakeIn(fs::path(path).parent_path(), true, reason)) {
        why = what + " " + path + " cannot be written: " + reason;
        return false;
    }
    return true;
}

namespace {

bool CheckOutputs(const BuildRequest& r, std::string& error) {
    if (!r.output.empty() && !CheckOutputFile(r.output, "the map", error)) return false;
    if (!r.partial.empty() && !CheckOutputFile(r.partial, "the partial map", error)) return false;
    if (!r.thermals.empty() && !CheckOutputFile(r.thermals, "the thermal list", error))
        return false;
    std::string reason;
    // Unlike the folder of a single output file, the tile folder may be missing: writeTileMaps
    // creates it before its first map.
    if (!r.tiles.empty() && !CanMakeIn(r.tiles, false, reason)) {
        error = "the tiles' maps cannot be written in " + r.tiles + ": " + reason;
        return false;
    }
    return true;
}

bool ReadAirports(const BuildRequest& r, OpenedRequest& opened, std::string& error) {
    fileio::Error failure;
    const auto text = fileio::ReadFile(r.airports, failure);
    if (!text) {
        error = "airport file " + failure.message();
        return false;
    }
    opened.airports = cup::ReadCup(*text);
    const cup::CupFile& cup = *opened.airports;
    // Refused only when nothing was read and problems were noted. An empty file passes and marks
    // no airfields, and a file with at least one waypoint passes despite problems in other lines.
    if (cup.waypoints.empty() && !text->empty() && !cup.problems.empty()) {
        error = "airport file " + r.airports + ": no waypoint could be read (" +
                cup.problems.front() + ")";
        return false;
    }
    return true;
}

} // namespace

// Stops at the first failure, with opened perhaps partly filled, so it is of use only after true.
// The outputs are checked last: a missing log or airport file is reported before an unwritable
// folder.
bool OpenRequest(const BuildRequest& r, OpenedRequest& opened, std::string& error) {
    if (!r.merge) {
        opened.logs = ExpandLogArguments(r.inputs);
        if (opened.logs.empty()) {
            error = "no flight logs (" + JoinedPatterns() + ") in " + Joined(r.inputs);
            return false;
        }
    }
    if (!r.airports.empty() && !ReadAirports(r, opened, error)) return false;
    if (!r.terrain.empty()) {
        opened.terrain = terrain::Terrain::Open(r.terrain, error);
        if (!opened.terrain) return false;
    }
    return CheckOutputs(r, error);
}

namespace {

// Adds up the thermals of the flights kept in the accumulator, so in a merge a flight found in two
// partials adds its thermals once.
std::int64_t Thermals(const Accumulator& acc) {
    std::int64_t n = 0;
    for (const auto& [fp, meta] : acc.flights())
        n += meta.thermals;
    return n;
}

// One run of a request: the lines go out as they are known, and the first failure ends it.
class Run {
public:
    Run(const BuildRequest& r, const OpenedRequest& o, const BuildEvents& e)
        : r_(r), o_(o), e_(e) {}

    BuildReport build();
    BuildReport merge();

private:
    void heading(const std::string& text) const {
        if (e_.heading) e_.heading(text);
    }
    void line(const std::string& text) const {
        if (e_.line) e_.line(text);
    }
    // Returns false so that a caller can store the reason and leave in one statement, as in return
    // fail(...).
    bool fail(std::string error) {
        report_.error = std::move(error);
        return false;
    }
    // False when the front-end cancelled the build before anything was written.
    bool mayWrite() {
        // The answer is kept, so the front-end is asked at most once however many steps call this:
        // build() asks first, and finishBuild then gets the same answer. Without a writing
        // callback the run goes on.
        if (!asked_) {
            asked_ = true;
            report_.cancelled = e_.writing && !e_.writing();
        }
        return !report_.cancelled;
    }
    const std::vector<cup::Waypoint>* airfields() const {
        return o_.airports ? &o_.airports->waypoints : nullptr;
    }
    // Used as done(fail(...)) or done(writeMap(...)): the argument is evaluated first, so its
    // error is already in the report when the copy is returned.
    BuildReport done(bool ok) {
        report_.written = ok && !report_.cancelled;
        return report_;
    }

    bool writeMap(const std::string& path, const Placement& placement, const Accumulator& acc,
                  const std::string& polar, const std::string& selection);
    bool writePartial(const PartialInfo& info, const Accumulator& acc,
                      const std::vector<std::string>& logs);
    bool writeTilePartials(const std::vector<PartialInfo>& infos,
                           const std::vector<const Accumulator*>& accs,
                           const std::vector<std::string>& logs, PartialInfo settings);
    bool writeTileMaps(const std::vector<TileId>& ids,
                       const std::vector<const Placement*>& placements,
                       const std::vector<const Accumulator*>& accs, const std::string& polar,
                       const std::string& selection);
    bool checkExpected(const std::vector<std::string>& built);
    bool mergeTiles();
    bool finishBuild(const BuildResult& result, const BuildOptions& b);
    bool finishTiles(const BuildResult& result, const std::string& polar,
                     const std::string& analysis);

    const BuildRequest& r_;
    const OpenedRequest& o_;
    const BuildEvents& e_;
    BuildReport report_;
    bool asked_ = false;
};

// The airports' lines whether or not the map could be written, the map's only once it is.
bool Run::writeMap(const std::string& path, const Placement& placement, const Accumulator& acc,
                   const std::string& polar, const std::string& selection) {
    BuiltMap written;
    fileio::Error error;
    const bool ok =
        WriteBuiltMap(path, placement, acc, polar, selection, airfields(), written, error);
    auto lines = MapWrittenLines(path, placement, written, o_.airports ? r_.airports : "");
    // Drops the line that announces the map itself, which this code takes to be the last one; the
    // lines before it still go out.
    if (!ok) lines.pop_back();
    for (const std::string& text : lines)
        line(text);
    return ok || fail(error.message());
}

bool Run::writePartial(const PartialInfo& info, const Accumulator& acc,
                       const std::vector<std::string>& logs) {
    fileio::Error error;
    if (!fileio::WriteFileAtomically(r_.partial, SerialisePartial(info, acc, logs), error))
        return fail(error.message());
    line("partial map written: " + r_.partial);
    return true;
}

// The partials of several tiles one after another in one file, each naming the logs. Logs
// that touched no tile are named by a partial of no map, with the build's settings.
bool Run::writeTilePartials(const std::vector<PartialInfo>& infos,
                            const std::vector<const Accumulator*>& accs,
                            const std::vector<std::string>& logs, PartialInfo settings) {
    std::vector<std::uint8_t> bytes;
    // infos and accs run in parallel: entry k of both describes the same tile.
    for (std::size_t k = 0; k < infos.size(); ++k) {
        const auto one = SerialisePartial(infos[k], *accs[k], logs);
        bytes.insert(bytes.end(), one.begin(), one.end());
    }
    // Settings were passed by value, so clearing the header changes only this copy. If there are
    // neither tiles nor logs, bytes stays empty and an empty file is written.
    if (infos.empty() && !logs.empty()) {
        settings.header.clear();
        bytes = SerialisePartial(settings, Accumulator(true), logs);
    }
    fileio::Error error;
    if (!fileio::WriteFileAtomically(r_.partial, bytes, error)) return fail(error.message());
    line("partial map written: " + r_.partial + " (" +
         Count(static_cast<std::int64_t>(infos.size()), "tile", "tiles") + ")");
    return true;
}

// Each tile's map into the folder, as tile-ROW-COL.vyl.
bool Run::writeTileMaps(const std::vector<TileId>& ids,
                        const std::vector<const Placement*>& placements,
                        const std::vector<const Accumulator*>& accs, const std::string& polar,
                        const std::string& selection) {
    std::size_t written = 0;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // A tile without flights gets no map and is not counted, so the folder below is created
        // only once there is a map to put in it.
        if (accs[k]->flights().empty()) continue;
        const std::string path = r_.tiles + "/" + TileName(ids[k]) + ".vyl";
        fileio::Error error;
        if (written == 0 && !fileio::CreateFolderOf(path, error)) return fail(error.message());
        const auto [lat, lon] = TileCentre(ids[k]);
        char centre[64];
        std::snprintf(centre, sizeof centre, ", centre %.4f,%.4f", lat, lon);
        line(TileName(ids[k]) + ": " +
             Count(static_cast<std::int64_t>(accs[k]->flights().size()), "flight", "flights") +
             centre);
        // A failure ends the run here, and the maps of earlier tiles stay in the folder.
        if (!writeMap(path, *placements[k], *accs[k], polar, selection)) return false;
        ++written;
    }
    if (written == 0) return fail("no usable flight on any tile: no map written");
    line(Count(static_cast<std::int64_t>(written), "tile map", "tile maps") + " written in " +
         r_.tiles);
    return true;
}

// With lists of logs: stops the merge, naming them, when logs of the lists are in no partial:
// a job that did not come back, whose logs the map would silently lack.
bool Run::checkExpected(const std::vector<std::string>& built) {
    if (r_.expect.empty()) return true;
    std::vector<MissingLog> missing;
    std::string error;
    if (!MissingLogs(r_.expect, built, missing, error)) return fail(error);
    if (missing.empty()) return true;
    // Caps the names in the message. With 13 missing logs it shows ten and then "and 3 more"; the
    // lists to run again are capped in the same way.
    constexpr std::size_t kShown = 10;
    std::string text =
        std::to_string(missing.size()) +
        (missing.size() == 1 ? " log is in no partial map (its job did not come back, or its "
                               "partial is not given): "
                             : " logs are in no partial map (their jobs did not come back, or "
                               "their partials are not given): ");
    for (std::size_t k = 0; k < missing.size() && k < kShown; ++k)
        text += (k ? ", " : "") + missing[k].log + " (" + missing[k].list + ")";
    if (missing.size() > kShown)
        text += ", and " + std::to_string(missing.size() - kShown) + " more";
    std::vector<std::string> lists;
    // Names each list once, in the order of its first missing log, since many logs of one list can
    // be missing together.
    for (const MissingLog& m : missing)
        if (std::find(lists.begin(), lists.end(), m.list) == lists.end()) lists.push_back(m.list);
    text += "; run the jobs of ";
    for (std::size_t k = 0; k < lists.size() && k < kShown; ++k)
        text += (k ? ", " : "") + lists[k];
    if (lists.size() > kShown) text += " and " + std::to_string(lists.size() - kShown) + " more";
    return fail(text + " again: no map written");
}

bool Run::mergeTiles() {
    MergedTiles merged;
    std::string error;
    if (!MergeTilePartialFiles(r_.inputs, r_.tiled, merged, error)) return fail(error);
    if (!checkExpected(merged.logs)) return false;
    std::vector<TileId> ids;
    std::vector<const Placement*> placements;
    std::vector<const Accumulator*> accs;
    std::vector<PartialInfo> infos;
    std::int64_t flightsRead = 0;
    // The entries must be bound by reference: the vectors keep pointers into merged.tiles, which
    // stays unchanged until the writers below return. A copy would leave them dangling after each
    // turn.
    for (const auto& [id, tile] : merged.tiles) {
        ids.push_back(id);
        placements.push_back(&*tile.placement);
        accs.push_back(&tile.acc);
        infos.push_back(tile.info);
        flightsRead += tile.flightsRead;
    }
    heading(std::to_string(r_.inputs.size()) +
            " partial files merged: " + std::to_string(flightsRead) + " flights on " +
            std::to_string(merged.tiles.size()) + " tiles");
    // Tiled output goes ahead even with no tiles, because the partial must still name its logs.
    // Tile maps need at least one tile, and the test below also guarantees that infos.front()
    // exists.
    if (r_.tiled) {
        if (!mayWrite()) return false;
        return writeTilePartials(infos, accs, merged.logs, merged.settings.value_or(PartialInfo{}));
    }
    if (merged.tiles.empty()) return fail("no flight in the partial maps: no map written");
    if (!mayWrite()) return false;
    return writeTileMaps(ids, placements, accs, infos.front().polar,
                         MapSelection(infos.front().timeFilter, infos.front().triggerPoints));
}

BuildReport Run::merge() {
    if (!r_.tiles.empty() || r_.tiled) return done(mergeTiles());
    MergedPartials merged(!r_.partial.empty());
    std::string error;
    if (!MergePartialFiles(r_.inputs, merged, error)) return done(fail(error));
    if (!checkExpected(merged.logs)) return done(false);
    const Accumulator& acc = merged.acc;
    const std::int64_t read = merged.flightsRead;
    // The accumulator holds each flight once, while flightsRead counts every one read. With 12
    // read and 10 held, the heading reports 2 counted once already.
    const auto counted = static_cast<std::int64_t>(acc.flights().size());
    heading(std::to_string(r_.inputs.size()) + " partial maps merged: " + std::to_string(read) +
            " flights, " + std::to_string(read - counted) +
            " counted once already (in more than one partial), " + std::to_string(counted) +
            " counted");
    line("thermals: " + std::to_string(Thermals(acc)));
    line("cells observed: " + std::to_string(acc.observedCells()) + " of " +
         std::to_string(kCellCount));
    // Holds for a merged partial too, whereas a partial built from logs may be written without
    // flights.
    if (counted == 0) return done(fail("no flight in the partial maps: no map written"));
    if (!mayWrite()) return done(false);
    if (!r_.partial.empty()) return done(writePartial(merged.info, acc, merged.logs));
    return done(writeMap(r_.output, *merged.placement, acc, merged.info.polar,
                         MapSelection(merged.info.timeFilter, merged.info.triggerPoints)));
}

bool Run::finishTiles(const BuildResult& result, const std::string& polar,
                      const std::string& analysis) {
    std::vector<TileId> ids;
    std::vector<const Placement*> placements;
    std::vector<const Accumulator*> accs;
    std::vector<PartialInfo> infos;
    // As in mergeTiles, the pointers lead into the result, which the caller keeps alive until the
    // writing is done.
    for (const TileMap& tile : result.tiles) {
        ids.push_back(tile.id);
        placements.push_back(&tile.placement);
        accs.push_back(&tile.acc);
        infos.push_back({HeaderText(tile.placement, 0), polar, result.timeFilter,
                         result.triggerPoints, analysis});
    }
    if (r_.tiled)
        return writeTilePartials(infos, accs, o_.logs,
                                 {{}, polar, result.timeFilter, result.triggerPoints, analysis});
    return writeTileMaps(ids, placements, accs, polar,
                         MapSelection(result.timeFilter, result.triggerPoints));
}

bool Run::finishBuild(const BuildResult& result, const BuildOptions& b) {
    const std::string polar = flightlog::PolarSetting(b.polar);
    const std::string analysis = flightlog::DescribeAnalysis(b.analysis);
    // Tiles leave first, since the tests below concern the single placement and accumulator of an
    // untiled build.
    if (b.tiles) return mayWrite() && finishTiles(result, polar, analysis);
    if (!result.placement) return fail("no map written: " + result.error);
    // Says which centre the build picked; a centre given in the request is already known to the
    // user.
    if (!r_.centre) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "centre: %.3f,%.3f, the 300 x 300 km square with the most time",
                      result.centre.first, result.centre.second);
        line(text);
    }
    if (!result.placement->note.empty()) line("placement: " + result.placement->note);
    // A partial without flights is still written: one job of a batch whose logs hold no
    // flight on the map must not stop the merge.
    if (!r_.partial.empty())
        return mayWrite() && writePartial({HeaderText(*result.placement, 0), polar,
                                           result.timeFilter, result.triggerPoints, analysis},
                                          result.acc, o_.logs);
    // Must stay after the partial's branch, which accepts a result without flights.
    if (result.acc.flights().empty()) return fail("no usable flight on the map: no map written");
    return mayWrite() && writeMap(r_.output, *result.placement, result.acc, polar,
                                  MapSelection(result.timeFilter, result.triggerPoints));
}

BuildReport Run::build() {
    BuildOptions b;
    b.logs = o_.logs;
    b.centre = r_.centre;
    b.polar = r_.polar;
    b.timeFilter = r_.timeFilter;
    b.terrain = o_.terrain;
    b.triggerPoints = r_.triggerPoints;
    b.tiles = !r_.tiles.empty() || r_.tiled;
    // hardware_concurrency may return 0 when it cannot tell, hence the floor of one thread.
    b.jobs = r_.jobs ? r_.jobs : std::max(1u, std::thread::hardware_concurrency());
    b.keepCells = !r_.partial.empty();
    b.listThermals = !r_.thermals.empty();
    // Each log's lines go out as soon as its report is final, so that an archive's reports
    // are never all held at once.
    b.keepLogReports = false;
    b.logDone = e_.logDone;
    b.progress = e_.progress;
    b.cancelled = e_.cancelled;
    b.snapshot = e_.snapshot;
    b.snapshotInterval = e_.snapshotInterval;
    const BuildResult result = BuildFromLogs(b);
    // Asked at once, so that a build cancelled while its last logs were read says nothing more.
    if (!mayWrite()) return report_;

    const auto summary = SummaryLines(result, b.polar, r_.polarName);
    heading(summary.front());
    for (std::size_t k = 1; k < summary.size(); ++k)
        line(summary[k]);
    // The thermal list is written before the map, so it can exist even when the map then fails,
    // for example because no flight was usable. The report's written flag is false in that case.
    if (!r_.thermals.empty()) {
        fileio::Error error;
        if (!fileio::WriteFileAtomically(r_.thermals, ThermalCsv(result, b.logs), error))
            return done(fail(error.message()));
        line("thermals listed in " + r_.thermals);
    }
    return done(finishBuild(result, b));
}

} // namespace

BuildReport RunBuild(const BuildRequest& request, const OpenedRequest& opened,
                     const BuildEvents& events) {
    // Run keeps references only, so the three arguments must outlive it; here it ends with the
    // call.
    Run run(request, opened, events);
    return request.merge ? run.merge() : run.build();
}

bool WriteMapSoFar(const std::string& path, const BuildRequest& request,
                   const OpenedRequest& opened, const Accumulator& acc,
                   const Placement& placement) {
    // These options start no build. They only carry the time filter, terrain and trigger-point
    // choice to SelectionOf, which describes the selection for the map.
    BuildOptions b;
    b.timeFilter = request.timeFilter;
    b.terrain = opened.terrain;
    b.triggerPoints = request.triggerPoints;
    BuiltMap written;
    fileio::Error error;
    // Only success or failure reaches the caller: the written details and the error text are
    // dropped, and no event is raised.
    return WriteBuiltMap(path, placement, acc, flightlog::PolarSetting(request.polar),
                         SelectionOf(b), opened.airports ? &opened.airports->waypoints : nullptr,
                         written, error);
}

} // namespace mapbuild
