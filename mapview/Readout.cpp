#include "mapview/Readout.h"

#include "mapfile/Geo.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace mapview {

namespace {

// Rounded to nearest in the extended format, so slightly above 1/60: a quotient that should be
// a whole number of seconds comes out just below it and truncates to the next smaller one. That
// is the readout's defined behaviour, so the constant must not be "improved".
constexpr long double kOneSixtieth = 1.0L / 60.0L;
constexpr long double kMetresPerCell = mapfile::kCellMetres;

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

bool FitsInt32(std::int64_t v) {
    return v >= kInt32Min && v <= kInt32Max;
}

// Whole seconds of arc for a signed distance of `cells` cells at `metresPerMin`, or nothing
// when the scale gives no position: zero or not finite (a division fault otherwise), or so
// small that the truncated quotient would leave the 32-bit range.
std::optional<std::int64_t> SecondsOfArc(std::int64_t cells, float metresPerMin) {
    if (!std::isfinite(metresPerMin) || metresPerMin == 0.0f) return std::nullopt;
    const long double numerator = static_cast<long double>(cells) * kMetresPerCell;
    const long double divisor = static_cast<long double>(metresPerMin) * kOneSixtieth;
    const long double quotient = numerator / divisor;
    // Truncation fits exactly when the quotient lies strictly between these two.
    if (!(quotient > static_cast<long double>(kInt32Min) - 1.0L) ||
        !(quotient < static_cast<long double>(kInt32Max) + 1.0L))
        return std::nullopt;
    return static_cast<std::int64_t>(static_cast<std::int32_t>(quotient));
}

// Moves whole units of 60 from a negative `small` into `large` until `small` is not negative.
void Borrow(std::int64_t& small, std::int64_t& large) {
    if (small >= 0) return;
    const std::int64_t units = (-small + 59) / 60;
    large -= units;
    small += 60 * units;
}

// Moves whole units of 60 from `small` into `large` until `small` is at most 59.
void Carry(std::int64_t& small, std::int64_t& large) {
    if (small <= 59) return;
    large += small / 60;
    small %= 60;
}

// The three fields as 32-bit values, or nothing when one of them left that range on the way
// (the minutes are checked before they are normalised, as they would have overflowed there).
std::optional<Dms> Normalised(std::int64_t deg, std::int64_t min, std::int64_t sec, bool south) {
    if (south)
        Borrow(sec, min);
    else
        Carry(sec, min);
    if (!FitsInt32(min)) return std::nullopt;
    if (south)
        Borrow(min, deg);
    else
        Carry(min, deg);
    if (!FitsInt32(deg)) return std::nullopt;
    return Dms{static_cast<std::int32_t>(deg), static_cast<std::int32_t>(min),
               static_cast<std::int32_t>(sec)};
}

} // namespace

CentreReadout ComputeCentreReadout(const mapfile::TMapHeader& header, std::int32_t centreRow,
                                   std::int32_t centreCol) {
    CentreReadout r;

    // Rows run south, so the distance is negated; done on the integer (widened, so that the
    // most negative row cannot overflow) before the product is taken as a real.
    if (const auto sec = SecondsOfArc(-std::int64_t{centreRow}, header.LatMetresPerMin)) {
        // Latitude only borrows: a positive count of seconds (negative scale) stays unreduced.
        if (const auto dms = Normalised(header.OriginLatDeg, header.OriginLatMin, *sec, true)) {
            r.lat = *dms;
            r.latValid = true;
        }
    }
    if (const auto sec = SecondsOfArc(centreCol, header.LonMetresPerMin)) {
        // Longitude only carries: negative seconds stay as they are.
        if (const auto dms = Normalised(header.OriginLonDeg, header.OriginLonMin, *sec, false)) {
            r.lon = *dms;
            r.lonValid = true;
        }
    }
    return r;
}

std::string FormatLatitude(const CentreReadout& r) {
    if (!r.latValid) return "Lat     --  --  --  N";
    char text[64];
    std::snprintf(text, sizeof text, "Lat     %02d  %02d  %02d  N", r.lat.deg, r.lat.min,
                  r.lat.sec);
    return text;
}

std::string FormatLongitude(const CentreReadout& r) {
    if (!r.lonValid) return "Long  --  --  --  E";
    char text[64];
    std::snprintf(text, sizeof text, "Long  %02d  %02d  %02d  E", r.lon.deg, r.lon.min, r.lon.sec);
    return text;
}

} // namespace mapview
