/*
 * Makes the synthetic country from a seed: heights from layered noise, and from them the map's
 * cells, the thermals and the airports. The random-looking choices come from a hash of position
 * and seed, with no generator state, so the same seed gives the same land in whatever order things
 * are asked for. That lets a demo map and the flights simulated over it, each building its own
 * Terrain, agree. RawStrength is the shared source of the climb classes on the map and of the
 * thermals that gliders use.
 */
#include "tools/sim/Landscape.h"

#include "mapfile/MapBuilder.h"
#include "mapfile/MapFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

// Each argument has its own multiplier, so swapping x and y gives another value; DemoAirports
// relies on this to draw row and column separately. The arithmetic wraps, which is well defined
// for unsigned integers.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, std::uint32_t seed) {
    return Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) / 4294967295.0;
}

// Smooth value noise in [0, 1].
double Noise(double x, double y, std::uint32_t seed) {
    // floor, not a plain cast, keeps fx and fy in [0, 1) for negative coordinates too, which the
    // slanted ridge axes produce.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    // The S-curve is flat at both ends, so neighbouring squares join without a crease; fx = 0.25
    // gives sx = 0.156.
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Lattice(x0, y0, seed), b = Lattice(x0 + 1, y0, seed);
    const double c = Lattice(x0, y0 + 1, seed), d = Lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

// Each octave has half the weight of the one before and about twice the detail. Dividing by the
// summed weights (1.75 for three octaves) keeps the result in [0, 1]; octaves must be at least 1,
// or this divides zero by zero.
double Fractal(double x, double y, std::uint32_t seed, int octaves) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * Noise(x, y, seed + static_cast<std::uint32_t>(o) * 101u);
        norm += amp;
        amp *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

double Coverage(const Terrain& t, int r, int c) {
    return Fractal(c / 60.0, r / 60.0, t.seed + 31u, 3);
}

// Thermals are strongest on slopes facing the sun and over high ground, weak over valleys.
double RawStrength(const Terrain& t, int r, int c, double h) {
    // Sun from the south: a slope that rises towards the north faces it.
    const double southFacing = std::clamp((t.at(r - 3, c) - t.at(r + 3, c)) * 30.0, -2.0, 1.6);
    // Ground rising towards the east faces west. Unlike the southern term, this one is not
    // clamped.
    const double westFacing = (t.at(r, c + 3) - t.at(r, c - 3)) * 15.0; // afternoon sun
    // Flat ground 0.5 above the lake level gets 5.5 + 3.0 = 8.5, and the noise below shifts that
    // by at most 1; a full south slope adds 4.8 more.
    double strength = 5.5 + 6.0 * (h - kLakeLevel) + 3.0 * southFacing + westFacing;
    strength += 2.0 * (Fractal(c / 18.0, r / 18.0, t.seed + 53u, 2) - 0.5); // thermal cells
    return strength;
}

} // namespace

const std::vector<DemoSpec>& DemoSpecs() {
    static const std::vector<DemoSpec> specs = {
        {"demo-ridges.vyl", 0.55, "1  48  30  10  15 1852.0 1227.0", "ridge country",
         "Synthetic data made by vyl-sample for trying the viewer; not for navigation."},
        {"demo-lakes.vyl", 0.15, "0  47  50  12  40 1852.0 1244.0", "rolling hills and lakes",
         "No airports. Synthetic data made by vyl-sample; not for navigation."},
    };
    return specs;
}

mapfile::TMapHeader DemoHeader(const DemoSpec& demo) {
    const std::string text = demo.header;
    auto in = mapfile::TextModeStream::FromBytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                                 text.size());
    mapfile::TMapHeader header;
    mapfile::ScanHeader(in, header);
    return header;
}

std::string DemoInfo(const DemoSpec& demo) {
    const mapfile::TMapHeader h = DemoHeader(demo);
    char corner[64];
    std::snprintf(corner, sizeof corner, " south of %d %d N, %d %d E. ", h.OriginLatDeg,
                  h.OriginLatMin, h.OriginLonDeg, h.OriginLonMin);
    return std::string("Demo thermal map: ") + demo.land + corner + demo.note;
}

Terrain::Terrain(std::uint32_t s, double ridgeWeight)
    : height(static_cast<std::size_t>(mapfile::kGridSize) * mapfile::kGridSize),
      ridges(ridgeWeight), seed(s) {
    for (int r = 0; r < mapfile::kGridSize; ++r)
        for (int c = 0; c < mapfile::kGridSize; ++c) {
            const double base = Fractal(c / 220.0, r / 220.0, seed, 5);
            // Ridges: folded noise stretched along a slanting direction.
            const double u = (c * 0.8 + r * 0.6) / 90.0, v = (r * 0.8 - c * 0.6) / 300.0;
            // Folding puts the crest where the noise is 0.5 and falls to 0 at noise 0 or 1.
            // Squaring it below narrows the crests: 0.5 becomes 0.25.
            const double ridge = 1.0 - std::abs(2.0 * Fractal(u, v, seed + 7u, 3) - 1.0);
            height[static_cast<std::size_t>(r) * mapfile::kGridSize + c] =
                static_cast<float>((1.0 - ridges) * base + ridges * ridge * ridge);
        }
}

// Positions off the grid read the nearest edge cell, so the slope differences taken around a cell
// need no bounds checks of their own.
double Terrain::at(int r, int c) const {
    r = std::clamp(r, 0, mapfile::kGridSize - 1);
    c = std::clamp(c, 0, mapfile::kGridSize - 1);
    return height[static_cast<std::size_t>(r) * mapfile::kGridSize + c];
}

std::uint8_t DemoCell(const Terrain& t, int r, int c) {
    const double h = t.at(r, c);
    // Coverage is tested before the lake level, so a lake cell without observations is empty as
    // well.
    const double coverage = Coverage(t, r, c);
    if (coverage < 0.40) return 0;                                // no observations here
    if (h < kLakeLevel) return mapfile::GridByte::Of(2, 3).value; // cold lake air
    const double strength = RawStrength(t, r, c, h);
    const int climb = std::clamp(static_cast<int>(std::lround(strength)), 0, 15);
    // Coverage 0.40 gives 3 (3.4 cut off); full coverage would give 16 and is held to 15.
    const int timeInformation = std::clamp(static_cast<int>(1 + 15 * coverage * coverage), 1, 15);
    return mapfile::GridByte::Of(climb, timeInformation).value;
}

// Neither rounded nor clamped to the map's 0 to 15, and blind to coverage: a thermal can stand
// where the map shows no observations. The 2.0 over lakes matches the class DemoCell writes there.
double ClimbStrength(const Terrain& t, int r, int c) {
    const double h = t.at(r, c);
    if (h < kLakeLevel) return 2.0;
    return RawStrength(t, r, c, h);
}

// Heights run from 0 to 1, so the ground lies between 300 and 900 m.
double GroundElevation(const Terrain& t, int r, int c) {
    return 300.0 + 600.0 * t.at(r, c);
}

std::vector<AirportCell> DemoAirports(const Terrain& t) {
    // Airports on low, flat ground clear of the lakes, spread over the map.
    std::vector<AirportCell> out;
    for (int k = 0; k < 9; ++k) {
        int bestR = 0, bestC = 0;
        double best = 1e9;
        for (int tries = 0; tries < 400; ++tries) {
            const auto uk = static_cast<std::uint32_t>(k), ut = static_cast<std::uint32_t>(tries);
            const int r = 150 + static_cast<int>(Hash(uk, ut, t.seed) % 900);
            const int c = 150 + static_cast<int>(Hash(ut, uk + 77u, t.seed) % 900);
            const double h = t.at(r, c);
            const double slope = std::abs(t.at(r - 2, c) - t.at(r + 2, c)) +
                                 std::abs(t.at(r, c - 2) - t.at(r, c + 2));
            // Lower is better. A summed height difference of 0.01 costs 0.2, as much as lying 0.2
            // away from the preferred height of 0.12 above the lakes.
            const double score = slope * 20 + std::abs(h - (kLakeLevel + 0.12));
            if (h > kLakeLevel + 0.02 && score < best) {
                best = score;
                bestR = r;
                bestC = c;
            }
        }
        // The column comes first here, but the row comes first in LandscapeThermal below.
        out.push_back({bestC, bestR});
    }
    return out;
}

std::vector<LandscapeThermal> FindThermals(const Terrain& t) {
    // One thermal at most per block of 3 x 3 km, at its strongest cell, where that is strong
    // enough to be worth a glider's while.
    constexpr int kBlock = 12;
    std::vector<LandscapeThermal> out;
    // Only whole blocks are searched; cells left over at the south and east edges would get no
    // thermal.
    for (int br = 0; br + kBlock <= mapfile::kGridSize; br += kBlock)
        for (int bc = 0; bc + kBlock <= mapfile::kGridSize; bc += kBlock) {
            double best = -1e9;
            int bestR = br, bestC = bc;
            for (int r = br; r < br + kBlock; ++r)
                for (int c = bc; c < bc + kBlock; ++c) {
                    const double s = ClimbStrength(t, r, c);
                    if (s > best) {
                        best = s;
                        bestR = r;
                        bestC = c;
                    }
                }
            // Uses the unrounded strength, so 10.4 is left out although its map cell rounds to 10
            // and 10.5 is kept.
            if (best < 10.5) continue;
            // The core lifts the glider, after its own sink in the turn, about as much as the
            // cell's class says.
            out.push_back({bestR, bestC, std::min(5.0, mapfile::ClimbBandLow(best) + 0.25 + 0.9)});
        }
    return out;
}

std::vector<std::uint8_t> DemoMapBytes(const DemoSpec& demo, std::uint32_t seed) {
    const Terrain terrain(seed, demo.ridges);
    mapfile::MapBuilder b;
    b.header = demo.header;
    b.info = DemoInfo(demo);
    // The lambda refers to the local terrain, which must outlive the call to bytes() below.
    b.cell = [&](int r, int c) { return DemoCell(terrain, r, c); };
    if (DemoHeader(demo).AirportFlag != 0) {
        std::string list;
        for (const AirportCell& a : DemoAirports(terrain))
            list += std::to_string(a.col) + " " + std::to_string(a.row) + "\r\n";
        // A 0 0 pair closes the airport list; it is written only when the header's flag announces
        // one.
        b.airports = list + "0 0\r\n";
    }
    return b.bytes();
}

} // namespace sim
