#include "game/messages/ZR2CreatureBehavior.h"

#include "vykScene/creature/Creature.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"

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
