/*
 * Walks a creature into a region around its target by choosing, frame by frame, an animation from
 * the target's angle and distance. Init copies the region and starts the clock; HandleProcess
 * first looks for a reason to stop, then picks the animation, turns the creature and takes the
 * frame off the clock. The stop test compares this frame with the last one, so the two "was" flags
 * have to be stored after it and before the next frame.
 */
#include "game/ai/melee/MoveToAttackBehavior.h"

#include "game/ai/melee/MeleeHelpers.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Vec4.h"

#include <initializer_list>

namespace {

constexpr float kQuarterPi = vyk::kPi / 4.0f;
constexpr float kThreeQuarterPi = 3.0f * vyk::kPi / 4.0f;


// The debug view's colour of the region to reach.
constexpr vyk::Vec4 kReachColour{1.0f, 0.5f, 0.0f, 1.0f};

} // namespace

bool IsHopAnimation(const vyk::String& name)
{
    return IsNameOneOf(name, {"hop_back", "hop_left", "hop_right"});
}

bool IsReadyAnimation(const vyk::String& name)
{
    return IsNameOneOf(name, {"ready", "ready_tired"});
}

bool IsApproachAnimation(const vyk::String& name)
{
    return IsReadyAnimation(name) || IsHopAnimation(name) ||
           IsNameOneOf(name, {"left", "right", "advance", "retreat"});
}

void MoveToAttackBehavior::DrawDebugShapes(vyk::RenderDevice&) const
{
    if (const Creature* creature = GetActorCreature())
        DrawAttackRegion(*creature, region, kReachColour);
}

vyk::String MoveToAttackBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void MoveToAttackBehavior::Init(const void* initData)
{
    if (!InitMeleeSub(*this, initData))
        return;
    if (const AttackRegion* reach = static_cast<const MoveToAttackInitData*>(initData)->region)
        region = *reach;
    timer = tune->ApproachTime();
    firstFrame = true;
    wasTooClose = false;
    wasInRegion = false;
    // Makes the first frame start its animation afresh, even when the creature is already playing
    // one of that name.
    if (state)
        state->animFlags |= ActorStateData::kAnimEnded;
}

void MoveToAttackBehavior::Finish()
{
    // InitMeleeSub can finish the behaviour for want of a record, so state may be null here.
    if (state)
        state->animFlags |= ActorStateData::kAnimEnded;
    MeleeCombatBaseBehavior::Finish();
}

void MoveToAttackBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    if (IsFinished() || !state)
        return;
    const PolarTriple polar = PolarToTarget();
    // Tested before this frame's time is taken off, so the frame that brings the timer below zero
    // still moves the creature.
    if (timer < 0.0f || !Target()) {
        Finish();
        return;
    }
    const bool inRegion = IsInRegion(polar, region);
    const bool tooClose = polar.distance < region.optimalRange;
    if (firstFrame) {
        // Already there and not moving: nothing to walk.
        if (inRegion && !IsApproachAnimation(state->animName)) {
            Finish();
            return;
        }
        firstFrame = false;
    } else if (wasInRegion && inRegion && tooClose != wasTooClose) {
        // The optimal range was crossed between two frames that were both inside the region: with
        // a range of 100, distances of 110 and then 95 end the walk. Entering the region and
        // crossing in the same frame does not.
        Finish();
        return;
    }
    wasTooClose = tooClose;
    wasInRegion = inRegion;

    const char* wanted = ChooseAnimation(polar.angle, tooClose);
    // The same animation is left running until it ends, then played again; restarting it each
    // frame would hold it at its start.
    if (!(state->animName == wanted) || (state->animFlags & ActorStateData::kAnimEnded))
        PlayAnimation(wanted);
    AdvanceFacingTarget(msg.dt, false);
    timer -= msg.dt;
}

const char* MoveToAttackBehavior::ChooseAnimation(float angle, bool tooClose) const
{
    const bool ahead = angle > -kQuarterPi && angle < kQuarterPi;
    const bool behind = angle < -kThreeQuarterPi || angle > kThreeQuarterPi;
    // A target to the side, from 45 to 135 degrees off the heading with both limits included, is
    // only turned toward; a step forward or back would not change the distance as wanted.
    if (!ahead && !behind)
        return "ready";
    // Forward closes in on a target ahead and also gets away from one behind. A creature already
    // running keeps "run".
    if ((ahead && !tooClose) || (behind && tooClose))
        return state && state->animName == "run" ? "run" : "advance";
    // What is left needs a backward step: too close to a target ahead, or too far from one behind.
    // At 30 degrees and too close this gives "retreat", or "ready" when the tune forbids
    // retreating.
    return tune && tune->Word(MeleeCombatTune::kNeverRetreat) != 0 ? "ready" : "retreat";
}
