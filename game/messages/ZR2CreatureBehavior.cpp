#include "game/messages/ZR2CreatureBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/math/MathUtil.h"

#include <cmath>

bool ZR2CreatureBehavior::HandleMsg(vyk::Msg& msg)
{
    // A message walked down a creature's chain was asked once, by the creature.
    const vyk::MsgAnswers* known = vyk::MsgDelivery::Find(msg);
    if ((known ? known->category : msg.Category()) != vyk::kGameMsgCategory)
        return CreatureBehavior::HandleMsg(msg);
    // CreatureBehavior::HandleMsg answers false to every game message, so a game message ends with its
    // handler's answer. Nothing is called for an id outside the block's messages or an empty entry.
    const GameMsgHandler handler = GameMsgHandlers::Process().HandlerOfId(known ? known->typeId : msg.TypeId());
    return handler && handler(*this, msg);
}

void ZR2CreatureBehavior::PlaySoundAtCreature(const char* name)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    Creature* creature = static_cast<Creature*>(GetCreature());
    if (!name || !sounds || !creature)
        return;
    const vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromText(name));
    if (sound)
        sound->PlayAt(creature->Position(), 1.0f);
}

void ZR2CreatureBehavior::PlayCreatureSound(const vyk::String& name, bool restart)
{
    if (Creature* creature = static_cast<Creature*>(GetCreature()))
        creature->PlaySound(name, restart);
}

float ZR2CreatureBehavior::DistanceXYTo(const vyk::Vec3& point) const
{
    const vyk::Vec3& position = static_cast<const Creature*>(GetCreature())->Position();
    const float dx = point.x - position.x;
    const float dy = point.y - position.y;
    const float squared = dx * dx + dy * dy;
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}

float ZR2CreatureBehavior::HeadingTo(const vyk::Vec3& point) const
{
    const Creature* creature = static_cast<const Creature*>(GetCreature());
    float angle = std::atan2(point.y - creature->Position().y, point.x - creature->Position().x) -
                  creature->Rotation().z;
    vyk::WrapAnglePi(&angle);
    return angle;
}

void ZR2CreatureBehavior::DistanceAndHeadingTo(float* distance, float* angle, const vyk::Vec3& point) const
{
    *distance = DistanceXYTo(point);
    *angle = HeadingTo(point);
}
