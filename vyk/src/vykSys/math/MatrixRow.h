#pragma once

#include <cstdint>
#include <cstring>

namespace vyk {

// One matrix row as a 4-lane float vector (SSE on x86-64, NEON on arm64). Lane-wise products and sums are
// the same IEEE operations in the same order as their scalar forms, so results do not change with it.
using MatrixRow = float __attribute__((vector_size(16)));

inline MatrixRow LoadMatrixRow(const float* row)
{
    MatrixRow r;
    std::memcpy(&r, row, sizeof r);
    return r;
}

inline void StoreMatrixRow(float* row, MatrixRow r) { std::memcpy(row, &r, sizeof r); }

// Lane i of row in all four lanes.
template <int i>
inline MatrixRow SplatLane(MatrixRow row)
{
    return __builtin_shufflevector(row, row, i, i, i, i);
}

// row * the 3x4 block whose rows are r0, r1, r2, lanes 0 to 2 of row weighting them in turn.
inline MatrixRow CombineRows(MatrixRow row, MatrixRow r0, MatrixRow r1, MatrixRow r2)
{
    return SplatLane<0>(row) * r0 + SplatLane<1>(row) * r1 + SplatLane<2>(row) * r2;
}

// row with lane 3 set to value, by masking rather than by lane insertion (one instruction fewer).
inline MatrixRow WithLane3(MatrixRow row, float value)
{
    using Bits = int32_t __attribute__((vector_size(16)));
    constexpr Bits kKeep = {-1, -1, -1, 0};
    Bits bits;
    std::memcpy(&bits, &row, sizeof bits);
    MatrixRow fill = {0.0f, 0.0f, 0.0f, value};
    Bits fillBits;
    std::memcpy(&fillBits, &fill, sizeof fillBits);
    bits = (bits & kKeep) | fillBits;
    std::memcpy(&row, &bits, sizeof row);
    return row;
}

}  // namespace vyk
