/*
 * Plays a named animation on a creature, using the playing flag in the creature's script as the
 * shared state. Init clears the flag, reads the record and requests the animation, which sets the
 * flag on success. HandleProcess runs Play while the flag is set and finishes the behaviour in the
 * first frame that ends with it clear. A failed request therefore only has to leave the flag
 * clear, while a missing script finishes the behaviour at once.
 */
#include "vykScene/utility/PlayAnimBehavior.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/utility/AnimatedBehavior.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

namespace {

// Plays the sequence on machine 0 of a state-machine animation; 0 for any other instance.
int32_t RequestSequence(AnimationInst& animation, const AnimSeq* sequence, Creature& creature)
{
    auto* machines = dynamic_cast<AnimMachineInstance*>(&animation);
    return machines ? machines->PlayMachineSequence(0, sequence, nullptr, static_cast<AnimOwner*>(&creature)) : 0;
}

} // namespace

String PlayAnimBehavior::Name()
{
    return String::FromText("playanimation");
}

CreatureScript* PlayAnimBehavior::Script() const
{
    const Creature* creature = CreatureOf(*this);
    return creature ? CreatureScript::Of(creature->Script()) : nullptr;
}

void PlayAnimBehavior::Init(const void* initData)
{
    Creature* creature = CreatureOf(*this);
    CreatureScript* script = Script();
    if (!script) {
        DebugPrint("PlayAnimBehavior::Init: creature '%s' has no script to play an animation for\n",
                   creature ? creature->Name().CText() : "");
        Finish();
        return;
    }
    script->SetAnimationPlaying(false);
    // With no record, or no animation further down, the flag stays clear and the next
    // HandleProcess finishes the behaviour.
    if (!initData)
        return;
    const auto& record = *static_cast<const PlayAnimInitData*>(initData);
    m_animationSource = record.animationSource;
    m_animationName = record.animationName;
    // A negative count becomes 0, which Play does not count down, so -1 plays on just as 0 does.
    m_repeatCount = record.repeatCount < 0 ? 0 : record.repeatCount;
    AnimationInst* animation = creature->GetAnimationInst();
    if (!animation) {
        DebugTrace("Warning: %s is trying to animate but doesn't have animations!\n", creature->Name().CText());
        return;
    }
    RequestAnimation(*creature, *script, *animation, record);
}

void PlayAnimBehavior::RequestAnimation(Creature& creature, CreatureScript& script, AnimationInst& animation,
                                        const PlayAnimInitData& record)
{
    if (m_animationSource) {
        RequestAnimSeqMsg request(m_animationName.CText());
        // The source answers by filling in the request. If it does not handle the message or has
        // no such sequence, the flag keeps the clear value it got in Init.
        if (m_animationSource->HandleMsg(request)) {
            if (request.sequence && request.sequence->sequence)
                script.SetAnimationPlaying(RequestSequence(animation, request.sequence->sequence, creature) != 0);
            else
                DebugPrint("Can't get external anim %s from creature %s", m_animationName.CText(),
                           m_animationSource->Name().CText());
        }
    } else {
        script.SetAnimationPlaying(animation.RequestStateByName(Symbol::FromString(m_animationName), &creature, 0) != 0);
    }
    if (!record.linkTarget)
        return;
    AnimationInst* linked = record.linkTarget->GetAnimationInst();
    if (!linked) {
        DebugTrace("Warning: %s is not animated, so it can't be linked!\n", record.linkTarget->Name().CText());
        // This undoes a request that succeeded: the behaviour finishes instead of playing
        // unlinked.
        script.SetAnimationPlaying(false);
        return;
    }
    animation.Link(linked, record.linkArgument1, record.linkArgument2, nullptr, nullptr);
}

void PlayAnimBehavior::HandleProcess(ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    CreatureScript* script = Script();
    if (!creature || !script) {
        Finish();
        return;
    }
    AnimationInst* animation = creature->GetAnimationInst();
    // Clearing the flag here keeps Play, which takes the animation by reference, from being called
    // without one.
    if (!animation)
        script->SetAnimationPlaying(false);
    if (script->AnimationPlaying())
        Play(*creature, *script, *animation, msg.dt);
    // Tested again after Play, so the behaviour finishes in the same frame in which the last
    // repeat ended.
    if (!script->AnimationPlaying())
        Finish();
}

void PlayAnimBehavior::Play(Creature& creature, CreatureScript& script, AnimationInst& animation, float dt)
{
    float remaining = dt;
    int32_t stalledPasses = 0;
    // The flag is read again before each pass, since the end of a clip in the previous pass may
    // have cleared it.
    while (script.AnimationPlaying()) {
        if (remaining <= 0.0f || script.AnimSwitchSet(CreatureScript::kHoldAnimation) ||
            stalledPasses >= kMaxStalledPasses)
            break;
        // A pass that used no time would use none the next time either; passes after one that used
        // some count as well, so that an animation that stops taking time cannot hold the frame.
        const float before = remaining;
        AnimMotion motion;
        // Advance lowers remaining by the time it used, and the next pass goes on with the rest.
        const uint32_t ended = animation.Advance(remaining, &motion, &creature);
        if (remaining >= before)
            ++stalledPasses;
        creature.SampleAnimMotion(motion);
        // There are three outcomes: suppressed motion leaves the creature where it is, root motion
        // moves it on from there, and with neither switch set ResetToStart is called in each pass.
        if (!script.AnimSwitchSet(CreatureScript::kSuppressMotion)) {
            if (script.AnimSwitchSet(CreatureScript::kApplyRootMotion)) {
                Vec3 rotation = creature.Rotation();
                Vec3 position = creature.Position();
                motion.Apply(&rotation, &position, nullptr);
                creature.SetRotation(rotation);
                creature.SetPosition(position);
            } else {
                creature.ResetToStart();
            }
        }
        if (ended & AnimatedBehavior::kClipEnded) {
            // The script is told before the count is lowered, so it hears of the last end too.
            // With a count of 2, the first end leaves 1 and play goes on; the second leaves 0 and
            // clears the flag, which ends the loop even if time remains.
            script.AnimationEnded();
            if (m_repeatCount > 0 && --m_repeatCount == 0)
                script.SetAnimationPlaying(false);
        }
    }
}

} // namespace vyk
