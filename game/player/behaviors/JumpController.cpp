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

void SayUnreachable(const char* name)
{
    DebugPrint("%s:Can't set jump height, use defaults (jump will be way off)\n", name);
}

} // namespace

bool JumpController::Solve(const JumpTuneBlock* block, const char* name)
{
    const char* label = name ? name : "";
    if (!block) {
        SayUnreachable(label);
        return false;
    }
    const bool heldGravity = gravityUp < 0.0f;
    const float g = block->gravityUp;
    const float low = block->minHeight;
    const float high = block->maxHeight;
    const float tunedMaxTime = block->maxTime;
    // A tap rises to low in tapRise; the hold never outlasts that rise.
    const float tapRise = g < 0.0f && low > 0.0f ? FallTime(low, g) : 0.0f;
    const float hold = std::min(block->holdTime, tapRise);
    const float v0 = -g * tapRise;
    // What every solve of the block stores, the heights met or not.
    const auto store = [&](bool gravities, float end, float boost) {
        if (gravities) {
            gravityUp = block->gravityUp;
            gravityDown = block->gravityDown;
            gravityGlide = block->gravityGlide;
            maxFallSpeed = block->maxFallSpeed;
            maxGlideFallSpeed = block->maxGlideFallSpeed;
        }
        minHeight = low;
        maxHeight = high;
        holdTime = hold;
        maxTime = end;
        launchSpeed = v0;
        boostAccel = boost;
    };

    // Without a boost a hold peaks where a tap does.
    float boostEnd = hold;
    float boostTime = 0.0f;
    float accel = 0.0f;
    float rise = tapRise;
    if (low != high || !(tapRise > 0.0f)) {
        // Rising at the speed the hold ends with, the player would reach high by this time.
        const float reachTime = high / (g * hold + v0);
        if (!(tapRise > 0.0f) || (tunedMaxTime > reachTime && tapRise >= reachTime)) {
            store(!heldGravity, 2.0f * hold, -0.25f * g);
            SayUnreachable(label);
            return false;
        }
        // The boost's end is moved back to the apex time that a boost ending there gives (the apex
        // height is a quadratic in the apex time once the boost's end is fixed), until the apex comes
        // no sooner than the boost's end.
        float end = tunedMaxTime > reachTime
                        ? reachTime
                        : std::min(tapRise < tunedMaxTime ? tunedMaxTime : 2.0f * tapRise, reachTime);
        const float k = -0.5f * g;
        for (int32_t iteration = 1;; ++iteration) {
            const float boosting = end - hold;
            const float middle = end - 0.5f * boosting;
            const float q = g * middle;
            const float lack = 4.0f * k * (v0 * middle - high);
            if (lack >= 0.0f)
                break;
            const float apex = (std::sqrt(q * q - lack) - q) / (2.0f * k);
            if (apex >= end || iteration == kMaxBoostIterations) {
                boostEnd = apex >= end ? end : apex;
                boostTime = boosting;
                rise = apex;
                // A boost of no time can give no speed.
                accel = boosting != 0.0f ? (-g * apex - v0) / boosting : 0.0f;
                break;
            }
            end = apex;
        }
    }

    store(true, boostEnd, accel);
    riseTime = rise;
    const float reached = (rise - boostEnd) * boostTime * accel + rise * v0 +
                          0.5f * accel * boostTime * boostTime + 0.5f * g * rise * rise;
    if (std::fabs(maxTime - tunedMaxTime) > kReportTolerance)
        DebugPrint("%s: MaxTime for controller changed to %f\n", label, double(maxTime));
    if (std::fabs(high - reached) > kReportTolerance)
        DebugPrint("%s: Actual height of jump will be %f\n", label, double(reached));
    minJumpTime = FallTime(low, gravityDown) + tapRise;
    maxJumpTime = riseTime + FallTime(high, gravityDown);
    maxGlideTime = riseTime + FallTime(high, gravityGlide);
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
