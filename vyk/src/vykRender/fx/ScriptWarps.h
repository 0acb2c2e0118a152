#pragma once

#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// What a script effect needs of the creature it centres on: its effect flag (the drawable flag the
// creature layer gives meaning to) and a bone's world position.
class EffectTarget {
public:
    virtual ~EffectTarget() = default;
    virtual void SetEffectTargetFlag(bool set) = 0;
    virtual bool GetBonePosition(int32_t bone, Vec3* out) = 0;
};

// The full-screen effects level scripts choose: the blur and ten warps centred on a target creature's
// bone. There is one set of script effects (the warps' functions are plain functions): the current type,
// the held target, five numbers and a time offset shared by every script warp. A script warp runs until a
// new type replaces it.
namespace ScriptWarps {

constexpr int32_t kNone = 0;
constexpr int32_t kBlur = 7;
constexpr int32_t kMaxType = 10;

// The effect call: type 0 ends the effect, 1 to 6 and 8 to 10 start a warp, 7 a blur of amount p0. The
// same type again only takes the new target and numbers, and the running effect goes on with them. A
// type outside 0 to 10 is refused with a message and changes nothing. The target (or null) is not owned;
// it must stay until the next call replaces it.
bool FullScreenFxNatives(int32_t type, EffectTarget* target, const float numbers[5]);
// Added to every warp time the script warps' vertex functions see.
void SetFullScreenFxTime(float offset);
int32_t CurrentType();
// Back to no effect and no target, without touching the device (for start-up and tests).
void Reset();
// The effect centre in unit screen coordinates, with its depth.
Vec3 EffectCentre();

} // namespace ScriptWarps

} // namespace vyk
