/*
 * Runs one full-screen effect at a time for level scripts. SetEffect stores the type, target and
 * five numbers in a shared state and hands the render device a warp built from plain functions, a
 * blur or nothing. The warp's vertex functions read that state for each point and work out a shift
 * and a colour, some of them after moving the centre to the target's bone. New numbers for the
 * same type therefore reach a running warp without restarting it.
 */
#include "vykRender/fx/ScriptWarps.h"

#include "vykRender/device/FullScreenFx.h"
#include "vykRender/device/RenderDevice.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>

namespace vyk {

namespace {

struct ScriptWarpState {
    int32_t type = ScriptWarps::kNone;
    EffectTarget* target = nullptr;
    float p[5] = {};
    float timeOffset = 0.0f;
    Vec3 centre{0.5f, 0.5f, 0.0f};
    // Starts below 0 so that a first warp time of 0 counts as new.
    float centreTime = -1.0f;
    bool oddFrame = false;
    bool finished = false;
};

ScriptWarpState g_state;

// Keeps the sign: -2.25 gives -0.25. Several numbers carry two values this way, a whole part and a
// fraction.
float Fraction(float value)
{
    return value - std::trunc(value);
}

// These types keep their target's flag clear while they run. They are also the ones with stencil
// mode 0 in kTraits.
bool UsesTargetFlag(int32_t type)
{
    return type == 4 || type == 5 || type == 6 || type == 9;
}

// Without a target the centre is the middle of the screen. When the device, the bone or the
// projection fails, the last centre stays.
void ProjectEffectCentre(EffectTarget* target, int32_t bone)
{
    if (!target) {
        g_state.centre = Vec3{0.5f, 0.5f, 0.0f};
        return;
    }
    RenderDevice* device = RenderDevice::Instance();
    Vec3 position, projected;
    if (!device || !target->GetBonePosition(bone, &position) || !device->ProjectToScreen(position, &projected))
        return;
    float u = 0.0f, v = 0.0f;
    // Projected x and y run from -1 to 1 with y upwards, while pixel rows count downwards, so y is
    // turned over: (0, 0) lands mid-screen.
    const auto px = int32_t((projected.x + 1.0f) * 0.5f * float(RenderDevice::kLogicalWidth));
    const auto py = int32_t((1.0f - projected.y) * 0.5f * float(RenderDevice::kLogicalHeight));
    if (!device->PixelToUnit(px, py, &u, &v))
        return;
    g_state.centre = Vec3{u, v, projected.z};
}

// The centre follows the target's bone once per warp time.
void FollowCentre(float time, int32_t bone)
{
    // Calls with the same time share one bone lookup and projection. The time compared is the
    // plain one, without the time offset.
    if (time == g_state.centreTime)
        return;
    g_state.centreTime = time;
    ProjectEffectCentre(g_state.target, bone);
}

// The colour of p4: alpha its integer part / 128, grey twice its fraction.
void ColorOfP4(float color[4])
{
    const float p4 = g_state.p[4];
    color[0] = color[1] = color[2] = Fraction(p4) * 2.0f;
    color[3] = std::trunc(p4) / 128.0f;
}

// The unit direction from the point towards the centre (the raw difference when very near), its distance.
float TowardsCentre(float u, float v, float* dx, float* dy)
{
    *dx = g_state.centre.x - u;
    *dy = g_state.centre.y - v;
    const float d = std::sqrt(*dx * *dx + *dy * *dy);
    if (d > 0.001f) {
        *dx /= d;
        *dy /= d;
    }
    return d;
}

void Place(float u, float v, float offset, float dx, float dy, float* outU, float* outV, float* outW)
{
    *outU = u + offset * dx;
    *outV = v + offset * dy;
    *outW = 1.0f;
}

// A ring that grows from the centre and starts over whenever t * p1 passes a whole number. With p1
// = 0.5 and t = 1.5 its radius is 0.75; p2 = 3.25 follows bone 3 and reaches 0.25 to either side.
void RingVertex(float u, float v, float time, float*, float* outU, float* outV, float* outW, float color[4])
{
    const float t = time + g_state.timeOffset;
    FollowCentre(time, int32_t(g_state.p[2]));
    float dx, dy;
    const float d = TowardsCentre(u, v, &dx, &dy);
    const float phase = Fraction(t * g_state.p[1]);
    const float w = Fraction(g_state.p[2]);
    ColorOfP4(color);
    float offset = 0.0f;
    // Testing w first also guards the division. The quotient runs from 1 at the ring's inner edge
    // to -1 at the outer one; off the ring alpha is 0.
    if (w > 0.0f && phase - w < d && d < phase + w)
        offset = g_state.p[0] * std::sin(g_state.p[3] * (phase - d) / w);
    else
        color[3] = 0.0f;
    Place(u, v, offset, dx, dy, outU, outV, outW);
}

// Uses none of the script's numbers and takes the stored centre as it stands, without following a
// bone. The ripple's height falls from 0.04 at the centre to 0.03 at its edge.
void FixedRippleVertex(float u, float v, float time, float* depth, float* outU, float* outV, float* outW,
                       float color[4])
{
    const float t = time + g_state.timeOffset;
    float dx, dy;
    const float d = TowardsCentre(u, v, &dx, &dy);
    const bool inside = d <= 0.25f;
    const float offset = inside ? 0.04f * (1.0f - d) * std::sin(160.0f * d + 160.0f * t) : 0.0f;
    color[0] = color[1] = color[2] = inside ? 1.0f - d : 1.0f;
    color[3] = 1.0f;
    *depth = g_state.centre.z;
    Place(u, v, offset, dx, dy, outU, outV, outW);
}

void ModeRippleVertex(float u, float v, float time, float*, float* outU, float* outV, float* outW, float color[4])
{
    const float t = time + g_state.timeOffset;
    FollowCentre(time, int32_t(g_state.p[2]));
    // 257.05 gives mode 0x101, a ripple along u without falloff, and an amplitude of 0.05. Modes
    // whose low three bits are 3 to 7 shift nothing.
    const int32_t mode = int32_t(g_state.p[0]);
    const float amplitude = Fraction(g_state.p[0]);
    const float radius = Fraction(g_state.p[2]);
    float dx, dy;
    const float d = TowardsCentre(u, v, &dx, &dy);
    float distance = d;
    // Radial offsets point away from the centre; the others along one axis.
    float ax = -dx, ay = -dy;
    switch (mode & 7) {
    case 0: break;
    case 1: distance = std::fabs(g_state.centre.x - u), ax = 1.0f, ay = 0.0f; break;
    case 2: distance = std::fabs(g_state.centre.y - v), ax = 0.0f, ay = 1.0f; break;
    default: ax = ay = 0.0f; break;
    }
    float offset = 0.0f;
    if (distance <= radius) {
        const float scale = (mode & 0x100) ? 1.0f : 1.0f - distance;
        offset = amplitude * scale * std::sin(g_state.p[1] * distance + g_state.p[3] * t);
    }
    ColorOfP4(color);
    Place(u, v, offset, ax, ay, outU, outV, outW);
}

void TintVertex(float u, float v, float, float*, float* outU, float* outV, float* outW, float color[4])
{
    ColorOfP4(color);
    Place(u, v, 0.0f, 0.0f, 0.0f, outU, outV, outW);
}

void PullVertex(float u, float v, float time, float*, float* outU, float* outV, float* outW, float color[4])
{
    FollowCentre(time, int32_t(g_state.p[3]));
    float dx, dy;
    TowardsCentre(u, v, &dx, &dy);
    ColorOfP4(color);
    Place(u, v, g_state.p[0], dx, dy, outU, outV, outW);
}

void WaveVertex(float u, float v, float time, float*, float* outU, float* outV, float* outW, float color[4])
{
    const float t = time + g_state.timeOffset;
    const float* p = g_state.p;
    color[0] = color[1] = color[2] = 1.0f;
    float offset = 0.0f;
    // The sway grows as the picture fades: with p0 = 2 and t = 0.5 the offset has a quarter of its
    // full height p1 and alpha is 0.75.
    if (p[0] > 0.0f && t <= p[0]) {
        offset = (t / p[0]) * std::sin(p[2] * v + t * p[4]) * p[1];
        color[3] = 1.0f - t / p[0];
    } else {
        color[3] = 0.0f;
    }
    Place(u, v, offset, 1.0f, 0.0f, outU, outV, outW);
}

void JitterVertex(float u, float v, float, float*, float* outU, float* outV, float* outW, float color[4])
{
    // Squaring drops the sign of p0: 0.1 and -0.1 both shift by 0.01. Bit 0 of p3 lets the shift
    // change sides with oddFrame.
    float offset = g_state.p[0] * g_state.p[0];
    if ((int32_t(g_state.p[3]) & 1) && g_state.oddFrame)
        offset = -offset;
    ColorOfP4(color);
    Place(u, v, offset, 1.0f, 0.0f, outU, outV, outW);
}

uint8_t Channel(float value)
{
    // Keeps the low eight bits and does not clamp: 255 stays, 256 becomes 0. Colour numbers must
    // stay within 0 to 255.
    return uint8_t(int32_t(value));
}

uint32_t Packed(float alpha, float red, float green, float blue)
{
    return uint32_t(Channel(alpha)) << 24 | uint32_t(Channel(red)) << 16 | uint32_t(Channel(green)) << 8 |
           Channel(blue);
}

// Grab mode, stencil mode (-1 for none) and grid size by type; code 8 where the type packs a colour.
struct WarpTraits {
    uint32_t grab;
    uint32_t stencil;
    uint32_t grid;
};

const WarpTraits kTraits[ScriptWarps::kMaxType + 1] = {
    {0, 0xFFFFFFFFu, 16}, {1, 0xFFFFFFFFu, 32}, {1, 0xFFFFFFFFu, 16}, {1, 0xFFFFFFFFu, 16}, {2, 0, 16},
    {2, 0, 16},           {1, 0, 16},           {0, 0xFFFFFFFFu, 16}, {3, 0xFFFFFFFFu, 16}, {2, 0, 16},
    {3, 0xFFFFFFFFu, 16},
};

uint32_t ParameterOf(int32_t type, int32_t code)
{
    const WarpTraits& traits = kTraits[type];
    const float* p = g_state.p;
    switch (code) {
    case kWarpGrabMode: return traits.grab;
    case kWarpStencilMode: return traits.stencil;
    case kWarpColumns:
    case kWarpRows: return traits.grid;
    case kWarpColor:
        // Type 4 takes alpha, blue, green and red from p0 to p3 in that order; the others take
        // alpha from p1 and one grey from p2.
        if (type == 4)
            return Packed(p[0], p[3], p[2], p[1]);
        if (type == 5 || type == 6 || type == 9)
            return Packed(p[1], p[2], p[2], p[2]);
        return FullScreenFxDefaultParameter(code);
    default: return FullScreenFxDefaultParameter(code);
    }
}

// A parameter function is given only a code, so each type gets a function of its own with the type
// built in.
template <int32_t Type>
uint32_t TypeParameter(int32_t code)
{
    return ParameterOf(Type, code);
}

// Besides answering whether the warp is over, each call flips the side that JitterVertex shifts
// to.
bool WarpFinishedToggle(float)
{
    g_state.oddFrame = !g_state.oddFrame;
    return g_state.finished;
}

struct WarpFunctions {
    WarpVertexFunction vertex;
    WarpParameterFunction parameter;
};

// Indexed by type like kTraits. SetEffect returns before it would use the null entries of 0 and 7.
const WarpFunctions kWarps[ScriptWarps::kMaxType + 1] = {
    {nullptr, nullptr},
    {RingVertex, TypeParameter<1>},
    {FixedRippleVertex, TypeParameter<2>},
    {ModeRippleVertex, TypeParameter<3>},
    {TintVertex, TypeParameter<4>},
    {PullVertex, TypeParameter<5>},
    {PullVertex, TypeParameter<6>},
    {nullptr, nullptr},
    {WaveVertex, TypeParameter<8>},
    {JitterVertex, TypeParameter<9>},
    {WaveVertex, TypeParameter<10>},
};

void SetTargetFlag(EffectTarget* target, bool set)
{
    if (target)
        target->SetEffectTargetFlag(set);
}

} // namespace

bool ScriptWarps::SetEffect(int32_t type, EffectTarget* target, const float numbers[5])
{
    if (type < 0 || type > kMaxType) {
        DebugPrint("FullScreenFxNatives: there is no full-screen effect of type %d\n", type);
        return false;
    }
    // The device is not called here, and the time offset stays as it was.
    if (type == g_state.type) {
        if (UsesTargetFlag(type) && target != g_state.target) {
            SetTargetFlag(g_state.target, true);
            SetTargetFlag(target, false);
        }
        g_state.target = target;
        for (int32_t i = 0; i < 5; ++i)
            g_state.p[i] = numbers[i];
        return true;
    }
    // Must come before the state is overwritten, as it needs the old type and target. If the same
    // creature is held again, the clearing further down comes last and wins.
    if (UsesTargetFlag(g_state.type))
        SetTargetFlag(g_state.target, true);
    g_state.target = target;
    for (int32_t i = 0; i < 5; ++i)
        g_state.p[i] = numbers[i];
    g_state.timeOffset = 0.0f;
    g_state.finished = false;
    RenderDevice* device = RenderDevice::Instance();
    g_state.type = type;
    if (type == kNone) {
        if (device)
            device->SetFullScreenFx(nullptr);
        return true;
    }
    if (type == kBlur) {
        const FullScreenBlur blur(numbers[0]);
        if (device)
            device->SetFullScreenFx(&blur);
        return true;
    }
    if (UsesTargetFlag(type))
        SetTargetFlag(target, false);
    const FullScreenWarp warp(kWarps[type].vertex, kWarps[type].parameter, WarpFinishedToggle);
    if (device)
        device->SetFullScreenFx(&warp);
    return true;
}

// Starting a new type puts the offset back to 0, so set it after SetEffect.
void ScriptWarps::SetTimeOffset(float offset)
{
    g_state.timeOffset = offset;
}

int32_t ScriptWarps::CurrentType()
{
    return g_state.type;
}

// Drops the target without setting its flag again; SetEffect with type 0 does that.
void ScriptWarps::Reset()
{
    g_state = ScriptWarpState();
}

Vec3 ScriptWarps::EffectCentre()
{
    return g_state.centre;
}

} // namespace vyk
