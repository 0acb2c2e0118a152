/*
 * Sets up a dropped object from its emitter's record: Init copies the record, splits its names at
 * the commas, then moves and turns the creature. Without a record the creature stays where it is.
 */
#include "game/world/droppers/DropperBehavior.h"

#include "game/messages/GameRand.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/UtilityBehaviors.h"

#include <new>

DropperInitData* DropperInitData::Make()
{
    return ::new (::operator new(sizeof(DropperInitData), vyk::AllocKind::Behaviors)) DropperInitData;
}

vyk::String DropperBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void DropperBehavior::Init(const void* initData)
{
    if (initData)
        m_record = *static_cast<const DropperInitData*>(initData);
    m_names.Clear();
    Tokenize(vyk::String::FromText(m_record.names), m_names, ",");
    Creature* creature = CreatureOf(*this);
    if (!creature || !initData)
        return;
    // A roll of 0 to kMax spread evenly over -spread to +spread.
    const float roll = float(GameRand::Next()) / float(GameRand::kMax);
    vyk::Vec3 rotation = creature->Rotation();
    // A roll of 0 gives -spread, half of kMax no turn and kMax +spread, added to the heading the
    // creature already has.
    rotation.z += (2.0f * roll - 1.0f) * m_record.spread;
    creature->SetPosition(m_record.target);
    creature->SetRotation(rotation);
}
