// The portable kernels, the per-redraw cell tables, and the choice of a path at run time.
#include "mapview/PixelKernels.h"
#include "mapview/ColorMaps.h"
#include "mapview/PatternTable.h"

#include <algorithm>

namespace mapview {

namespace kernels {
namespace {

void FillPortable(QRgb* out, std::size_t n, QRgb c) {
    std::fill(out, out + n, c);
}

// out[j] for the n cells src[j].
void CellRowPortable(const std::uint8_t* src, std::size_t n, const CellPixels& t, QRgb* out) {
    for (std::size_t j = 0; j < n; ++j)
        out[j] = t.pixel[src[j]];
}

void ExpandRowPortable(const std::uint8_t* src, const QRgb* colours, std::size_t n, int zoom,
                       int dy, const CellPixels& t, QRgb* out) {
    // Starting at cell 0 makes the vector kernels' tail routine do the whole row. Zoom 1 writes
    // nothing here, as cellRow already gave its pixels.
    ForZoom(zoom, [&](auto z) { ExpandCells<decltype(z)::value>(src, colours, 0, n, dy, t, out); });
}

constexpr Kernels kPortableKernels{FillPortable, CellRowPortable, ExpandRowPortable};

} // namespace
} // namespace kernels

// The byte tables are filled first, because the nibble tables are sampled from them and then
// compared with them.
CellPixels::CellPixels(const std::array<QRgb, 10>& palette, const DisplayOptions& options) {
    background = BackgroundColor(options.background);
    for (std::size_t b = 0; b < 256; ++b) {
        const std::optional<CellPaint> paint =
            CellColor(palette, options, static_cast<std::uint8_t>(b));
        pixel[b] = paint ? paint->colour : background;
        weight[b] = static_cast<std::uint8_t>(paint ? paint->weight : 0);
    }
    forcedWeight = options.useTimeInfo ? 0 : 15;
    // Samples each class at low nibble 15, so class 3 takes its colour from byte 0x3F.
    for (std::size_t h = 0; h < 16; ++h)
        classPixel[h] = pixel[h << 4 | 15];
    // Sixteen samples cannot speak for 256 bytes, so each byte is predicted from its nibbles, and
    // one mismatch clears the flag. With time information, 0x37 must give classPixel[3] and weight
    // 7.
    byNibble = true;
    for (std::size_t b = 0; b < 256; ++b) {
        const std::size_t low = b & 15;
        const QRgb p = low ? classPixel[b >> 4] : background;
        // The vector kernels OR forcedWeight into a zero nibble too; that changes no pixel, since
        // such a cell's colour is already the background.
        const unsigned w = low ? unsigned(low | forcedWeight) : 0u;
        // Where both show the background, the weight cannot change a pixel.
        if (p != pixel[b] || (p != background && w != weight[b])) byNibble = false;
    }
    // The vectors write the alpha byte as a constant.
    for (const QRgb p : classPixel)
        if (qAlpha(p) != 0xFF) byNibble = false;
    if (qAlpha(background) != 0xFF) byNibble = false;
}

std::uint8_t PatternRowMask(int zoom, int weight, int y) {
    // These bounds keep the table index in range, and larger weights count as 15. At zoom 2,
    // weight 3 gives mask 3 for row 0 and 0 for row 1.
    if (zoom < 1 || zoom > 4 || y < 0 || y >= zoom || weight < 1) return 0;
    return kernels::kPatterns.rows[zoom][std::min(weight, 15)][y];
}

PixelPath ChoosePixelPath(PixelPath requested, bool hasAvx2, bool hasAvx512f) {
    const bool avx512 = hasAvx2 && hasAvx512f;
    switch (requested) {
    case PixelPath::Best:
        return avx512 ? PixelPath::Avx512 : hasAvx2 ? PixelPath::Avx2 : PixelPath::Portable;
    case PixelPath::Avx512:
        // Without both features this drops straight to portable, even where AVX2 is present; only
        // Best steps down to AVX2.
        return avx512 ? PixelPath::Avx512 : PixelPath::Portable;
    case PixelPath::Avx2:
        return hasAvx2 ? PixelPath::Avx2 : PixelPath::Portable;
    case PixelPath::Portable:
        break;
    }
    return PixelPath::Portable;
}

PixelPath PixelPathHere(PixelPath requested) {
#ifdef VYL_X86
    // Function-local statics, so the processor is queried once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    static const bool avx512f = __builtin_cpu_supports("avx512f");
    return ChoosePixelPath(requested, avx2, avx512f);
#else
    return ChoosePixelPath(requested, false, false);
#endif
}

bool PixelPathRuns(PixelPath path) {
    // Best needs its own test because PixelPathHere resolves it to a concrete path and never
    // returns it.
    return path == PixelPath::Best || PixelPathHere(path) == path;
}

const Kernels& KernelsFor(PixelPath path) {
#ifdef VYL_X86
    // Resolving the path again here means a request the processor lacks ends at the portable set.
    switch (PixelPathHere(path)) {
    case PixelPath::Avx512:
        return kernels::kAvx512Kernels;
    case PixelPath::Avx2:
        return kernels::kAvx2Kernels;
    default:
        break;
    }
#else
    (void)path;
#endif
    return kernels::kPortableKernels;
}

} // namespace mapview
