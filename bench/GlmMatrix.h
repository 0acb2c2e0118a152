#pragma once

// The engine's matrices as GLM's, for the benchmarks that measure the engine beside GLM.

#include "vykSys/math/Matrix.h"

#include <glm/glm.hpp>

// The same transform as the engine's matrix, for GLM's column vectors: the engine's rows become GLM's
// columns.
inline glm::mat4 ToGlm(const vyk::Matrix& m)
{
    const vyk::Matrix e = m.Expanded();
    glm::mat4 g;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g[r][c] = e.m[r][c];
    return g;
}
