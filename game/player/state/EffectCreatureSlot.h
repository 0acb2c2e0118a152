#pragma once

#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <memory>

class Creature;

namespace vyk {
class SoundInst;
} // namespace vyk

// What the script of an effect creature does for the slot that started it: it is asked to end, with the
// name of the creature it stands on, and says when it has ended. The script classes of effect creatures
// implement it beside their creature script; a script without it is never asked to end and never ends
// by itself, so its creature stays until the slot goes.
class EffectScript {
public:
    virtual void StopEffect(const vyk::String& ownerName) = 0;
    virtual bool IsEffectFinished() const = 0;

protected:
    ~EffectScript() = default;
};

// One effect creature on a bone of its owner, with the sound that goes with it: started, asked to stop,
// and polled until its script has ended, when it is deleted. The player's root behaviour keeps three.
// Both creatures are held by handle: one deleted meanwhile reads as none.
class EffectCreatureSlot {
public:
    static constexpr const char* kInstanceName = "birthed Malrek effect";

    explicit EffectCreatureSlot(Creature* owner);
    // Stops the sound and lets the effect creature go.
    ~EffectCreatureSlot();
    EffectCreatureSlot(const EffectCreatureSlot&) = delete;
    EffectCreatureSlot& operator=(const EffectCreatureSlot&) = delete;

    // A creature of the class at the owner's bone, attached to it and linked to the owner; the named
    // sound plays while it runs. An effect already running is let go first.
    void Start(const vyk::String& className, const vyk::String& soundName, int32_t bone);
    // Asks the effect's script to end (and marks the slot stopping) when the effect has a script; the
    // sound stops either way.
    void Stop();
    // Once the effect's script has ended, the effect creature is deleted and forgotten.
    void Poll();
    // An effect creature with a script runs.
    bool IsActive() const;
    bool IsStopping() const { return m_stopping == 1; }

    Creature* Owner() const { return m_owner.Get(); }
    Creature* Effect() const { return m_effect.Get(); }
    const vyk::String& ClassName() const { return m_class; }
    const vyk::String& SoundName() const { return m_soundName; }
    int32_t Bone() const { return m_bone; }

private:
    struct SoundDestroyer {
        void operator()(vyk::SoundInst* sound) const;
    };
    // The script of the effect creature, when it has one of the effect kind.
    EffectScript* Script() const;
    void StopSound();
    // The effect creature is scheduled for deletion and forgotten.
    void Release();

    int32_t m_stopping = 0;
    int32_t m_bone = -1;
    WeakCreature m_owner;
    WeakCreature m_effect;
    vyk::String m_class;
    vyk::String m_soundName;
    std::unique_ptr<vyk::SoundInst, SoundDestroyer> m_sound;
};
