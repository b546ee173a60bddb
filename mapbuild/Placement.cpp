#include "mapbuild/Placement.h"

#include "mapfile/Geo.h"
#include "mapfile/MapFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace mapbuild {

namespace {

constexpr double kRadiansPerMinute = std::numbers::pi / 180.0 / 60.0;

constexpr int kCentreCell = mapfile::kGridSize / 2;
constexpr int kLastCell = mapfile::kGridSize - 1;
constexpr double kHalfSpanMetres = kCentreCell * mapfile::kCellMetres;

constexpr int kBinsPerDegree = 20;
// The dense table of the square search is kept below this many bins; wider spreads of data
// are searched on coarser bins.
constexpr std::int64_t kMaxSearchBins = 4'000'000;

std::int64_t Key(std::int64_t latBin, std::int64_t lonBin) {
    return latBin * 100000 + lonBin;
}

} // namespace

double MetresPerMinuteLatitude(double latDegrees) {
    return mapfile::MeridionalRadius(latDegrees) * kRadiansPerMinute;
}

double MetresPerMinuteLongitude(double latDegrees) {
    return mapfile::PrimeVerticalRadius(latDegrees) * std::cos(mapfile::Radians(latDegrees)) *
           kRadiansPerMinute;
}

std::string SixCharacters(double value) {
    char buf[64];
    for (int decimals = 5; decimals >= 0; --decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
        if (std::string(buf).size() <= 6) return buf;
    }
    std::snprintf(buf, sizeof buf, "%.0f", value);
    return std::string(buf).substr(0, 6);
}

std::optional<Placement> PlaceMap(double centreLat, double centreLon, std::string& error) {
    if (!mapfile::InMapQuarter(centreLat, centreLon)) {
        error = "the map format holds northern latitudes and eastern longitudes only (0 to 90 "
                "and 0 to 180 degrees)";
        return std::nullopt;
    }
    // Near the pole a minute of longitude is too short to be written in six characters with
    // any precision; the square is kept south of it.
    Placement p;
    double lat = std::min(centreLat, 85.0);
    if (lat != centreLat) p.note = "the centre was moved south to 85 degrees";
    p.latScaleText = SixCharacters(MetresPerMinuteLatitude(lat));
    p.lonScaleText = SixCharacters(MetresPerMinuteLongitude(lat));

    // The scale factors are taken back from their text as the viewer reads them, so that
    // every cell is placed by exactly the numbers the viewer will use.
    const std::string scales = "0 0 0 0 0 " + p.latScaleText + " " + p.lonScaleText;
    auto in = mapfile::TextModeStream::FromBytes(
        reinterpret_cast<const std::uint8_t*>(scales.data()), scales.size());
    mapfile::TMapHeader h;
    mapfile::ScanHeader(in, h);
    const double latMin = kHalfSpanMetres / h.LatMetresPerMin; // minutes to the centre row
    const double lonMin = kHalfSpanMetres / h.LonMetresPerMin;
    const double latSpan = kLastCell * mapfile::kCellMetres / h.LatMetresPerMin;
    const double lonSpan = kLastCell * mapfile::kCellMetres / h.LonMetresPerMin;

    std::int64_t north = std::llround(lat * 60.0 + latMin);
    std::int64_t west = std::llround(centreLon * 60.0 - lonMin);
    const auto southmost = static_cast<std::int64_t>(std::ceil(latSpan));
    const auto eastmost = static_cast<std::int64_t>(std::floor(180 * 60 - lonSpan));
    if (north < southmost) {
        north = southmost;
        p.note = "the square was moved north to stay north of the equator";
    } else if (north > 90 * 60) {
        north = 90 * 60;
        p.note = "the square was moved south to end at the pole";
    }
    if (west < 0) {
        west = 0;
        p.note = "the square was moved east to start at the Greenwich meridian";
    } else if (west > eastmost) {
        west = eastmost;
        p.note = "the square was moved west to end at 180 degrees east";
    }
    h.OriginLatDeg = static_cast<std::int32_t>(north / 60);
    h.OriginLatMin = static_cast<std::int32_t>(north % 60);
    h.OriginLonDeg = static_cast<std::int32_t>(west / 60);
    h.OriginLonMin = static_cast<std::int32_t>(west % 60);
    p.header = h;
    return p;
}

std::string HeaderText(const Placement& p, int airportFlag) {
    const auto& h = p.header;
    return std::to_string(airportFlag) + " " + std::to_string(h.OriginLatDeg) + " " +
           std::to_string(h.OriginLatMin) + " " + std::to_string(h.OriginLonDeg) + " " +
           std::to_string(h.OriginLonMin) + " " + p.latScaleText + " " + p.lonScaleText + "\n";
}

std::optional<Placement> ParsePlacement(const std::string& headerText) {
    std::vector<std::string> tokens;
    std::size_t i = 0;
    while (i < headerText.size()) {
        while (i < headerText.size() && std::isspace(static_cast<unsigned char>(headerText[i])))
            ++i;
        const std::size_t start = i;
        while (i < headerText.size() && !std::isspace(static_cast<unsigned char>(headerText[i])))
            ++i;
        if (i > start) tokens.push_back(headerText.substr(start, i - start));
    }
    if (tokens.size() != 7 || tokens[5].size() > 6 || tokens[6].size() > 6) return std::nullopt;
    Placement p;
    auto in = mapfile::TextModeStream::FromBytes(
        reinterpret_cast<const std::uint8_t*>(headerText.data()), headerText.size());
    if (mapfile::ScanHeader(in, p.header) != 7 || !mapfile::IsGeoreferenced(p.header))
        return std::nullopt;
    p.header.AirportFlag = 0;
    p.latScaleText = tokens[5];
    p.lonScaleText = tokens[6];
    if (HeaderText(p, 0) != headerText) return std::nullopt;
    return p;
}

bool CellOf(const mapfile::TMapHeader& h, double lat, double lon, int& row, int& col) {
    return CellFinder(h).find(lat, lon, row, col);
}

CellFinder::CellFinder(const mapfile::TMapHeader& h)
    : georeferenced_(mapfile::IsGeoreferenced(h)), reckoning_(h) {}

namespace {

// std::round (halves away from zero) without the library call for the grid's own range,
// where the integer part and the fraction are exact.
double Nearest(double x) {
    if (!(x >= 0.0 && x < 1e9)) return std::round(x);
    const double whole = static_cast<double>(static_cast<std::int64_t>(x));
    return x - whole >= 0.5 ? whole + 1.0 : whole;
}

} // namespace

bool CellFinder::find(double lat, double lon, int& row, int& col) const {
    if (!georeferenced_) return false;
    const double r = Nearest(reckoning_.row(lat));
    const double c = Nearest(reckoning_.col(lon));
    if (!(r >= 0.0 && r <= kLastCell && c >= 0.0 && c <= kLastCell)) return false;
    row = static_cast<int>(r);
    col = static_cast<int>(c);
    return true;
}

void CoarseHistogram::add(double lat, double lon, std::int64_t ms) {
    if (!(lat >= 0.0 && lat <= 90.0 && lon >= 0.0 && lon <= 180.0) || ms <= 0) return;
    // Both are at least 0: truncating is flooring.
    const auto latBin = static_cast<std::int64_t>(lat * kBinsPerDegree);
    const auto lonBin = static_cast<std::int64_t>(lon * kBinsPerDegree);
    const std::int64_t key = Key(latBin, lonBin);
    if (key != lastKey_ || !last_) {
        lastKey_ = key;
        last_ = &bins_[key]; // stays valid: the map's elements never move
    }
    *last_ += ms;
}

void CoarseHistogram::merge(const CoarseHistogram& other) {
    for (const auto& [key, ms] : other.bins_)
        bins_[key] += ms;
}

namespace {

// A square of the search: rows [a, b) and columns [lo, hi) of the dense table, and the
// latitude of its middle row.
struct Window {
    std::int64_t a, b, lo, hi;
    double lat;
};

// The histogram's bins in a dense table, coarsened until it is small enough, as prefix sums,
// with the half size of a 300 km square in bins for each row.
class SearchGrid {
public:
    explicit SearchGrid(const std::unordered_map<std::int64_t, std::int64_t>& bins) {
        std::int64_t latLo = INT64_MAX, latHi = INT64_MIN, lonLo = INT64_MAX, lonHi = INT64_MIN;
        for (const auto& [key, ms] : bins) {
            latLo = std::min(latLo, key / 100000);
            latHi = std::max(latHi, key / 100000);
            lonLo = std::min(lonLo, key % 100000);
            lonHi = std::max(lonHi, key % 100000);
        }
        while ((latHi / factor_ - latLo / factor_ + 1) * (lonHi / factor_ - lonLo / factor_ + 1) >
               kMaxSearchBins)
            factor_ *= 2;
        r0_ = latLo / factor_;
        c0_ = lonLo / factor_;
        rows = latHi / factor_ - r0_ + 1;
        cols = lonHi / factor_ - c0_ + 1;
        binDegrees_ = static_cast<double>(factor_) / kBinsPerDegree;
        // Prefix sums with a zero border: sum of rows [a, b) and cols [c, d).
        pre_.assign(static_cast<std::size_t>((rows + 1) * (cols + 1)), 0);
        for (const auto& [key, ms] : bins)
            at(rowOf(key) + 1, colOf(key) + 1) += ms;
        for (std::int64_t r = 1; r <= rows; ++r)
            for (std::int64_t c = 1; c <= cols; ++c)
                at(r, c) += at(r - 1, c) + at(r, c - 1) - at(r - 1, c - 1);
        halfRows_.resize(static_cast<std::size_t>(rows));
        halfCols_.resize(static_cast<std::size_t>(rows));
        for (std::int64_t r = 0; r < rows; ++r) {
            const double lat = latitude(r);
            halfRows_[static_cast<std::size_t>(r)] = static_cast<std::int64_t>(
                std::floor(kHalfSpanMetres / MetresPerMinuteLatitude(lat) / 60.0 / binDegrees_));
            const double lonPerMin = std::max(MetresPerMinuteLongitude(lat), 1.0);
            halfCols_[static_cast<std::size_t>(r)] = static_cast<std::int64_t>(
                std::floor(kHalfSpanMetres / lonPerMin / 60.0 / binDegrees_));
        }
    }

    std::int64_t rows = 0, cols = 0;

    std::int64_t rowOf(std::int64_t key) const { return key / 100000 / factor_ - r0_; }
    std::int64_t colOf(std::int64_t key) const { return key % 100000 / factor_ - c0_; }
    double latitude(std::int64_t r) const {
        return (static_cast<double>(r0_ + r) + 0.5) * binDegrees_;
    }
    double longitude(std::int64_t c) const {
        return (static_cast<double>(c0_ + c) + 0.5) * binDegrees_;
    }
    // The square centred on bin (r, c), cut at the table's edges.
    Window window(std::int64_t r, std::int64_t c) const {
        const std::int64_t hr = halfRows_[static_cast<std::size_t>(r)];
        const std::int64_t hc = halfCols_[static_cast<std::size_t>(r)];
        return {std::max<std::int64_t>(0, r - hr), std::min(rows, r + hr + 1),
                std::max<std::int64_t>(0, c - hc), std::min(cols, c + hc + 1), latitude(r)};
    }
    std::int64_t sumOf(const Window& w) const {
        return at(w.b, w.hi) - at(w.a, w.hi) - at(w.b, w.lo) + at(w.a, w.lo);
    }

private:
    std::int64_t& at(std::int64_t r, std::int64_t c) {
        return pre_[static_cast<std::size_t>(r * (cols + 1) + c)];
    }
    std::int64_t at(std::int64_t r, std::int64_t c) const {
        return pre_[static_cast<std::size_t>(r * (cols + 1) + c)];
    }

    std::int64_t factor_ = 1, r0_ = 0, c0_ = 0;
    double binDegrees_ = 0.0;
    std::vector<std::int64_t> pre_;
    std::vector<std::int64_t> halfRows_, halfCols_;
};

} // namespace

std::optional<std::pair<double, double>> CoarseHistogram::bestCentre() const {
    if (bins_.empty()) return std::nullopt;
    const SearchGrid grid(bins_);
    // The most time a square holds, and the first square (in row order) that holds it.
    std::int64_t best = -1;
    Window first{};
    for (std::int64_t r = 0; r < grid.rows; ++r)
        for (std::int64_t c = 0; c < grid.cols; ++c) {
            const Window w = grid.window(r, c);
            const std::int64_t sum = grid.sumOf(w);
            if (sum > best) {
                best = sum;
                first = w;
            }
        }
    // Many squares hold the same time when the data is smaller than a square: of those, the
    // one centred nearest the middle of the time in the first of them. Integer sums keep this
    // independent of the order in which the histogram was filled.
    std::int64_t weight = 0, rowSum = 0, colSum = 0;
    for (const auto& [key, ms] : bins_) {
        const std::int64_t r = grid.rowOf(key), c = grid.colOf(key);
        if (r < first.a || r >= first.b || c < first.lo || c >= first.hi) continue;
        weight += ms;
        rowSum += ms * r;
        colSum += ms * c;
    }
    const double midRow =
        weight > 0 ? static_cast<double>(rowSum) / static_cast<double>(weight) : 0;
    const double midCol =
        weight > 0 ? static_cast<double>(colSum) / static_cast<double>(weight) : 0;
    const double cosLat = std::cos(mapfile::Radians(first.lat));
    double nearest = INFINITY;
    std::pair<double, double> centre{};
    for (std::int64_t r = 0; r < grid.rows; ++r)
        for (std::int64_t c = 0; c < grid.cols; ++c) {
            const Window w = grid.window(r, c);
            if (grid.sumOf(w) != best) continue;
            const double dr = static_cast<double>(r) - midRow;
            const double dc = (static_cast<double>(c) - midCol) * cosLat;
            if (dr * dr + dc * dc < nearest) {
                nearest = dr * dr + dc * dc;
                centre = {w.lat, grid.longitude(c)};
            }
        }
    return centre;
}

} // namespace mapbuild
