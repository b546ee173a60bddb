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
    return mapfile::PrimeVerticalRadius(latDegrees) *
           std::cos(latDegrees * std::numbers::pi / 180.0) * kRadiansPerMinute;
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
    if (!std::isfinite(centreLat) || !std::isfinite(centreLon) || centreLat < 0.0 ||
        centreLat > 90.0 || centreLon < 0.0 || centreLon > 180.0) {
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

std::optional<std::pair<double, double>> CoarseHistogram::bestCentre() const {
    if (bins_.empty()) return std::nullopt;
    std::int64_t latLo = INT64_MAX, latHi = INT64_MIN, lonLo = INT64_MAX, lonHi = INT64_MIN;
    for (const auto& [key, ms] : bins_) {
        latLo = std::min(latLo, key / 100000);
        latHi = std::max(latHi, key / 100000);
        lonLo = std::min(lonLo, key % 100000);
        lonHi = std::max(lonHi, key % 100000);
    }
    // Coarsen until the dense table is small enough.
    std::int64_t factor = 1;
    while ((latHi / factor - latLo / factor + 1) * (lonHi / factor - lonLo / factor + 1) >
           kMaxSearchBins)
        factor *= 2;
    const std::int64_t r0 = latLo / factor, c0 = lonLo / factor;
    const std::int64_t rows = latHi / factor - r0 + 1, cols = lonHi / factor - c0 + 1;
    // Prefix sums with a zero border: sum of rows [a, b) and cols [c, d).
    std::vector<std::int64_t> pre(static_cast<std::size_t>((rows + 1) * (cols + 1)), 0);
    auto at = [&](std::int64_t r, std::int64_t c) -> std::int64_t& {
        return pre[static_cast<std::size_t>(r * (cols + 1) + c)];
    };
    for (const auto& [key, ms] : bins_)
        at(key / 100000 / factor - r0 + 1, key % 100000 / factor - c0 + 1) += ms;
    for (std::int64_t r = 1; r <= rows; ++r)
        for (std::int64_t c = 1; c <= cols; ++c)
            at(r, c) += at(r - 1, c) + at(r, c - 1) - at(r - 1, c - 1);

    const double binDegrees = static_cast<double>(factor) / kBinsPerDegree;
    struct Window {
        std::int64_t a, b, lo, hi; // rows [a, b), columns [lo, hi)
        double lat;
    };
    std::vector<std::int64_t> halfCols(static_cast<std::size_t>(rows));
    std::vector<std::int64_t> halfRows(static_cast<std::size_t>(rows));
    for (std::int64_t r = 0; r < rows; ++r) {
        const double lat = (static_cast<double>(r0 + r) + 0.5) * binDegrees;
        halfRows[static_cast<std::size_t>(r)] = static_cast<std::int64_t>(
            std::floor(kHalfSpanMetres / MetresPerMinuteLatitude(lat) / 60.0 / binDegrees));
        const double lonPerMin = std::max(MetresPerMinuteLongitude(lat), 1.0);
        halfCols[static_cast<std::size_t>(r)] =
            static_cast<std::int64_t>(std::floor(kHalfSpanMetres / lonPerMin / 60.0 / binDegrees));
    }
    const auto window = [&](std::int64_t r, std::int64_t c) {
        const std::int64_t hr = halfRows[static_cast<std::size_t>(r)];
        const std::int64_t hc = halfCols[static_cast<std::size_t>(r)];
        return Window{std::max<std::int64_t>(0, r - hr), std::min(rows, r + hr + 1),
                      std::max<std::int64_t>(0, c - hc), std::min(cols, c + hc + 1),
                      (static_cast<double>(r0 + r) + 0.5) * binDegrees};
    };
    const auto sumOf = [&](const Window& w) {
        return at(w.b, w.hi) - at(w.a, w.hi) - at(w.b, w.lo) + at(w.a, w.lo);
    };
    std::int64_t best = -1;
    Window first{};
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c) {
            const Window w = window(r, c);
            const std::int64_t sum = sumOf(w);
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
        const std::int64_t r = key / 100000 / factor - r0, c = key % 100000 / factor - c0;
        if (r < first.a || r >= first.b || c < first.lo || c >= first.hi) continue;
        weight += ms;
        rowSum += ms * r;
        colSum += ms * c;
    }
    const double midRow =
        weight > 0 ? static_cast<double>(rowSum) / static_cast<double>(weight) : 0;
    const double midCol =
        weight > 0 ? static_cast<double>(colSum) / static_cast<double>(weight) : 0;
    const double cosLat = std::cos(first.lat * std::numbers::pi / 180.0);
    double nearest = INFINITY;
    std::pair<double, double> centre{};
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c) {
            const Window w = window(r, c);
            if (sumOf(w) != best) continue;
            const double dr = static_cast<double>(r) - midRow;
            const double dc = (static_cast<double>(c) - midCol) * cosLat;
            if (dr * dr + dc * dc < nearest) {
                nearest = dr * dr + dc * dc;
                centre = {w.lat, (static_cast<double>(c0 + c) + 0.5) * binDegrees};
            }
        }
    return centre;
}

} // namespace mapbuild
