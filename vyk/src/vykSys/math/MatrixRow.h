#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vyk {

// One matrix row as four float lanes, in two forms with the same operations: ScalarMatrixRow, plain
// floats that any compiler and machine take, and Sse2MatrixRow, one SSE2 register. Each lane-wise
// product and sum is the same IEEE operation, in the same order, in both forms (and the build does
// not contract products and sums), so the two give the same bits; MatrixRow is the faster one the
// machine has. The vector form is written with explicit instructions because at the optimisation
// level the game builds at the compiler keeps generic vector code in memory between operations.
struct ScalarMatrixRow {
    float lane[4];

    static ScalarMatrixRow Load(const float* row)
    {
        ScalarMatrixRow r;
        std::memcpy(r.lane, row, sizeof r.lane);
        return r;
    }
    static ScalarMatrixRow Make(float x, float y, float z, float w) { return {{x, y, z, w}}; }
    static ScalarMatrixRow Broadcast(float value) { return {{value, value, value, value}}; }
    void Store(float* row) const { std::memcpy(row, lane, sizeof lane); }
    // Lanes 0 to 2 into out[0..2].
    void StoreXyz(float* out) const { std::memcpy(out, lane, 3 * sizeof(float)); }
    // Lane i in all four lanes.
    template <int i>
    ScalarMatrixRow Splat() const
    {
        return Broadcast(lane[i]);
    }
    // The row with lane 3 replaced by value.
    ScalarMatrixRow WithLane3(float value) const { return Make(lane[0], lane[1], lane[2], value); }

    friend ScalarMatrixRow operator+(const ScalarMatrixRow& a, const ScalarMatrixRow& b)
    {
        return Make(a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2], a.lane[3] + b.lane[3]);
    }
    friend ScalarMatrixRow operator*(const ScalarMatrixRow& a, const ScalarMatrixRow& b)
    {
        return Make(a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2], a.lane[3] * b.lane[3]);
    }
};

#if defined(__SSE2__)
struct Sse2MatrixRow {
    __m128 v;

    // Unaligned loads: they cost nothing extra on aligned rows, and a matrix inside a packed file
    // record or an allocator's 8-byte block is not always aligned.
    static Sse2MatrixRow Load(const float* row) { return {_mm_loadu_ps(row)}; }
    static Sse2MatrixRow Make(float x, float y, float z, float w) { return {_mm_setr_ps(x, y, z, w)}; }
    static Sse2MatrixRow Broadcast(float value) { return {_mm_set1_ps(value)}; }
    void Store(float* row) const { _mm_storeu_ps(row, v); }
    void StoreXyz(float* out) const
    {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        std::memcpy(out, lanes, 3 * sizeof(float));
    }
    template <int i>
    Sse2MatrixRow Splat() const
    {
        return {_mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i))};
    }
    // By masking rather than by lane insertion, which SSE2 lacks.
    Sse2MatrixRow WithLane3(float value) const
    {
        const __m128 keep = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
        return {_mm_or_ps(_mm_and_ps(v, keep), _mm_setr_ps(0.0f, 0.0f, 0.0f, value))};
    }

    friend Sse2MatrixRow operator+(Sse2MatrixRow a, Sse2MatrixRow b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Sse2MatrixRow operator*(Sse2MatrixRow a, Sse2MatrixRow b) { return {_mm_mul_ps(a.v, b.v)}; }
};

using MatrixRow = Sse2MatrixRow;
#else
using MatrixRow = ScalarMatrixRow;
#endif

// row * the 3x4 block whose rows are r0, r1, r2, lanes 0 to 2 of row weighting them in turn.
template <typename Row>
inline Row CombineRows(const Row& row, const Row& r0, const Row& r1, const Row& r2)
{
    return row.template Splat<0>() * r0 + row.template Splat<1>() * r1 + row.template Splat<2>() * r2;
}

}  // namespace vyk
