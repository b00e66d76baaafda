#pragma once

#include <cstdint>

// The vector code that TextLineNetwork runs on x86-64 processors, built only where CMake's target processor is one
// (VARNISTO_LINE_NETWORK_KERNELS); elsewhere the network does not run and the engine reads every line. Each function
// carries the instruction sets it uses as its own target, so that the rest of the program keeps the baseline, and
// is called only when available() says the processor has them.
namespace TextLineKernels {

// What the processor offers: nothing this runs on, AVX2 with FMA, or also AVX-512 with its 8-bit dot products
// (VNNI). Asked once, where it is first needed.
enum class Level { None, Avx2, Vnni };
Level available();

// Integer weights of a layer, a row for each output: each row `stride` bytes (a multiple of 32), `paddedRows` rows
// (a multiple of 16). For the VNNI sums, the same weights interleaved (16 rows for 4 inputs at a time) and each
// row's sum times 128, as interleave() lays them out.
struct Rows
{
    const int8_t *weights = nullptr;
    const int8_t *interleaved = nullptr;
    const int32_t *shiftedSums = nullptr;
    int stride = 0;
    int paddedRows = 0;
};

// The widest row the VNNI sums take.
constexpr int vnniMaximumStride = 4096;

// The weights of `rows` laid out for the VNNI sums: block of 16 rows, then the group of 4 inputs, then the row within
// the block, then the input; and each row's sum times 128, as those sums take the inputs shifted into unsigned bytes.
// `interleaved` takes as many bytes as the weights, `shiftedSums` a value for each padded row. Plain code, built on
// every processor.
void interleave(const Rows &rows, int8_t *interleaved, int32_t *shiftedSums);

// out[r] = the sum over row r's bytes of weight × input, for every (padded) row; `input` holds `stride` bytes
// within ±127. Both give the same sums; the VNNI one needs the interleaved rows.
void sumRowsAvx2(const Rows &rows, const int8_t *input, int32_t *out);
void sumRowsVnni(const Rows &rows, const int8_t *input, int32_t *out);

// From an LSTM step's gate sums (cell input, input gate, forget gate, output gate, `cells` each, a multiple of 8)
// and their scales to its new state and its output as 8-bit values.
void lstmCellsAvx2(const int32_t *sums, const float *scales, int cells, float *state, int8_t *output);

// Values through tanh, then as 8-bit values; a multiple of 8 of them.
void tanhQuantizedAvx2(const float *values, int count, int8_t *out);

// The sums of a convolution's units for one window: `weights` holds a line of the units' weights for each input,
// then one of their biases; `units` is a multiple of 8.
void convolutionSumsAvx2(const float *weights, int inputs, int units, const int8_t *window, float *into);

} // namespace TextLineKernels
