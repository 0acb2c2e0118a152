/*
 * Plays a particle effect over a creature, seeded from the skinned points of its model. The
 * constructor looks the effect up, Start fills the point and direction lists through FillPoints,
 * places the effect and sets it going, and Stop or the destructor ends it. The lists must be
 * filled before the effect starts. The rebirth variant reworks them first, so that its particles
 * begin outside the body and head back in.
 */
#include "game/player/behaviors/harm/Dusters.h"

#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/EffectType.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"
#include "vykSys/text/Symbol.h"

#include <cmath>

Duster::Duster(const vyk::String& effectName)
{
    vyk::EffectManager* effects = vyk::EffectManager::Instance();
    if (!effects || effectName.IsEmpty())
        return;
    if (vyk::EffectType* type = effects->GetEffect(vyk::Symbol::FromString(effectName)))
        m_effect = vyk::RefCountPtr<vyk::ParticleEffect>(type->CreateEffect());
}

Duster::~Duster()
{
    Stop();
}

void Duster::Stop()
{
    // Stopping comes before the release, since the pointer is the way to reach the effect. A
    // second call finds it null and does nothing, so the destructor may follow an explicit Stop.
    if (m_effect && m_effect->IsPlaying())
        m_effect->Stop();
    m_effect = nullptr;
}

bool Duster::IsPlaying() const
{
    return m_effect && m_effect->IsPlaying();
}

bool Duster::FillPoints(Creature* creature)
{
    vyk::AnimationInst* animation = creature ? creature->GetAnimationInst() : nullptr;
    // Passing this test is what lets both Start versions use the creature, the effect and its impl
    // unchecked afterwards.
    if (!m_effect || !m_effect->impl || !animation)
        return false;
    vyk::ParticleEffectImpl& data = *m_effect->impl;
    animation->GetSkinnedPoints(&data.points);
    data.directions.Clear();
    if (data.points.IsEmpty())
        return false;
    vyk::Vec3 centroid;
    for (const vyk::Vec3& point : data.points)
        centroid = centroid + point;
    // The empty list has already returned, so the count is at least 1 here.
    centroid = centroid * (1.0f / float(data.points.Count()));
    for (const vyk::Vec3& point : data.points) {
        const vyk::Vec3 away = point - centroid;
        const float length = away.Length();
        data.directions.Add(length > 0.0f ? away * (1.0f / length) : vyk::Vec3());
    }
    return true;
}

bool Duster::Start(Creature* creature)
{
    if (!FillPoints(creature))
        return false;
    vyk::Matrix at;
    at.SetEulerTranslation(creature->Rotation(), creature->Position());
    m_effect->SetTransform(at);
    m_effect->SetDeleteOnStop(true);
    m_effect->impl->pointsFilled = 1;
    m_effect->Start();
    return true;
}

RebirthDuster::RebirthDuster(const vyk::String& effectName, float spread, float speedMin, float speedMax)
    : Duster(effectName), spread(spread), speedMin(speedMin), speedMax(speedMax)
{
}

bool RebirthDuster::Start(Creature* creature)
{
    if (!FillPoints(creature))
        return false;
    vyk::ParticleEffectImpl& data = *m_effect->impl;
    for (int32_t i = 0; i < data.points.Count(); ++i) {
        // A 32-bit draw scaled into [0, 1).
        const float u = float(double(vyk::GlobalRandom.Next()) * 0x1p-32);
        // The direction turns from a unit vector into an inward velocity. With speeds 2 to 4 and u
        // at 0.5 the factor is -3.
        data.directions[i] = data.directions[i] * -(speedMin + (speedMax - speedMin) * u);
        // Subtracting the inward velocity moves the point outward by speed times spread. At speed
        // 3 and spread 2 it starts 6 units out, and 6 / 3 gives 2 again: fast and slow particles
        // alike need a time of spread to get back to their points.
        data.points[i] = data.points[i] - data.directions[i] * spread;
    }
    vyk::Matrix at;
    at.SetEulerTranslation(creature->Rotation(), creature->Position());
    m_effect->SetTransform(at);
    m_effect->SetDeleteOnStop(true);
    data.pointsFilled = 1;
    m_effect->Start();
    return true;
}
