#pragma once
// The fill patterns of zoomed cells, shared by the pixel kernels of every instruction set.
// Internal to the kernels.

#include "mapview/PixelKernels.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace mapview::kernels {

// For every pixel of a block, the least weight that paints it.
inline constexpr int kLeast2[2][2] = {{1, 3}, {5, 7}};
inline constexpr int kLeast3[3][3] = {{6, 2, 4}, {5, 1, 3}, {15, 7, 8}};
inline constexpr int kLeast4[4][4] = {{15, 4, 5, 8}, {12, 1, 1, 6}, {13, 2, 3, 7}, {14, 10, 9, 11}};

constexpr int LeastWeight(int zoom, int x, int y) {
    switch (zoom) {
    case 2:
        return kLeast2[y][x];
    case 3:
        return kLeast3[y][x];
    case 4:
        return kLeast4[y][x];
    default:
        return 1;
    }
}

struct PatternTable {
    std::uint8_t rows[5][16][4] = {};
    constexpr PatternTable() {
        for (int z = 1; z <= 4; ++z)
            for (int w = 1; w <= 15; ++w)
                for (int y = 0; y < z; ++y) {
                    std::uint8_t m = 0;
                    for (int x = 0; x < z; ++x)
                        if (w >= (z == 1 ? 1 : LeastWeight(z, x, y))) m |= std::uint8_t(1u << x);
                    rows[z][w][y] = m;
                }
    }
};
inline constexpr PatternTable kPatterns;

// Pixel row dy of the blocks of the cells src[from] to src[n - 1] whose colours are
// colours[j]: the portable rule, and the tail of the vector kernels.
template <int Zoom>
void ExpandCells(const std::uint8_t* src, const QRgb* colours, std::size_t from, std::size_t n,
                 int dy, const CellPixels& t, QRgb* out) {
    for (std::size_t j = from; j < n; ++j) {
        const unsigned mask = kPatterns.rows[Zoom][t.weight[src[j]]][dy];
        const QRgb c = colours[j];
        QRgb* o = out + j * Zoom;
        for (int dx = 0; dx < Zoom; ++dx)
            o[dx] = (mask >> dx & 1u) ? c : t.background;
    }
}

// For the vectors of pixel row dy of a run of blocks (Zoom vectors of Lanes pixels per Lanes
// cells): which cell of the run each pixel shows, and the least weight, less one, that paints
// its place in the block.
template <int Zoom, int Lanes> struct Spread {
    alignas(64) std::int32_t cell[Zoom][Lanes];
    alignas(64) std::int32_t below[Zoom][Lanes];
    explicit Spread(int dy) {
        for (int v = 0; v < Zoom; ++v)
            for (int k = 0; k < Lanes; ++k) {
                cell[v][k] = (Lanes * v + k) / Zoom;
                below[v][k] = LeastWeight(Zoom, (Lanes * v + k) % Zoom, dy) - 1;
            }
    }
};

// Calls f with the zoom as a constant (std::integral_constant) for zoom 2 to 4; other zooms
// have no blocks to expand.
template <class F> void ForZoom(int zoom, F&& f) {
    switch (zoom) {
    case 2:
        f(std::integral_constant<int, 2>{});
        break;
    case 3:
        f(std::integral_constant<int, 3>{});
        break;
    case 4:
        f(std::integral_constant<int, 4>{});
        break;
    default:
        break;
    }
}

#if defined(__x86_64__) || defined(__i386__)
#define VYL_X86 1
// The kernel sets of the vector paths (in their own files).
extern const Kernels kAvx2Kernels;
extern const Kernels kAvx512Kernels;
void FillAvx2(QRgb* out, std::size_t n, QRgb c);
#endif

} // namespace mapview::kernels
