/*
 * Steps a warp's clock and supplies the stock functions a warp can be built from. The default
 * parameter function answers a few codes itself and hands the rest to the common defaults, while
 * the default vertex function shifts grid points according to the time that Update adds up.
 */
#include "vykRender/device/FullScreenFx.h"

#include "platform/gfx/GfxDevice.h"

#include <cmath>

namespace vyk {

bool FullScreenFxSh::Update(float)
{
    return false;
}

bool FullScreenWarp::Update(float frameSeconds)
{
    time += frameSeconds;
    // The time already includes this frame when it is tested; a null function means the warp does
    // not finish by itself.
    return finished && finished(time);
}

uint32_t FullScreenFxDefaultParameter(int32_t code)
{
    switch (code) {
    case kWarpStencilMode:
    case kWarpAlphaTest: return 0xFFFFFFFFu;
    case kWarpColor: return 0x80808080u;
    case kWarpColumns:
    case kWarpRows: return 16;
    case 13:
    case 15: return 1;
    default: return 0;
    }
}

void DefaultWarpVertex(float u, float v, float time, float*, float* outU, float* outV, float* outW, float color[4])
{
    const float phase = 0.25f * time - std::floor(0.25f * time);
    // Only points within 0.05 of the band's centre move. At time 2 the phase is 0.5, so u = 0.48
    // gives e = 0.02 and a shift of about 0.01.
    const float e = phase - u;
    *outU = u + (e > -0.05f && e < 0.05f ? 0.05f * std::sin(10.0f * e) : 0.0f);
    *outV = v;
    *outW = 1.0f;
    color[0] = color[1] = color[2] = color[3] = 1.0f;
}

uint32_t DefaultWarpParameter(int32_t code)
{
    switch (code) {
    case kWarpGrabMode: return 3;
    case kWarpColumns: return 64;
    case kWarpRows: return 1;
    case 3: return 0;
    default: return FullScreenFxDefaultParameter(code);
    }
}

bool WarpNeverFinishes(float)
{
    return false;
}

bool DecodeWarpAlphaTest(uint32_t word, uint32_t* compare, uint32_t* reference)
{
    if (word >= 0x10000)
        return false;
    static const uint32_t kCompares[] = {kCompareNever,   kCompareAlways,       kCompareLess,    kCompareLessEqual,
                                         kCompareEqual,   kCompareGreaterEqual, kCompareGreater, kCompareNotEqual};
    // Word 0x0480 gives function 4, equal, with reference 0x80. The default of all ones is stopped
    // by the range test above and leaves both outputs unwritten.
    const uint32_t function = word >> 8;
    *compare = function < 8 ? kCompares[function] : kCompareAlways;
    *reference = word & 0xFF;
    return true;
}

} // namespace vyk
