#include "mapbuild/Merge.h"

#include "fileio/Files.h"

namespace mapbuild {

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
    return header.substr(0, header.size() - 1);
}

// Why a partial of path cannot join those of firstPath, whose settings are first's; empty when
// it can. Headers are compared only when sameMap.
std::string Mismatch(const PartialInfo& info, const std::string& path, const PartialInfo& first,
                     const std::string& firstPath, bool sameMap) {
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
        out.flightsRead += static_cast<std::int64_t>(contents.flights.size());
        if (!AddPartial(paths[i], std::move(contents), out.acc, error)) return false;
    }
    out.placement = ParsePlacement(out.info.header);
    if (!out.placement && !paths.empty()) {
        error = paths[0] + ": the map header it holds is damaged";
        return false;
    }
    return true;
}

bool MergeTilePartialFiles(const std::vector<std::string>& paths, bool keepCells,
                           std::map<TileId, MergedPartials>& out, std::string& error) {
    std::optional<PartialInfo> first;
    for (const std::string& path : paths) {
        std::vector<PartialContents> parts;
        if (!ReadPartials(path, parts, error)) return false;
        for (PartialContents& contents : parts) {
            if (!first) {
                first = contents.info;
            } else if (auto why = Mismatch(contents.info, path, *first, paths.front(), false);
                       !why.empty()) {
                error = std::move(why);
                return false;
            }
            const auto placement = ParsePlacement(contents.info.header);
            const auto tile = placement ? TileOfPlacement(*placement) : std::nullopt;
            if (!tile) {
                error = path + ": holds a partial map placed around \"" +
                        Shown(contents.info.header) +
                        "\", which is no tile's: build its logs with --tiles";
                return false;
            }
            auto [it, added] = out.try_emplace(*tile, keepCells);
            MergedPartials& merged = it->second;
            if (added) {
                merged.info = contents.info;
                merged.placement = placement;
            }
            merged.flightsRead += static_cast<std::int64_t>(contents.flights.size());
            if (!AddPartial(path, std::move(contents), merged.acc, error)) return false;
        }
    }
    return true;
}

} // namespace mapbuild
