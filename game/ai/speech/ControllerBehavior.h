#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>

// What a controller is started with: the mode (0 speak, 1 play an animation), the sound and animation
// names (either may be null), the creature that speaks or plays, the other creature of a spoken line (the
// listener, or null) and the turn flags of the two.
struct ControllerInitData {
    int32_t mode = 0;
    const char* sound = nullptr;
    const char* animation = nullptr;
    Creature* creature = nullptr;
    Creature* other = nullptr;
    uint8_t creatureTurn = 0;
    uint8_t otherTurn = 0;
};

// Drives one phrase of a conversation or cinematic: it tells its creature to speak (and the listener to
// listen) or to play an animation, and finishes when the creature says it has done so. It finishes at once
// for an unknown mode or when the creature does not take the phrase.
class ControllerBehavior final : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "controller";
    enum Mode : int32_t { kSpeak = 0, kPlayAnimation = 1 };

    void Init(const void* initData) override;
    // Kind 1 after speaking or 3 after playing ends the phrase and goes on to the creature the controller
    // runs on (its script hears it); other kinds are not handled.
    bool HandlePhraseHandshake(PhraseHandshakeMsg& msg) override;

    int32_t Mode() const { return m_mode; }

private:
    int32_t m_mode = kSpeak;
    // The creature that speaks or animates, which hears the end.
    WeakCreature m_creature;
};

void RegisterControllerBehavior();
