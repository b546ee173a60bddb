#pragma once
// The pixel kernels: how a run of grid bytes becomes pixels, one set per instruction set
// (portable, AVX2, AVX-512), all drawing exactly the same pixels, and which set runs here.
// The redraw (GridRenderer) walks the rows and calls these for each one.

#include "mapview/DisplayOptions.h"

#include <QRgb>

#include <array>
#include <cstddef>
#include <cstdint>

namespace mapview {

// Which part of a zoom x zoom block a weight paints: bit x of row y set means pixel (x, y).
// Weight 15 paints the whole block; weights below 1 paint nothing.
std::uint8_t PatternRowMask(int zoom, int weight, int y);

// How grid bytes become pixels. Portable runs anywhere, Avx2 and Avx512 on processors with
// those instructions, and Best takes the fastest this processor runs.
enum class PixelPath { Best, Portable, Avx2, Avx512 };

// Whether this processor (and this build) can run the path.
bool PixelPathRuns(PixelPath path);

// The path that runs for a request: Best is the fastest the processor has, and a path it
// lacks falls back to the portable one. The AVX-512 kernels use AVX2 instructions as well, so
// they need both.
PixelPath ChoosePixelPath(PixelPath requested, bool hasAvx2, bool hasAvx512f);
// The same for this processor (and this build).
PixelPath PixelPathHere(PixelPath requested);

// What the cells of one redraw look like, built once per redraw from the options.
struct CellPixels {
    QRgb background = 0;
    // By grid byte: the colour of its painted pixels (the background where the cell is not
    // drawn) and the weight that picks its pattern (0 where it is not drawn).
    std::array<QRgb, 256> pixel{};
    std::array<std::uint8_t, 256> weight{};
    // The same by nibble, for the vector paths: a cell with weight 0 shows the background, any
    // other the colour of its climb class, with its weight or 15 without time information; all
    // colours opaque. Only used when it was checked to agree with the tables above for every
    // byte.
    bool byNibble = false;
    std::array<QRgb, 16> classPixel{};
    std::uint8_t forcedWeight = 0; // ORed into the weight: 15 without time information

    CellPixels(const std::array<QRgb, 10>& palette, const DisplayOptions& options);
};

// The kernels of one pixel path: fill a run of pixels, turn a run of cells into their colours
// (the pixels of zoom 1), and write pixel row dy of the zoom x zoom blocks of a run of cells
// whose colours the cell kernel gave.
struct Kernels {
    void (*fill)(QRgb* out, std::size_t n, QRgb c);
    void (*cellRow)(const std::uint8_t* src, std::size_t n, const CellPixels& t, QRgb* out);
    void (*expandRow)(const std::uint8_t* src, const QRgb* colours, std::size_t n, int zoom, int dy,
                      const CellPixels& t, QRgb* out);
};

// The kernels of a path this processor runs; the vector paths need CellPixels::byNibble.
const Kernels& KernelsFor(PixelPath path);

} // namespace mapview
