// The AVX-512 kernels: 16 cells at a time. Runs of one colour are filled by the AVX2 kernel,
// so this path needs both instruction sets.
#include "mapview/PatternTable.h"

#ifdef VYL_X86
#include <immintrin.h>

namespace mapview::kernels {

namespace {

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

// As the AVX2 expansion, 16 cells at a time.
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
    ForZoom(zoom, [&](auto z) { ExpandAvx512<decltype(z)::value>(src, colours, n, dy, t, out); });
}

} // namespace

const Kernels kAvx512Kernels{FillAvx2, CellRowAvx512, ExpandRowAvx512};

} // namespace mapview::kernels

#endif // VYL_X86
