#include "TextLineKernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>

namespace TextLineKernels {

Level available()
{
    static const Level level = [] {
        __builtin_cpu_init();
        if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
            return Level::None;
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
            && __builtin_cpu_supports("avx512vnni"))
            return Level::Vnni;
        return Level::Avx2;
    }();
    return level;
}

__attribute__((target("avx2"))) void sumRowsAvx2(const Rows &rows, const int8_t *input, int32_t *out)
{
    const __m256i ones = _mm256_set1_epi16(1);
    const int stride = rows.stride;
    for (int r = 0; r < rows.paddedRows; r += 8) {
        __m256i totals[8];
        for (__m256i &total : totals)
            total = _mm256_setzero_si256();
        const int8_t *block = rows.weights + std::ptrdiff_t(r) * stride;
        for (int i = 0; i < stride; i += 32) {
            const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(input + i));
            // Unsigned magnitudes times weights carrying the inputs' signs: the pairs' sums stay within 16 bits,
            // as the weights and inputs lie within ±127.
            const __m256i magnitudes = _mm256_sign_epi8(values, values);
            for (int k = 0; k < 8; ++k) {
                const __m256i row
                    = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(block + std::ptrdiff_t(k) * stride + i));
                const __m256i pairs = _mm256_maddubs_epi16(magnitudes, _mm256_sign_epi8(row, values));
                totals[k] = _mm256_add_epi32(totals[k], _mm256_madd_epi16(pairs, ones));
            }
        }
        const __m256i t01 = _mm256_hadd_epi32(totals[0], totals[1]);
        const __m256i t23 = _mm256_hadd_epi32(totals[2], totals[3]);
        const __m256i t45 = _mm256_hadd_epi32(totals[4], totals[5]);
        const __m256i t67 = _mm256_hadd_epi32(totals[6], totals[7]);
        const __m256i t0123 = _mm256_hadd_epi32(t01, t23);
        const __m256i t4567 = _mm256_hadd_epi32(t45, t67);
        const __m256i low = _mm256_permute2x128_si256(t0123, t4567, 0x20);
        const __m256i high = _mm256_permute2x128_si256(t0123, t4567, 0x31);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + r), _mm256_add_epi32(low, high));
    }
}

__attribute__((target("avx512f,avx512bw,avx512vnni"))) void sumRowsVnni(
    const Rows &rows, const int8_t *input, int32_t *out)
{
    // The input as unsigned bytes, 128 above its values; the rows' shifted sums take that back out.
    alignas(64) uint8_t shifted[vnniMaximumStride];
    for (int i = 0; i < rows.stride; ++i)
        shifted[i] = uint8_t(input[i]) ^ 0x80;
    const int groups = rows.stride / 4;
    for (int r = 0; r < rows.paddedRows; r += 16) {
        const int8_t *block = rows.interleaved + std::ptrdiff_t(r) * rows.stride;
        __m512i total = _mm512_setzero_si512();
        __m512i other = _mm512_setzero_si512();
        int g = 0;
        for (; g + 2 <= groups; g += 2) {
            int32_t four[2];
            std::memcpy(four, shifted + 4 * g, 8);
            total = _mm512_dpbusd_epi32(
                total, _mm512_set1_epi32(four[0]), _mm512_loadu_si512(block + std::ptrdiff_t(g) * 64));
            other = _mm512_dpbusd_epi32(
                other, _mm512_set1_epi32(four[1]), _mm512_loadu_si512(block + std::ptrdiff_t(g + 1) * 64));
        }
        if (g < groups) {
            int32_t four = 0;
            std::memcpy(&four, shifted + 4 * g, 4);
            total = _mm512_dpbusd_epi32(
                total, _mm512_set1_epi32(four), _mm512_loadu_si512(block + std::ptrdiff_t(g) * 64));
        }
        total = _mm512_sub_epi32(_mm512_add_epi32(total, other), _mm512_loadu_si512(rows.shiftedSums + r));
        _mm512_storeu_si512(out + r, total);
    }
}

namespace {

// tanh of eight values to within a few millionths (a rational fit on [-7.9, 7.9], ±1 beyond); the network's values
// are rounded to 1/127 between layers.
__attribute__((target("avx2,fma"))) inline __m256 tanhAvx2(__m256 x)
{
    const __m256 bound = _mm256_set1_ps(7.90531110763549805f);
    x = _mm256_min_ps(_mm256_max_ps(x, _mm256_sub_ps(_mm256_setzero_ps(), bound)), bound);
    const __m256 x2 = _mm256_mul_ps(x, x);
    __m256 p = _mm256_fmadd_ps(x2, _mm256_set1_ps(-2.76076847742355e-16f), _mm256_set1_ps(2.00018790482477e-13f));
    p = _mm256_fmadd_ps(p, x2, _mm256_set1_ps(-8.60467152213735e-11f));
    p = _mm256_fmadd_ps(p, x2, _mm256_set1_ps(5.12229709037114e-08f));
    p = _mm256_fmadd_ps(p, x2, _mm256_set1_ps(1.48572235717979e-05f));
    p = _mm256_fmadd_ps(p, x2, _mm256_set1_ps(6.37261928875436e-04f));
    p = _mm256_fmadd_ps(p, x2, _mm256_set1_ps(4.89352455891786e-03f));
    p = _mm256_mul_ps(p, x);
    __m256 q = _mm256_fmadd_ps(x2, _mm256_set1_ps(1.19825839466702e-06f), _mm256_set1_ps(1.18534705686654e-04f));
    q = _mm256_fmadd_ps(q, x2, _mm256_set1_ps(2.26843463243900e-03f));
    q = _mm256_fmadd_ps(q, x2, _mm256_set1_ps(4.89352518554385e-03f));
    return _mm256_div_ps(p, q);
}

__attribute__((target("avx2,fma"))) inline __m256 logisticAvx2(__m256 x)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    return _mm256_fmadd_ps(half, tanhAvx2(_mm256_mul_ps(half, x)), half);
}

// Eight values as the network passes them on, into eight bytes.
__attribute__((target("avx2,fma"))) inline void storeQuantizedAvx2(__m256 values, int8_t *out)
{
    const __m256 limit = _mm256_set1_ps(127.0f);
    __m256 scaled = _mm256_mul_ps(values, limit);
    scaled = _mm256_min_ps(_mm256_max_ps(scaled, _mm256_sub_ps(_mm256_setzero_ps(), limit)), limit);
    const __m256 sign = _mm256_and_ps(scaled, _mm256_set1_ps(-0.0f));
    const __m256i whole = _mm256_cvttps_epi32(_mm256_add_ps(scaled, _mm256_or_ps(sign, _mm256_set1_ps(0.5f))));
    const __m128i shorts = _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(out), _mm_packs_epi16(shorts, shorts));
}

__attribute__((target("avx2,fma"))) inline __m256 scaledSumsAvx2(const int32_t *sums, const float *scales, int at)
{
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(sums + at))),
        _mm256_loadu_ps(scales + at));
}

} // namespace

__attribute__((target("avx2,fma"))) void lstmCellsAvx2(
    const int32_t *sums, const float *scales, int cells, float *state, int8_t *output)
{
    // The state is clipped as the network was trained.
    const __m256 clip = _mm256_set1_ps(100.0f);
    for (int i = 0; i < cells; i += 8) {
        const __m256 cell = tanhAvx2(scaledSumsAvx2(sums, scales, i));
        const __m256 input = logisticAvx2(scaledSumsAvx2(sums, scales, cells + i));
        const __m256 forget = logisticAvx2(scaledSumsAvx2(sums, scales, 2 * cells + i));
        const __m256 outputGate = logisticAvx2(scaledSumsAvx2(sums, scales, 3 * cells + i));
        __m256 kept = _mm256_fmadd_ps(_mm256_loadu_ps(state + i), forget, _mm256_mul_ps(cell, input));
        kept = _mm256_min_ps(_mm256_max_ps(kept, _mm256_sub_ps(_mm256_setzero_ps(), clip)), clip);
        _mm256_storeu_ps(state + i, kept);
        storeQuantizedAvx2(_mm256_mul_ps(tanhAvx2(kept), outputGate), output + i);
    }
}

__attribute__((target("avx2,fma"))) void tanhQuantizedAvx2(const float *values, int count, int8_t *out)
{
    for (int i = 0; i < count; i += 8)
        storeQuantizedAvx2(tanhAvx2(_mm256_loadu_ps(values + i)), out + i);
}

__attribute__((target("avx2,fma"))) void convolutionSumsAvx2(
    const float *weights, int inputs, int units, const int8_t *window, float *into)
{
    for (int o = 0; o < units; o += 8) {
        __m256 total = _mm256_loadu_ps(weights + std::ptrdiff_t(inputs) * units + o);
        for (int i = 0; i < inputs; ++i)
            total = _mm256_fmadd_ps(
                _mm256_loadu_ps(weights + std::ptrdiff_t(i) * units + o), _mm256_set1_ps(float(window[i])), total);
        _mm256_storeu_ps(into + o, total);
    }
}

} // namespace TextLineKernels
