#pragma once

// The vector unfiltering, included once by each png_unfilter_ISA.cpp, which
// is compiled for its own instruction set. Everything here stays in an
// anonymous namespace: a function the linker shared between those files
// could run instructions of a newer set on a processor without them.
//
// The left-hand pixel of Sub, Average and Paeth must be final before the next
// pixel's turn, so those go a pixel at a time, the bytes of a pixel side by
// side in a register; Up goes as wide as the registers.

#include <emmintrin.h>
#if defined(__SSSE3__)
#include <tmmintrin.h>
#endif

#include <cstring>

#include "image/png_unfilter.h"

namespace skarvo {
namespace {

// A pixel of 3 bytes reads and writes a fourth: the next pixel's first,
// written again on its turn, or the padding after the row.
inline __m128i LoadPixel(const uint8_t* p) {
    int32_t value;
    std::memcpy(&value, p, 4);
    return _mm_cvtsi32_si128(value);
}

inline void StorePixel(uint8_t* p, __m128i pixel) {
    const int32_t value = _mm_cvtsi128_si32(pixel);
    std::memcpy(p, &value, 4);
}

template <int Bpp>
void SubRow(const uint8_t* filtered, uint8_t* out, std::size_t bytes) {
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < bytes; i += Bpp) {
        a = _mm_add_epi8(a, LoadPixel(filtered + i));
        StorePixel(out + i, a);
    }
}

void UpRow(const uint8_t* filtered, uint8_t* out, const uint8_t* prior, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 16) {
        const __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + i)),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sum);
    }
}

template <int Bpp>
void AverageRow(const uint8_t* filtered, uint8_t* out, const uint8_t* prior, std::size_t bytes) {
    const __m128i ones = _mm_set1_epi8(1);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < bytes; i += Bpp) {
        const __m128i b = LoadPixel(prior + i);
        // _mm_avg_epu8 rounds up; the filter rounds down.
        const __m128i average = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), ones));
        a = _mm_add_epi8(average, LoadPixel(filtered + i));
        StorePixel(out + i, a);
    }
}

inline __m128i Absolute16(__m128i x) {
#if defined(__SSSE3__)
    return _mm_abs_epi16(x);
#else
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
#endif
}

// where mask is set, yes; elsewhere no.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// In 16-bit lanes: a left, b above, c above left. Only a comes from the
// pixel before, so the work on b and c is done beside that chain, and the
// chain itself is kept short: compares instead of minima, a byte-wise add
// (the high bytes are zero) instead of an add and a mask.
template <int Bpp>
void PaethRow(const uint8_t* filtered, uint8_t* out, const uint8_t* prior, std::size_t bytes) {
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;
    __m128i c = zero;
    for (std::size_t i = 0; i < bytes; i += Bpp) {
        const __m128i b = _mm_unpacklo_epi8(LoadPixel(prior + i), zero);
        const __m128i x = _mm_unpacklo_epi8(LoadPixel(filtered + i), zero);
        // With p = a + b - c: |p - a| = |b - c|, |p - b| = |a - c|, |p - c| = |(a - c) + (b - c)|.
        const __m128i bc = _mm_sub_epi16(b, c);
        const __m128i pa = Absolute16(bc);
        const __m128i ac = _mm_sub_epi16(a, c);
        const __m128i pb = Absolute16(ac);
        const __m128i pc = Absolute16(_mm_add_epi16(ac, bc));
        // Ties go to a, then b.
        const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
        const __m128i bOrC = Select(_mm_cmpgt_epi16(pb, pc), c, b);
        a = _mm_add_epi8(Select(notA, bOrC, a), x);
        c = b;
        StorePixel(out + i, _mm_packus_epi16(a, a));
    }
}

template <int Bpp>
void UnfilterVector(uint8_t filter, const uint8_t* filtered, uint8_t* out, const uint8_t* prior, std::size_t bytes) {
    switch (filter) {
        case 1: SubRow<Bpp>(filtered, out, bytes); return;
        case 2: UpRow(filtered, out, prior, bytes); return;
        case 3: AverageRow<Bpp>(filtered, out, prior, bytes); return;
        case 4: PaethRow<Bpp>(filtered, out, prior, bytes); return;
        default: std::memcpy(out, filtered, bytes); return;
    }
}

UnfilterFunction VectorUnfilter(int bytesPerPixel) {
    if (bytesPerPixel == 3) return UnfilterVector<3>;
    if (bytesPerPixel == 4) return UnfilterVector<4>;
    return nullptr;
}

#if defined(__SSSE3__)
// Four pixels at a time: 12 bytes in, 16 out.
inline void ExpandRgbVector(const uint8_t* rgb, uint8_t* rgba, std::size_t pixels) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    std::size_t i = 0;
    for (; i + 4 <= pixels; i += 4) {
        const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + i * 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + i * 4), _mm_or_si128(_mm_shuffle_epi8(in, spread), opaque));
    }
    ExpandRgbPortable(rgb + i * 3, rgba + i * 4, pixels - i);
}
#endif

}  // namespace
}  // namespace skarvo
