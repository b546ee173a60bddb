#pragma once
// Where a map lies: the header written for a chosen centre, the cell of a position by the
// viewer's own reckoning of that header, and the choice of the 300 x 300 km square that holds
// the most observed time. Standard C++ only.

#include "mapfile/Geo.h"
#include "mapfile/MapFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace mapbuild {

// Metres per minute of latitude and of longitude at a latitude on the WGS 84 ellipsoid
// (mapfile's radii of curvature).
double MetresPerMinuteLatitude(double latDegrees);
double MetresPerMinuteLongitude(double latDegrees);

// A positive number in at most six characters with as many decimals as fit ("1852.61").
std::string SixCharacters(double value);

struct Placement {
    // As the viewer reads it back from the text (AirportFlag 0): the grid of the map.
    mapfile::TMapHeader header;
    std::string latScaleText; // the two scale factors as written
    std::string lonScaleText;
    std::string note; // non-empty when the square had to be moved to fit the format
};

// The map centred (to the whole minute of its north-west corner) on lat, lon. Nothing when
// the centre is not in the northern and eastern quarter of the globe.
std::optional<Placement> PlaceMap(double centreLat, double centreLon, std::string& error);

// The header text, "%d %d %d %d %d %s %s" with the given airport flag.
std::string HeaderText(const Placement& p, int airportFlag);
// The placement back from a header text that HeaderText wrote; nothing for any other text.
std::optional<Placement> ParsePlacement(const std::string& headerText);

// The nearest cell of a position: the rounded fractional row and column. False outside the
// grid.
bool CellOf(const mapfile::TMapHeader& h, double lat, double lon, int& row, int& col);

// CellOf for many positions on one header: the origin and steps are worked out once, with the
// same arithmetic, so every position lands in the same cell as CellOf puts it.
class CellFinder {
public:
    explicit CellFinder(const mapfile::TMapHeader& h);
    bool find(double lat, double lon, int& row, int& col) const;

private:
    bool georeferenced_;
    mapfile::GridReckoning reckoning_;
};

// Observed milliseconds in coarse bins of 1/20 degree, to choose the square before the map's
// cells are known. Integer sums: any grouping of adds and merges gives the same histogram.
class CoarseHistogram {
public:
    CoarseHistogram() = default;
    // Copies and moves forget the bin added to last, which belongs to the other histogram.
    CoarseHistogram(const CoarseHistogram& other) : bins_(other.bins_) {}
    CoarseHistogram(CoarseHistogram&& other) noexcept : bins_(std::move(other.bins_)) {
        other.last_ = nullptr;
    }
    CoarseHistogram& operator=(CoarseHistogram other) noexcept {
        bins_.swap(other.bins_);
        last_ = nullptr;
        return *this;
    }
    void add(double lat, double lon, std::int64_t ms);
    void merge(const CoarseHistogram& other);
    bool empty() const { return bins_.empty(); }
    // Centre of the 300 x 300 km square holding the most time (the first such square in a
    // fixed order on ties).
    std::optional<std::pair<double, double>> bestCentre() const;

private:
    std::unordered_map<std::int64_t, std::int64_t> bins_;
    // The bin added to last: a track's samples mostly fall in the bin of the one before.
    std::int64_t lastKey_ = -1;
    std::int64_t* last_ = nullptr;
};

} // namespace mapbuild
