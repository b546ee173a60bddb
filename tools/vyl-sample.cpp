// vyl-sample: writes demo thermal maps. Everything follows from the seed: a synthetic terrain
// of hills and ridges, thermals strongest on sun-facing slopes, weak over valleys and lakes,
// patches without data, varying time information, and airports on flat ground.
#include "mapfile/MapBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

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
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const double a = Lattice(x0, y0, seed), b = Lattice(x0 + 1, y0, seed);
    const double c = Lattice(x0, y0 + 1, seed), d = Lattice(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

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

struct Terrain {
    std::vector<float> height; // 0..1 per cell
    double ridges;             // how much ridge structure the landscape has
    std::uint32_t seed;

    Terrain(std::uint32_t s, double ridgeWeight) : height(1200 * 1200), ridges(ridgeWeight), seed(s) {
        for (int r = 0; r < 1200; ++r)
            for (int c = 0; c < 1200; ++c) {
                const double base = Fractal(c / 220.0, r / 220.0, seed, 5);
                // Ridges: folded noise stretched along a slanting direction.
                const double u = (c * 0.8 + r * 0.6) / 90.0, v = (r * 0.8 - c * 0.6) / 300.0;
                const double ridge = 1.0 - std::abs(2.0 * Fractal(u, v, seed + 7u, 3) - 1.0);
                height[static_cast<std::size_t>(r) * 1200 + c] =
                    static_cast<float>((1.0 - ridges) * base + ridges * ridge * ridge);
            }
    }
    double at(int r, int c) const {
        r = std::clamp(r, 0, 1199);
        c = std::clamp(c, 0, 1199);
        return height[static_cast<std::size_t>(r) * 1200 + c];
    }
};

std::uint8_t Cell(const Terrain& t, int r, int c, double lakeLevel) {
    const double h = t.at(r, c);
    // Sun from the south: a slope that rises towards the north faces it.
    const double southFacing = std::clamp((t.at(r - 3, c) - t.at(r + 3, c)) * 30.0, -2.0, 1.6);
    const double westFacing = (t.at(r, c + 3) - t.at(r, c - 3)) * 15.0; // afternoon sun
    const double coverage = Fractal(c / 60.0, r / 60.0, t.seed + 31u, 3);
    if (coverage < 0.40) return 0; // no observations here
    if (h < lakeLevel) return static_cast<std::uint8_t>((2 << 4) | 3); // cold lake air
    double strength = 5.5 + 6.0 * (h - lakeLevel) + 3.0 * southFacing + westFacing;
    strength += 2.0 * (Fractal(c / 18.0, r / 18.0, t.seed + 53u, 2) - 0.5); // thermal cells
    const int climb = std::clamp(static_cast<int>(std::lround(strength)), 0, 15);
    const int weight = std::clamp(static_cast<int>(1 + 15 * coverage * coverage), 1, 15);
    return static_cast<std::uint8_t>(climb << 4 | weight);
}

bool WriteMap(const std::filesystem::path& path, std::uint32_t seed, double ridges,
              bool withAirports, const std::string& header, const std::string& info) {
    const Terrain terrain(seed, ridges);
    const double lakeLevel = 0.3;
    mapfile::MapBuilder b;
    b.header = header;
    b.info = info;
    b.cell = [&](int r, int c) { return Cell(terrain, r, c, lakeLevel); };
    if (withAirports) {
        // Airports on low, flat ground clear of the lakes, spread over the map.
        std::string list;
        for (int k = 0; k < 9; ++k) {
            int bestR = 0, bestC = 0;
            double best = 1e9;
            for (int tries = 0; tries < 400; ++tries) {
                const int r = 150 + static_cast<int>(Hash(static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(tries), seed) % 900);
                const int c = 150 + static_cast<int>(Hash(static_cast<std::uint32_t>(tries), static_cast<std::uint32_t>(k) + 77u, seed) % 900);
                const double h = terrain.at(r, c);
                const double slope = std::abs(terrain.at(r - 2, c) - terrain.at(r + 2, c)) +
                                     std::abs(terrain.at(r, c - 2) - terrain.at(r, c + 2));
                const double score = slope * 20 + std::abs(h - (lakeLevel + 0.12));
                if (h > lakeLevel + 0.02 && score < best) {
                    best = score;
                    bestR = r;
                    bestC = c;
                }
            }
            list += std::to_string(bestC) + " " + std::to_string(bestR) + "\r\n";
        }
        b.airports = list + "0 0\r\n";
    }
    return b.write(path.string());
}

} // namespace

int main(int argc, char** argv) {
    std::uint32_t seed = 1;
    std::filesystem::path dir = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seed" && i + 1 < argc) seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: vyl-sample [--seed N] [--dir DIR]\n");
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct Demo {
        const char* name;
        double ridges;
        bool airports;
        const char* header;
        const char* info;
    } demos[] = {
        {"demo-ridges.vyl", 0.55, true, "1  48  30  10  15 1852.0 1227.0",
         "Demo thermal map: ridge country south of 48 30 N, 10 15 E. Synthetic data made by "
         "vyl-sample for trying the viewer; not for navigation."},
        {"demo-lakes.vyl", 0.15, false, "0  47  50  12  40 1852.0 1244.0",
         "Demo thermal map: rolling hills and lakes south of 47 50 N, 12 40 E. No airports. "
         "Synthetic data made by vyl-sample; not for navigation."},
    };
    for (const Demo& d : demos) {
        const auto path = dir / d.name;
        if (!WriteMap(path, seed, d.ridges, d.airports, d.header, d.info)) {
            std::fprintf(stderr, "vyl-sample: cannot write %s\n", path.string().c_str());
            return 1;
        }
        std::printf("%s\n", path.string().c_str());
    }
    return 0;
}
