/*
 * Joins partial maps read from files, either into one map or into one for each tile, and finds the
 * listed logs that no build names. Both merges hold the settings of the first partial as the
 * reference, refuse a later one that Mismatch tells apart from it, and pass the others to
 * AddPartial. Results grow in the caller's structure while files are read, so after a failure it
 * still holds what was merged before.
 */
#include "mapbuild/Merge.h"

#include "fileio/Files.h"

#include <algorithm>
#include <unordered_set>

namespace mapbuild {

namespace {

// std::unique drops only neighbours that are equal, hence the sort first.
void SortUnique(std::vector<std::string>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

} // namespace

namespace {

// Every partial in the file at path.
bool ReadPartials(const std::string& path, std::vector<PartialContents>& out, std::string& error) {
    fileio::Error readError;
    const auto bytes = fileio::ReadFile(path, readError);
    if (!bytes) {
        error = readError.message();
        return false;
    }
    return ParsePartials(path, std::vector<std::uint8_t>(bytes->begin(), bytes->end()), out, error);
}

std::string Filter(const std::string& f) {
    return f.empty() ? std::string("no time filter") : "time filter " + f;
}

// The header text without its line end, for messages.
std::string Shown(const std::string& header) {
    // An empty header is harmless here: the length wraps to the largest value and substr returns
    // the empty text.
    return header.substr(0, header.size() - 1);
}

// Why a partial of path cannot join those of firstPath, whose settings are first's; empty when
// it can. Headers are compared only when sameMap.
std::string Mismatch(const PartialInfo& info, const std::string& path, const PartialInfo& first,
                     const std::string& firstPath, bool sameMap) {
    // Only the first difference found is reported. Tiles differ in origin by design, so the tile
    // merge passes sameMap as false and skips this test.
    if (sameMap && info.header != first.header)
        return path + ": its map has another origin or scale (\"" + Shown(info.header) +
               "\") than " + firstPath + " (\"" + Shown(first.header) +
               "\"): partials of different origins cannot be merged";
    if (info.timeFilter != first.timeFilter)
        return path + ": built with " + Filter(info.timeFilter) + ", " + firstPath + " with " +
               Filter(first.timeFilter) + ": partials cannot be merged";
    if (info.triggerPoints != first.triggerPoints)
        return path + ": built with " +
               (info.triggerPoints.empty() ? std::string("thermals where flown")
                                           : info.triggerPoints) +
               ", " + firstPath + " with " +
               (first.triggerPoints.empty() ? std::string("thermals where flown")
                                            : first.triggerPoints) +
               ": partials cannot be merged";
    if (info.analysis != first.analysis)
        return path + ": built with " + info.analysis + ", " + firstPath + " with " +
               first.analysis + ": partials cannot be merged";
    if (info.polar != first.polar)
        return path + ": built with another polar setting (" + info.polar + ") than " + firstPath +
               " (" + first.polar + "): partials cannot be merged";
    return {};
}

} // namespace

bool MergePartialFiles(const std::vector<std::string>& paths, MergedPartials& out,
                       std::string& error) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::vector<PartialContents> parts;
        if (!ReadPartials(paths[i], parts, error)) return false;
        // A file with no partial is refused here as well as one with several, since this merge
        // fills a single map.
        if (parts.size() != 1) {
            error = paths[i] + ": holds the partials of " + std::to_string(parts.size()) +
                    " tiles: merge it with --tiles";
            return false;
        }
        PartialContents& contents = parts.front();
        if (i == 0) {
            out.info = contents.info;
        } else if (auto why = Mismatch(contents.info, paths[i], out.info, paths[0], true);
                   !why.empty()) {
            error = std::move(why);
            return false;
        }
        // Flights and logs are taken before AddPartial, which is handed the contents by move; they
        // must not be read after it.
        out.flightsRead += static_cast<std::int64_t>(contents.flights.size());
        out.logs.insert(out.logs.end(), contents.logs.begin(), contents.logs.end());
        if (!AddPartial(paths[i], std::move(contents), out.acc, error)) return false;
    }
    SortUnique(out.logs);
    // Parsing once is enough, as Mismatch has held every later header equal to the first. An empty
    // list of paths is no error, even though it yields no placement.
    out.placement = ParsePlacement(out.info.header);
    if (!out.placement && !paths.empty()) {
        error = paths[0] + ": the map header it holds is damaged";
        return false;
    }
    return true;
}

bool MergeTilePartialFiles(const std::vector<std::string>& paths, bool keepCells,
                           MergedTiles& merged, std::string& error) {
    std::optional<PartialInfo>& first = merged.settings;
    std::map<TileId, MergedPartials>& out = merged.tiles;
    std::vector<std::string>& logs = merged.logs;
    for (const std::string& path : paths) {
        std::vector<PartialContents> parts;
        if (!ReadPartials(path, parts, error)) return false;
        for (PartialContents& contents : parts) {
            // The reference may come from a partial without a header, because headers are not
            // compared in this merge.
            if (!first) {
                first = contents.info;
            } else if (auto why = Mismatch(contents.info, path, *first, paths.front(), false);
                       !why.empty()) {
                error = std::move(why);
                return false;
            }
            // Collected before the header is looked at, so that logs which touched no tile still
            // count as built.
            logs.insert(logs.end(), contents.logs.begin(), contents.logs.end());
            // A job whose logs touched no tile names them only.
            if (contents.info.header.empty()) continue;
            const auto placement = ParsePlacement(contents.info.header);
            // The tile is worked out from the placement and is the key under which partials meet,
            // so a map centred elsewhere has nowhere to go.
            const auto tile = placement ? TileOfPlacement(*placement) : std::nullopt;
            if (!tile) {
                error = path + ": holds a partial map placed around \"" +
                        Shown(contents.info.header) +
                        "\", which is no tile's: build its logs with --tiles";
                return false;
            }
            // keepCells reaches the new entry only when the tile is first seen. Later partials of
            // that tile, from this file or another, add to the same accumulator.
            auto [it, added] = out.try_emplace(*tile, keepCells);
            MergedPartials& one = it->second;
            if (added) {
                one.info = contents.info;
                one.placement = placement;
            }
            one.flightsRead += static_cast<std::int64_t>(contents.flights.size());
            if (!AddPartial(path, std::move(contents), one.acc, error)) return false;
        }
    }
    SortUnique(logs);
    return true;
}

namespace {

// A path as find and the builder's jobs write it, without what does not change the file it
// names: "./a//b/" is "a/b".
std::string Normal(std::string path) {
    std::string out;
    // Runs of slashes shrink to one before the other steps, which rely on it: ".//a//b/" becomes
    // "./a/b/", then "./a/b", then "a/b". Only the text is worked on, so an inner "." or ".."
    // stays and the file system is not asked.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] != '/' || out.empty() || out.back() != '/') out += path[i];
    // The size test keeps the root "/" from becoming empty.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    while (out.rfind("./", 0) == 0 && out.size() > 2)
        out.erase(0, 2);
    return out;
}

} // namespace

bool MissingLogs(const std::vector<std::string>& expected, const std::vector<std::string>& built,
                 std::vector<MissingLog>& missing, std::string& error) {
    // Both sides go through Normal, so that a log listed as "./a/b" matches one built as "a//b".
    std::unordered_set<std::string> have;
    have.reserve(built.size());
    for (const std::string& b : built)
        have.insert(Normal(b));
    // Results of an earlier call are dropped, but a list that cannot be read leaves those found in
    // the lists before it.
    missing.clear();
    for (const std::string& list : expected) {
        fileio::Error readError;
        const auto bytes = fileio::ReadFile(list, readError);
        if (!bytes) {
            error = readError.message();
            return false;
        }
        std::size_t pos = 0;
        const std::string& text = *bytes;
        while (pos < text.size()) {
            std::size_t end = text.find('\n', pos);
            // A last line without a line end is still read; pos then passes the end of the text
            // and stops the loop.
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            // Lists with CR LF line ends would otherwise match no built log.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // The line is kept as written, not in its normal form, along with the list that named
            // it. A log listed twice is reported twice.
            if (!have.count(Normal(line))) missing.push_back({line, list});
        }
    }
    return true;
}

} // namespace mapbuild
