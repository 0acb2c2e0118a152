/*
 * Runs one effect creature and its sound from start to deletion. Start clears out whatever ran
 * before, spawns the creature, links it to the owner's bone and starts the sound. Stop merely asks
 * the script to end, so the creature lives on until a later Poll finds the script finished and
 * releases it; Poll must therefore keep being called after Stop.
 */
#include "game/player/state/EffectCreatureSlot.h"

#include "game/messages/ZR2Msg.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureScript.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/text/Symbol.h"

EffectCreatureSlot::EffectCreatureSlot(Creature* owner) : m_owner(owner) {}

EffectCreatureSlot::~EffectCreatureSlot()
{
    StopSound();
    Release();
}

void EffectCreatureSlot::SoundDestroyer::operator()(vyk::SoundInst* sound) const
{
    // The unique_ptr frees the sound through the sound's own Destroy instead of delete.
    sound->Destroy();
}

EffectScript* EffectCreatureSlot::Script() const
{
    Creature* effect = m_effect.Get();
    return effect ? dynamic_cast<EffectScript*>(CreatureScript::Of(effect->Script())) : nullptr;
}

void EffectCreatureSlot::StopSound()
{
    if (m_sound)
        m_sound->Stop();
}

void EffectCreatureSlot::Release()
{
    if (Creature* effect = m_effect.Get())
        if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
            tick->ScheduleCreatureForDeletion(effect);
    // The deletion is left to the tick, but the handle is cleared at once, so the slot counts as
    // empty right away.
    m_effect.Set(nullptr);
}

void EffectCreatureSlot::Start(const vyk::String& className, const vyk::String& soundName, int32_t bone)
{
    StopSound();
    m_sound.reset();
    Release();
    // The slot may be reused while its last effect was still ending, so the stopping mark must not
    // carry over.
    m_stopping = 0;
    m_class = className;
    m_soundName = soundName;
    m_bone = bone;
    Creature* owner = m_owner.Get();
    if (!owner)
        return;
    Creature* effect = SpawnCreatureScaled(className, owner->GetBonePosition(int16_t(bone), false), owner->Rotation(),
                                           vyk::Vec3{1.0f, 1.0f, 1.0f}, nullptr, vyk::String::FromText(kInstanceName));
    m_effect.Set(effect);
    // A failed spawn skips only the linking; the sound below is still started.
    if (effect) {
        if (effect->GetAnimationInst() && owner->GetAnimationInst())
            effect->GetAnimationInst()->Link(owner->GetAnimationInst(), bone, 0, nullptr, nullptr);
        LinkMsg link;
        link.link = 1;
        link.holder = owner;
        effect->HandleMsg(link);
    }
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (soundName.IsEmpty() || !sounds)
        return;
    if (const vyk::RefCountPtr<vyk::Sound> sound = sounds->GetSound(vyk::Symbol::FromString(soundName))) {
        m_sound.reset(sound->CreateInstance());
        if (m_sound)
            m_sound->Start();
    }
}

void EffectCreatureSlot::Stop()
{
    Creature* effect = m_effect.Get();
    if (effect && effect->Script()) {
        if (EffectScript* script = Script()) {
            Creature* owner = m_owner.Get();
            script->StopEffect(owner ? owner->Name() : vyk::String());
        }
        // Set for a script of any kind, even one that is not an EffectScript and so was not asked.
        m_stopping = 1;
    }
    StopSound();
}

void EffectCreatureSlot::Poll()
{
    // An effect that ends by itself is released here too, without Stop.
    if (EffectScript* script = Script(); script && script->IsEffectFinished())
        Release();
}

bool EffectCreatureSlot::IsActive() const
{
    Creature* effect = m_effect.Get();
    return effect && effect->Script();
}
