#pragma once

#include <cstdint>

namespace vyk {

// A full-screen effect as game code describes it: a blur, or a warp that displaces and tints a grid over
// the screen. The render device copies the effect it is given and runs its copy once a frame until the
// copy says it has finished or another effect replaces it.
class FullScreenFx {
public:
    enum Kind : int32_t { kBlur = 0, kWarp = 4 };

    virtual ~FullScreenFx() = default;
    virtual int32_t GetKind() const { return -1; }
};

// An effect that runs each frame.
class FullScreenFxSh : public FullScreenFx {
public:
    // Advances by the frame time; answers whether the effect has finished.
    virtual bool Update(float frameSeconds);
};

class FullScreenBlur : public FullScreenFxSh {
public:
    explicit FullScreenBlur(float amount) : amount(amount) {}
    int32_t GetKind() const override { return kBlur; }
    bool Update(float) override { return false; }

    float amount; // 0 none .. 1 the previous frames linger most
};

// A grid point (unit screen coordinates) at a time: the displaced point, a w of 1 and an r, g, b, a
// colour. Only some warps write the depth.
using WarpVertexFunction = void (*)(float u, float v, float time, float* depth, float* outU, float* outV,
                                    float* outW, float color[4]);
// The warp's answer for a parameter code.
using WarpParameterFunction = uint32_t (*)(int32_t code);
using WarpFinishedFunction = bool (*)(float time);

class FullScreenWarp : public FullScreenFxSh {
public:
    FullScreenWarp(WarpVertexFunction vertex, WarpParameterFunction parameter, WarpFinishedFunction finished)
        : vertex(vertex), parameter(parameter), finished(finished)
    {
    }
    int32_t GetKind() const override { return kWarp; }
    bool Update(float frameSeconds) override;

    WarpVertexFunction vertex;
    WarpParameterFunction parameter;
    WarpFinishedFunction finished;
    float time = 0.0f;
};

// Parameter codes of a warp.
enum WarpParameter : int32_t {
    kWarpDepthTest = 0, kWarpStencilMode = 1, kWarpAlphaTest = 2, kWarpGrabMode = 4, kWarpDepthWrite = 6,
    kWarpColor = 8, kWarpColumns = 9, kWarpRows = 10,
};

// What every parameter function falls back on.
uint32_t FullScreenFxDefaultParameter(int32_t code);
// The default warp: a band sweeping the screen from left to right every 4 seconds.
void DefaultWarpVertex(float u, float v, float time, float* depth, float* outU, float* outV, float* outW,
                       float color[4]);
uint32_t DefaultWarpParameter(int32_t code);
bool WarpNeverFinishes(float time);

// The alpha-test word of a warp: below 0x10000 the low 8 bits are the reference and the bits above the
// compare function (0 never .. 7 not equal, larger always); otherwise no alpha test. Answers whether the
// test is on, with the device's compare value and the reference.
bool DecodeWarpAlphaTest(uint32_t word, uint32_t* compare, uint32_t* reference);

} // namespace vyk
