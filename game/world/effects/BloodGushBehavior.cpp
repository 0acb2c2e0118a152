/*
 * Keeps an object stretched from a bone of one creature to a bone of another. Init stores both
 * ends as weak references and places the object at once; HandleProcess then repeats Place each
 * frame. Place starts from the creature's current transform, so whatever
 * PlaceStretchedBetweenBones leaves alone is written back unchanged.
 */
#include "game/world/effects/BloodGushBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

void PlaceStretchedBetweenBones(vyk::Vec3* position, vyk::Vec3* rotation, vyk::Vec3* scale, Creature* source,
                                int32_t sourceBone, Creature* target, int32_t targetBone, float lengthUnit)
{
    if (!source)
        return;
    const vyk::Vec3 from = source->GetBonePosition(int16_t(sourceBone), false);
    *position = from;
    if (!target)
        return;
    const vyk::Vec3 d = target->GetBonePosition(int16_t(targetBone), false) - from;
    // Never negative, so the pitch stays within a quarter turn up or down.
    const float horizontal = std::sqrt(d.x * d.x + d.y * d.y);
    *rotation = {0.0f, std::atan2(d.z, horizontal), std::atan2(d.y, d.x) + vyk::kPi};
    // A distance of 250 over a length unit of 100 gives a scale of 2.5; a unit of 0 gives 1
    // instead of a division by zero.
    const float stretch = lengthUnit != 0.0f ? d.Length() / lengthUnit : 1.0f;
    *scale = {stretch, stretch, stretch};
}

vyk::String BloodGushBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void BloodGushBehavior::Init(const void* initData)
{
    if (!initData)
        return;
    const auto& record = *static_cast<const BloodGushInitData*>(initData);
    m_source.Set(record.source);
    m_sourceBone = record.sourceBone;
    m_target.Set(record.target);
    m_targetBone = record.targetBone;
    Place();
}

void BloodGushBehavior::HandleProcess(vyk::ProcessMsg&)
{
    Place();
}

void BloodGushBehavior::Place()
{
    Creature* creature = static_cast<Creature*>(GetCreature());
    if (!creature || !m_source.Get())
        return;
    vyk::Vec3 position = creature->Position();
    vyk::Vec3 rotation = creature->Rotation();
    vyk::Vec3 scale = creature->Scale();
    PlaceStretchedBetweenBones(&position, &rotation, &scale, m_source.Get(), m_sourceBone, m_target.Get(),
                               m_targetBone, kLengthUnit);
    creature->SetPosRot(position, rotation);
    if (m_target.Get())
        creature->SetScale(scale);
}
