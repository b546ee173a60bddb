#pragma once
// What the simulated flights and the scenarios share: a random generator that gives the same
// numbers on every platform, smooth wobbles, the calendar and the B record as recorders write
// it. Standard C++ only.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>

namespace sim {

inline constexpr double kPi = std::numbers::pi;
// Standard gravity, apart from the analysis's own on purpose: the flights flown here check it.
inline constexpr double kG = 9.80665;
inline constexpr double kDeg = kPi / 180.0;

// Reproducible on every platform, unlike the standard distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Days since 1970-01-01 to year, month, day (proleptic Gregorian). Apart from the flight-log
// library's calendar on purpose: the dates in the logs written here check that reader.
inline void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + static_cast<unsigned>(era) * 400 + (m <= 2 ? 1 : 0));
}

inline double WrapAngle(double a) {
    while (a > kPi)
        a -= 2 * kPi;
    while (a < -kPi)
        a += 2 * kPi;
    return a;
}

// A smooth wobble in [-1, 1] from three sines of unrelated periods.
struct Wobble {
    double period[3], phase[3];
    explicit Wobble(Random& rnd, double base) {
        for (int i = 0; i < 3; ++i) {
            period[i] = base * rnd.uniform(0.6, 1.7);
            phase[i] = rnd.uniform(0.0, 2 * kPi);
        }
    }
    double at(double s) const {
        double v = 0;
        for (int i = 0; i < 3; ++i)
            v += std::sin(s / period[i] + phase[i]);
        return v / 3.0;
    }
};

// One B record without its extensions and without the line end: time of day, position,
// validity A, pressure and GNSS altitude (whole metres, held within 0..99999).
inline std::string BRecord(std::int64_t secondOfDay, double lat, double lon, double pressureAlt,
                           double gnssAlt) {
    const int hh = static_cast<int>(secondOfDay / 3600) % 24,
              mm = static_cast<int>(secondOfDay / 60 % 60), ss = static_cast<int>(secondOfDay % 60);
    auto split = [](double deg, int& d, int& mthou) {
        const long total = std::lround(std::abs(deg) * 60000.0);
        d = static_cast<int>(total / 60000);
        mthou = static_cast<int>(total % 60000);
    };
    int latD = 0, latM = 0, lonD = 0, lonM = 0;
    split(lat, latD, latM);
    split(lon, lonD, lonM);
    const auto clampAlt = [](double a) {
        const long v = std::lround(a);
        return static_cast<int>(v < 0 ? 0 : v > 99999 ? 99999 : v);
    };
    char line[64];
    std::snprintf(line, sizeof line, "B%02d%02d%02d%02d%05d%c%03d%05d%cA%05d%05d", hh, mm, ss, latD,
                  latM, lat < 0 ? 'S' : 'N', lonD, lonM, lon < 0 ? 'W' : 'E', clampAlt(pressureAlt),
                  clampAlt(gnssAlt));
    return line;
}

} // namespace sim
