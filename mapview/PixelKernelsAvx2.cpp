// The AVX2 kernels: 32 cells at a time into their colours, 8 cells at a time into blocks.
#include "mapview/PatternTable.h"

#ifdef VYL_X86
#include <immintrin.h>

namespace mapview::kernels {

namespace {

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
    ForZoom(zoom, [&](auto z) { ExpandAvx2<decltype(z)::value>(src, colours, n, dy, t, out); });
}

} // namespace

__attribute__((target("avx2"))) void FillAvx2(QRgb* out, std::size_t n, QRgb c) {
    const __m256i v = _mm256_set1_epi32(static_cast<int>(c));
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
    for (; j < n; ++j)
        out[j] = c;
}

const Kernels kAvx2Kernels{FillAvx2, CellRowAvx2, ExpandRowAvx2};

} // namespace mapview::kernels

#endif // VYL_X86
