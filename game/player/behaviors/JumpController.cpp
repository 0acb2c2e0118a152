#include "game/player/behaviors/JumpController.h"

#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>

namespace {

// The search for the boost's end stops here even when it has not settled.
constexpr int32_t kMaxBoostIterations = 100;
// A solved time or height that misses its tuned value by more than this is reported.
constexpr float kReportTolerance = 0.01f;
constexpr float kEmptyWindow = 0.00001f;

// Seconds to fall the height from rest under the gravity; 0 when the gravity does not pull that way.
float FallTime(float height, float gravity)
{
    const float squared = -2.0f * height / gravity;
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

// The quotient, or 0 when the divisor is 0.
float SpeedOrZero(float distance, float divisor)
{
    return divisor != 0.0f ? distance / divisor : 0.0f;
}

} // namespace

bool JumpController::Solve(const JumpTuneBlock* block, const char* name)
{
    const char* label = name ? name : "";
    if (!block) {
        DebugPrint("%s:Can't set jump height, use defaults (jump will be way off)\n", label);
        return false;
    }
    const bool heldGravity = gravityUp < 0.0f;
    const float g = block->gravityUp;
    const float e = block->minHeight;
    const float m = block->maxHeight;
    const float f = g < 0.0f && e > 0.0f ? FallTime(e, g) : 0.0f;
    const float c = std::min(block->holdTime, f);
    const float v0 = -g * f;
    const float T = block->maxTime;

    float boostEnd = c;
    float boostTime = 0.0f;
    float accel = 0.0f;
    float rise = f;
    if (e != m || !(f > 0.0f)) {
        const float D = m / (g * c + v0);
        if (!(f > 0.0f) || (T > D && f >= D)) {
            if (!heldGravity) {
                gravityUp = block->gravityUp;
                gravityDown = block->gravityDown;
                gravityGlide = block->gravityGlide;
                maxFallSpeed = block->maxFallSpeed;
                maxGlideFallSpeed = block->maxGlideFallSpeed;
            }
            minHeight = e;
            maxHeight = m;
            holdTime = c;
            maxTime = 2.0f * c;
            launchSpeed = v0;
            boostAccel = -0.25f * g;
            DebugPrint("%s:Can't set jump height, use defaults (jump will be way off)\n", label);
            return false;
        }
        float X = T > D ? D : std::min(f < T ? T : 2.0f * f, D);
        const float k = -0.5f * g;
        for (int32_t iteration = 1;; ++iteration) {
            const float w = X - c;
            const float middle = X - 0.5f * w;
            const float q = g * middle;
            const float G = 4.0f * k * (v0 * middle - m);
            if (G >= 0.0f)
                break;
            const float H = (std::sqrt(q * q - G) - q) / (2.0f * k);
            if (H >= X || iteration == kMaxBoostIterations) {
                boostEnd = H >= X ? X : H;
                boostTime = w;
                rise = H;
                // A boost of no time can give no speed.
                accel = w != 0.0f ? (-g * H - v0) / w : 0.0f;
                break;
            }
            X = H;
        }
    }

    gravityUp = g;
    gravityDown = block->gravityDown;
    gravityGlide = block->gravityGlide;
    maxFallSpeed = block->maxFallSpeed;
    maxGlideFallSpeed = block->maxGlideFallSpeed;
    minHeight = e;
    maxHeight = m;
    holdTime = c;
    maxTime = boostEnd;
    launchSpeed = v0;
    boostAccel = accel;
    riseTime = rise;
    const float E = (rise - boostEnd) * boostTime * accel + rise * v0 + 0.5f * accel * boostTime * boostTime +
                    0.5f * g * rise * rise;
    if (std::fabs(maxTime - T) > kReportTolerance)
        DebugPrint("%s: MaxTime for controller changed to %f\n", label, double(maxTime));
    if (std::fabs(m - E) > kReportTolerance)
        DebugPrint("%s: Actual height of jump will be %f\n", label, double(E));
    minJumpTime = FallTime(e, gravityDown) + f;
    maxJumpTime = riseTime + FallTime(m, gravityDown);
    maxGlideTime = riseTime + FallTime(m, gravityGlide);
    return true;
}

void JumpProfile::Compute(const JumpProfileBlock& block, const JumpController& controller)
{
    minDistance = block.minDistance;
    maxDistance = block.maxDistance;
    accelStart = block.accelStart;
    accelEnd = block.accelEnd;
    drag = block.drag * 0.01f;
    airSpeed = block.airSpeed;
    minJumpTime = controller.minJumpTime;
    maxJumpTime = controller.maxJumpTime;

    float h = SpeedOrZero(minDistance, minJumpTime);
    if (maxJumpTime * h > maxDistance)
        h = SpeedOrZero(maxDistance, maxJumpTime);
    const float d = accelEnd - accelStart;
    accel = std::fabs(d) < kEmptyWindow
                ? 0.0f
                : SpeedOrZero(maxDistance - maxJumpTime * h, d * (maxJumpTime - accelEnd + 0.5f * d));
    launchSpeed = h;
    topSpeed = h + d * accel;

    const float r = controller.riseTime;
    const float atApex = r >= accelEnd ? d * accel * (0.5f * d + (r - accelEnd)) + h * r : r * (h + 0.5f * accel * r);
    glideSpeed = SpeedOrZero(maxDistance - atApex, controller.maxGlideTime - r);
}
