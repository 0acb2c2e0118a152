/*
 * Pins a creature to a bone of another one. Init takes the target's weak handle and the placement
 * values from the record, and the end-of-tick handler then rebuilds the creature's transform from
 * the bone each tick.
 */
#include "vykScene/utility/TrackCreatureBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

void TrackCreatureBehavior::Init(const void* initData)
{
    Creature* creature = CreatureOf(*this);
    if (CreatureTick* tick = CreatureTick::Instance(); tick && creature)
        tick->SubscribeCreatureToMsg(CreatureTick::EndOfTickProcessMsgName(), creature);
    if (!initData) {
        Finish();
        return;
    }
    const auto& record = *static_cast<const TrackCreatureInitData*>(initData);
    if (record.target)
        m_tracked = record.target->GetHandle();
    m_offset = record.offset;
    m_angles = record.angles;
    m_boneId = record.boneId;
    // The rotation matrix is built once here; a later change to m_angles alone would not reach the
    // placement.
    m_rotation.SetEuler(m_angles);
    if (!Target())
        DebugPrint("%s: TrackCreatureBehavior has an invalid tracked Creature\n",
                   creature ? creature->Name().CText() : "");
}

void TrackCreatureBehavior::HandleEndOfTickProcess(EndOfTickProcessMsg&)
{
    PhysAnimEntity* target = Target();
    Creature* creature = CreatureOf(*this);
    if (!target || !creature)
        return;
    const auto joint = int16_t(m_boneId);
    Matrix placed;
    target->GetTransform(&placed, joint);
    // The offset is added before the bone's transform is applied, so it swings round with the bone
    // instead of staying fixed in world directions.
    Vec3 point = target->GetBonePosition(joint, true) + m_offset;
    Vec3 moved;
    placed.Transform(&moved, point);
    placed.SetTranslation(moved);
    placed.PreMultiply(m_rotation);
    creature->SetTransform(placed);
}

} // namespace vyk
