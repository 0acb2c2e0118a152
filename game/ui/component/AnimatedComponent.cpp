/*
 * Plays an entity's animation in a loop: each Update steps the component's own clock, wraps it by
 * the reel length and poses the instance there.
 */
#include "game/ui/component/AnimatedComponent.h"

#include "game/ui/component/LiteAnimation.h"
#include "vykAnim/runtime/AnimLiteInst.h"

float AnimatedComponent::AdvanceTime(float time, float dt, float length)
{
    time += dt;
    // With length 2.0, time 1.9 and dt 0.2 give 2.1, which wraps to 0.1.
    if (time > length)
        time -= length;
    return time;
}

void AnimatedComponent::Init(const InitArgs& args)
{
    Component::Init(args);
    m_time = 0.0f;
}

void AnimatedComponent::Update(float dt)
{
    vyk::AnimLiteInst* instance = LiteAnimationOf(Entity());
    if (!instance) {
        m_time += dt;
        return;
    }
    m_time = AdvanceTime(m_time, dt, LiteAnimationLength(*instance));
    PoseLiteAnimationAt(*instance, m_time);
}
