#pragma once
// Arithmetic the analysis takes at every point, faster than the library's where the accuracy
// it needs allows. Standard C++ only.

#include <algorithm>
#include <cmath>
#include <numbers>

namespace flightlog {

// atan2 to about 1e-5 rad, several times faster than the library's: the heading needs no
// more, and it is taken at every point.
inline double FastAtan2(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    const double big = std::max(ax, ay);
    if (big == 0.0) return 0.0;
    const double z = std::min(ax, ay) / big;
    const double z2 = z * z;
    double r =
        ((((-0.0117212 * z2 + 0.05265332) * z2 - 0.11643287) * z2 + 0.19354346) * z2 - 0.33262347) *
            z2 +
        0.99997726;
    r *= z;
    if (ay > ax) r = std::numbers::pi / 2 - r;
    if (x < 0.0) r = std::numbers::pi - r;
    return y < 0.0 ? -r : r;
}

} // namespace flightlog
