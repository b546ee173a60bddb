#include "mapview/GridRenderer.h"
#include "mapfile/MapFile.h"
#include "mapview/MapArea.h"
#include "mapview/Overlays.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define VYL_X86 1
#include <immintrin.h>
#endif

namespace mapview {

namespace {

// For every pixel of a block, the least weight that paints it.
constexpr int kLeast2[2][2] = {{1, 3}, {5, 7}};
constexpr int kLeast3[3][3] = {{6, 2, 4}, {5, 1, 3}, {15, 7, 8}};
constexpr int kLeast4[4][4] = {{15, 4, 5, 8}, {12, 1, 1, 6}, {13, 2, 3, 7}, {14, 10, 9, 11}};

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
constexpr PatternTable kPatterns;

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

    CellPixels(const std::array<QRgb, 10>& palette, const DisplayOptions& options) {
        background = BackgroundColor(options.background);
        for (int b = 0; b < 256; ++b) {
            int w = 0;
            const QRgb c = CellColor(palette, options, static_cast<std::uint8_t>(b), &w);
            pixel[static_cast<std::size_t>(b)] = c ? c : background;
            weight[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(c ? w : 0);
        }
        forcedWeight = options.useTimeInfo ? 0 : 15;
        for (std::size_t h = 0; h < 16; ++h)
            classPixel[h] = pixel[h << 4 | 15];
        byNibble = true;
        for (std::size_t b = 0; b < 256; ++b) {
            const std::size_t low = b & 15;
            const QRgb p = low ? classPixel[b >> 4] : background;
            const unsigned w = low ? unsigned(low | forcedWeight) : 0u;
            // Where both show the background, the weight cannot change a pixel.
            if (p != pixel[b] || (p != background && w != weight[b])) byNibble = false;
        }
        // The vectors write the alpha byte as a constant.
        for (const QRgb p : classPixel)
            if (qAlpha(p) != 0xFF) byNibble = false;
        if (qAlpha(background) != 0xFF) byNibble = false;
    }
};

void FillPortable(QRgb* out, std::size_t n, QRgb c) {
    std::fill(out, out + n, c);
}

// out[j] for the n cells src[j].
void CellRowPortable(const std::uint8_t* src, std::size_t n, const CellPixels& t, QRgb* out) {
    for (std::size_t j = 0; j < n; ++j)
        out[j] = t.pixel[src[j]];
}

// Pixel row dy of the blocks of the n cells src[j] whose colours are colours[j].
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

void ExpandRowPortable(const std::uint8_t* src, const QRgb* colours, std::size_t n, int zoom,
                       int dy, const CellPixels& t, QRgb* out) {
    switch (zoom) {
    case 2:
        ExpandCells<2>(src, colours, 0, n, dy, t, out);
        break;
    case 3:
        ExpandCells<3>(src, colours, 0, n, dy, t, out);
        break;
    case 4:
        ExpandCells<4>(src, colours, 0, n, dy, t, out);
        break;
    default:
        break;
    }
}

// The kernels of one pixel path: fill a run of pixels, turn a run of cells into their colours
// (the pixels of zoom 1), and write pixel row dy of the blocks of a run of cells.
struct Kernels {
    void (*fill)(QRgb* out, std::size_t n, QRgb c);
    void (*cellRow)(const std::uint8_t* src, std::size_t n, const CellPixels& t, QRgb* out);
    void (*expandRow)(const std::uint8_t* src, const QRgb* colours, std::size_t n, int zoom, int dy,
                      const CellPixels& t, QRgb* out);
};

constexpr Kernels kPortable{FillPortable, CellRowPortable, ExpandRowPortable};

#ifdef VYL_X86

__attribute__((target("avx2"))) void FillAvx2(QRgb* out, std::size_t n, QRgb c) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(c));
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
    for (; j < n; ++j)
        out[j] = c;
}

// 32 cells at a time: the climb class picks each colour byte from a 16-entry table, one
// shuffle per byte plane; a cell without data takes an index with the top bit set, which
// shuffles to 0, and the background's bytes are ORed in instead. The planes are then
// interleaved into pixels behind a constant alpha byte.
__attribute__((target("avx2"))) void CellRowAvx2(const std::uint8_t* src, std::size_t n,
                                                 const CellPixels& t, QRgb* out) {
    alignas(16) std::uint8_t planes[3][16];
    for (int k = 0; k < 3; ++k)
        for (std::size_t h = 0; h < 16; ++h)
            planes[k][h] = static_cast<std::uint8_t>(t.classPixel[h] >> (8 * k));
    __m256i table[3], background[3];
    for (int k = 0; k < 3; ++k) {
        table[k] = _mm256_broadcastsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(planes[k])));
        background[k] = _mm256_set1_epi8(static_cast<char>(t.background >> (8 * k)));
    }
    const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    const __m256i zero = _mm256_setzero_si256();
    // Stores that straddle cache lines cost twice: the first few pixels one by one, up to an
    // aligned address.
    std::size_t j = 0;
    while (j < n && reinterpret_cast<std::uintptr_t>(out + j) % 32 != 0) {
        out[j] = t.pixel[src[j]];
        ++j;
    }
    // Dword k of the cells goes where two in-lane unpacks turn it into pixels 4k to 4k + 3:
    // cells 0-3, 8-11, 16-19 and 24-27 to the low lane, the others to the high one.
    const __m256i spread = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    for (; j + 32 <= n; j += 32) {
        const __m256i v = _mm256_permutevar8x32_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j)), spread);
        const __m256i noData = _mm256_cmpeq_epi8(_mm256_and_si256(v, low4), zero);
        const __m256i cls =
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 4), low4), noData);
        __m256i p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = _mm256_or_si256(_mm256_shuffle_epi8(table[k], cls),
                                   _mm256_and_si256(background[k], noData));
        const __m256i bgLo = _mm256_unpacklo_epi8(p[0], p[1]);
        const __m256i bgHi = _mm256_unpackhi_epi8(p[0], p[1]);
        const __m256i raLo = _mm256_unpacklo_epi8(p[2], alpha);
        const __m256i raHi = _mm256_unpackhi_epi8(p[2], alpha);
        __m256i* o = reinterpret_cast<__m256i*>(out + j);
        _mm256_store_si256(o + 0, _mm256_unpacklo_epi16(bgLo, raLo)); // cells 0-7
        _mm256_store_si256(o + 1, _mm256_unpackhi_epi16(bgLo, raLo)); // 8-15
        _mm256_store_si256(o + 2, _mm256_unpacklo_epi16(bgHi, raHi)); // 16-23
        _mm256_store_si256(o + 3, _mm256_unpackhi_epi16(bgHi, raHi)); // 24-31
    }
    for (; j < n; ++j)
        out[j] = t.pixel[src[j]];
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

// 8 cells at a time: their colours and weights spread over the 8 * Zoom pixels of row dy,
// each pixel painted where the weight reaches the least weight of its place in the block.
template <int Zoom>
__attribute__((target("avx2"))) void ExpandAvx2(const std::uint8_t* src, const QRgb* colours,
                                                std::size_t n, int dy, const CellPixels& t,
                                                QRgb* out) {
    const Spread<Zoom, 8> s(dy);
    __m256i spread[Zoom], below[Zoom];
    for (int v = 0; v < Zoom; ++v) {
        spread[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(s.cell[v]));
        below[v] = _mm256_load_si256(reinterpret_cast<const __m256i*>(s.below[v]));
    }
    const __m256i background = _mm256_set1_epi32(static_cast<int>(t.background));
    const __m256i low4 = _mm256_set1_epi32(0x0F);
    const __m256i forced = _mm256_set1_epi32(t.forcedWeight);
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + j));
        const __m256i bytes =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + j)));
        const __m256i w = _mm256_or_si256(_mm256_and_si256(bytes, low4), forced);
        __m256i* o = reinterpret_cast<__m256i*>(out + j * Zoom);
        for (int v = 0; v < Zoom; ++v) {
            const __m256i painted =
                _mm256_cmpgt_epi32(_mm256_permutevar8x32_epi32(w, spread[v]), below[v]);
            _mm256_storeu_si256(
                o + v,
                _mm256_blendv_epi8(background, _mm256_permutevar8x32_epi32(c, spread[v]), painted));
        }
    }
    ExpandCells<Zoom>(src, colours, j, n, dy, t, out);
}

void ExpandRowAvx2(const std::uint8_t* src, const QRgb* colours, std::size_t n, int zoom, int dy,
                   const CellPixels& t, QRgb* out) {
    switch (zoom) {
    case 2:
        ExpandAvx2<2>(src, colours, n, dy, t, out);
        break;
    case 3:
        ExpandAvx2<3>(src, colours, n, dy, t, out);
        break;
    case 4:
        ExpandAvx2<4>(src, colours, n, dy, t, out);
        break;
    default:
        break;
    }
}

// Every lane. The masked forms spare GCC 12's false alarm about the unmasked ones' undefined
// start value.
constexpr __mmask16 kAllLanes = 0xFFFF;

// 16 cells at a time: one permute picks each colour from the 16 class colours, masked to
// the background where the weight is 0. Stores start at a cache line.
__attribute__((target("avx512f"))) void CellRowAvx512(const std::uint8_t* src, std::size_t n,
                                                      const CellPixels& t, QRgb* out) {
    const __m512i table = _mm512_loadu_si512(t.classPixel.data());
    const __m512i background = _mm512_set1_epi32(static_cast<int>(t.background));
    const __m512i low4 = _mm512_set1_epi32(0x0F);
    std::size_t j = 0;
    while (j < n && reinterpret_cast<std::uintptr_t>(out + j) % 64 != 0) {
        out[j] = t.pixel[src[j]];
        ++j;
    }
    for (; j + 16 <= n; j += 16) {
        const __m512i v = _mm512_maskz_cvtepu8_epi32(
            kAllLanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)));
        const __mmask16 data = _mm512_test_epi32_mask(v, low4);
        _mm512_store_si512(out + j,
                           _mm512_mask_permutexvar_epi32(
                               background, data, _mm512_maskz_srli_epi32(kAllLanes, v, 4), table));
    }
    for (; j < n; ++j)
        out[j] = t.pixel[src[j]];
}

// As ExpandAvx2, 16 cells at a time.
template <int Zoom>
__attribute__((target("avx512f"))) void ExpandAvx512(const std::uint8_t* src, const QRgb* colours,
                                                     std::size_t n, int dy, const CellPixels& t,
                                                     QRgb* out) {
    const Spread<Zoom, 16> s(dy);
    __m512i spread[Zoom], below[Zoom];
    for (int v = 0; v < Zoom; ++v) {
        spread[v] = _mm512_load_si512(s.cell[v]);
        below[v] = _mm512_load_si512(s.below[v]);
    }
    const __m512i background = _mm512_set1_epi32(static_cast<int>(t.background));
    const __m512i low4 = _mm512_set1_epi32(0x0F);
    const __m512i forced = _mm512_set1_epi32(t.forcedWeight);
    std::size_t j = 0;
    for (; j + 16 <= n; j += 16) {
        const __m512i c = _mm512_loadu_si512(colours + j);
        const __m512i bytes = _mm512_maskz_cvtepu8_epi32(
            kAllLanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)));
        const __m512i w = _mm512_or_si512(_mm512_and_si512(bytes, low4), forced);
        QRgb* o = out + j * Zoom;
        for (int v = 0; v < Zoom; ++v) {
            const __mmask16 painted = _mm512_cmpgt_epi32_mask(
                _mm512_maskz_permutexvar_epi32(kAllLanes, spread[v], w), below[v]);
            _mm512_storeu_si512(o + 16 * v, _mm512_mask_blend_epi32(painted, background,
                                                                    _mm512_maskz_permutexvar_epi32(
                                                                        kAllLanes, spread[v], c)));
        }
    }
    ExpandCells<Zoom>(src, colours, j, n, dy, t, out);
}

void ExpandRowAvx512(const std::uint8_t* src, const QRgb* colours, std::size_t n, int zoom, int dy,
                     const CellPixels& t, QRgb* out) {
    switch (zoom) {
    case 2:
        ExpandAvx512<2>(src, colours, n, dy, t, out);
        break;
    case 3:
        ExpandAvx512<3>(src, colours, n, dy, t, out);
        break;
    case 4:
        ExpandAvx512<4>(src, colours, n, dy, t, out);
        break;
    default:
        break;
    }
}

constexpr Kernels kAvx2{FillAvx2, CellRowAvx2, ExpandRowAvx2};
constexpr Kernels kAvx512{FillAvx2, CellRowAvx512, ExpandRowAvx512};

#endif // VYL_X86

const Kernels& KernelsFor(PixelPath path) {
#ifdef VYL_X86
    if (path == PixelPath::Avx512) return kAvx512;
    if (path == PixelPath::Avx2) return kAvx2;
#endif
    (void)path;
    return kPortable;
}

// Writes every pixel of the map area once: the cells where there are any, the background
// elsewhere.
void DrawMapArea(platform::Canvas& canvas, const TViewState& state, const CellPixels& t,
                 PixelPath path, bool grid, const std::uint8_t* span, std::size_t validFrom,
                 std::size_t validTo, std::vector<QRgb>& rowPixels) {
    QImage& image = canvas.image();
    const int left = kMapLeft, top = kMapTop;
    const int right = image.width() - 190, bottom = image.height() - 40;
    if (right <= left || bottom <= top) {
        canvas.touched();
        return;
    }
    const Kernels& k = KernelsFor(t.byNibble ? path : PixelPath::Portable);

    const int zoom = grid ? state.Zoom : 1;
    const std::size_t cols = grid ? static_cast<std::size_t>(state.VisibleCols) : 0;
    const int gridBottom = grid ? top + state.VisibleRows * zoom : top;
    if (zoom > 1 && rowPixels.size() < cols) rowPixels.resize(cols);
    const std::size_t width = static_cast<std::size_t>(right - left);
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto line = [&](int y) { return reinterpret_cast<QRgb*>(bits + y * stride) + left; };

    for (int y = top; y < bottom;) {
        if (y >= gridBottom) {
            k.fill(line(y), width, t.background);
            ++y;
            continue;
        }
        // Cell row i covers the pixel rows y to y + zoom - 1, all inside the map area.
        const std::size_t rowStart =
            static_cast<std::size_t>((y - top) / zoom) * mapfile::kGridSize;
        std::size_t from = 0, to = 0;
        if (rowStart < validTo) {
            to = std::min(cols, validTo - rowStart);
            from = std::min(to, validFrom > rowStart ? validFrom - rowStart : 0);
        }
        const std::size_t n = to - from, x0 = from * zoom, x1 = to * zoom;
        const std::uint8_t* src = span + rowStart + from;
        if (zoom == 1) {
            QRgb* out = line(y);
            k.fill(out, x0, t.background);
            k.cellRow(src, n, t, out + x0);
            k.fill(out + x1, width - x1, t.background);
        } else {
            k.cellRow(src, n, t, rowPixels.data());
            for (int dy = 0; dy < zoom; ++dy) {
                QRgb* out = line(y + dy);
                k.fill(out, x0, t.background);
                k.expandRow(src, rowPixels.data(), n, zoom, dy, t, out + x0);
                k.fill(out + x1, width - x1, t.background);
            }
        }
        y += zoom;
    }
    canvas.touched();
}

} // namespace

std::uint8_t PatternRowMask(int zoom, int weight, int y) {
    if (zoom < 1 || zoom > 4 || y < 0 || y >= zoom || weight < 1) return 0;
    return kPatterns.rows[zoom][std::min(weight, 15)][y];
}

QRgb CellColor(const std::array<QRgb, 10>& palette, const DisplayOptions& options,
               std::uint8_t byte, int* effectiveWeight) {
    const mapfile::GridByte cell{byte};
    int weight = cell.timeWeight();
    int cls = std::clamp(cell.climbClass() - options.offset, 0, 15);
    if (effectiveWeight) *effectiveWeight = 0;
    if (weight == 0) return 0;
    if (options.colorMap == kThreeColors) cls = cls >= 11 ? 11 : cls >= 7 ? 7 : 1;
    if (!options.useTimeInfo) weight = 15;
    if (options.colorMap == kOnlyThermals && cls < 9) return 0;
    if (effectiveWeight) *effectiveWeight = weight;
    return palette[static_cast<std::size_t>(std::clamp(cls - 3, 0, 9))] | 0xFF000000u;
}

bool PixelPathRuns(PixelPath path) {
    switch (path) {
    case PixelPath::Best:
    case PixelPath::Portable:
        return true;
#ifdef VYL_X86
    case PixelPath::Avx2: {
        static const bool avx2 = __builtin_cpu_supports("avx2");
        return avx2;
    }
    case PixelPath::Avx512: {
        static const bool avx512 = __builtin_cpu_supports("avx512f");
        return avx512;
    }
#else
    case PixelPath::Avx2:
    case PixelPath::Avx512:
        return false;
#endif
    }
    return false;
}

namespace {
PixelPath Resolve(PixelPath path) {
    if (path == PixelPath::Best) {
        for (PixelPath p : {PixelPath::Avx512, PixelPath::Avx2})
            if (PixelPathRuns(p)) return p;
        return PixelPath::Portable;
    }
    return PixelPathRuns(path) ? path : PixelPath::Portable;
}
} // namespace

GridRenderer::GridRenderer(PixelPath path) : path_(Resolve(path)) {}

bool GridRenderer::DrawMap(platform::Canvas& canvas, TViewState& state,
                           const DisplayOptions& options, std::string& error) {
    {
        const mapfile::MapFile file = mapfile::MapFile::Open(state.MapFileName, error);
        if (!file.isOpen()) {
            ClearMapArea(canvas, options.background);
            return false;
        }
        // The frames and brush of ClearMapArea; the map area itself is written once, below,
        // together with the cells.
        const int w = canvas.width(), h = canvas.height();
        canvas.setBrushColor(OverlayColor(options.background));
        canvas.frameRect(7, 7, w - 187, h - 37);
        canvas.frameRect(8, 8, w - 188, h - 38);
        canvas.frameRect(9, 9, w - 189, h - 39);
        canvas.setBrushColor(BackgroundColor(options.background));

        canvas.setPenWidth(1);
        state.VisibleCols = VisibleColsFor(w, state.Zoom);
        state.VisibleRows = VisibleRowsFor(h, state.Zoom);
        const std::int64_t cols = state.VisibleCols, rows = state.VisibleRows;
        const bool grid = state.Zoom >= 1 && state.Zoom <= 4 && cols > 0 && rows > 0;
        std::size_t validFrom = 0, got = 0;
        if (grid) {
            // The visible rows are one stretch of the file: read it with a single call.
            const std::int64_t start = mapfile::CellOffset(
                std::int64_t{state.CentreRow} - rows / 2, std::int64_t{state.CentreCol} - cols / 2);
            const std::int64_t length = (rows - 1) * mapfile::kGridSize + cols;
            if (span_.size() < static_cast<std::size_t>(length))
                span_.resize(static_cast<std::size_t>(length));
            const std::int64_t readFrom = std::clamp<std::int64_t>(0, start, start + length);
            validFrom = static_cast<std::size_t>(readFrom - start);
            got = file.readAt(readFrom, span_.data() + validFrom,
                              static_cast<std::size_t>(length) - validFrom);
        }
        const CellPixels pixels(state.ClimbPalette, options);
        DrawMapArea(canvas, state, pixels, path_, grid, span_.data(), validFrom, validFrom + got,
                    rowPixels_);
    }
    DrawAxes(canvas, state, options);
    if (options.markAirports) DrawAirports(canvas, state, options);
    return true;
}

} // namespace mapview
