/*
 * Drives a creature's animation frame by frame, in one variant that carries the creature along and
 * one that plays without applying motion. Init requests the start state; HandleProcess then
 * advances the animation, and does nothing when the creature or its animation is absent.
 */
#include "vykScene/utility/AnimatedBehavior.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/UtilityBehaviors.h"

namespace vyk {

namespace {

void RequestStartState(Creature* creature, int32_t state)
{
    if (AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr)
        animation->RequestState(state, creature, 0);
}

} // namespace

void AnimatedBehavior::Init(const void*)
{
    RequestStartState(CreatureOf(*this), m_startState);
}

void AnimatedBehavior::HandleProcess(ProcessMsg& msg)
{
    // Cleared before the early return, so a frame that advances nothing reports no bits.
    m_lastEndedMask = 0;
    Creature* creature = CreatureOf(*this);
    if (m_done || !creature || !creature->GetAnimationInst())
        return;
    float step = m_speed * msg.dt;
    AnimMotion motion;
    const int32_t mask = creature->AdvanceAnimation(step, &motion);
    m_lastEndedMask |= mask;
    // Rotation and position are read after the advance, changed together by its motion, then
    // written back.
    Vec3 rotation = creature->Rotation();
    Vec3 position = creature->Position();
    motion.Apply(&rotation, &position, nullptr);
    creature->SetRotation(rotation);
    creature->SetPosition(position);
    if (!m_loop && (uint32_t(mask) & kClipEnded))
        m_done = 1;
}

void DumbAnimatedBehavior::Init(const void*)
{
    RequestStartState(CreatureOf(*this), AnimatedBehavior::kStartState);
}

void DumbAnimatedBehavior::HandleProcess(ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    if (!creature || !creature->GetAnimationInst())
        return;
    float step = msg.dt;
    // Passing null asks for no motion, so there is none to apply.
    creature->AdvanceAnimation(step, nullptr);
}

} // namespace vyk
