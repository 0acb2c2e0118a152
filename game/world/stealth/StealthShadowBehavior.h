#pragma once

#include "game/messages/ZR2CreatureBehavior.h"

#include <cstdint>

// A stealth shadow ("stealthshadow"): a level object whose collision model marks the ground under it as
// stealth ground. Its surfaces answer only the probes that look for stealth-shadow surfaces: nothing
// stands on them, walks into them or sees through them any differently.
class StealthShadowBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "stealthshadow";
    // The collision category of stealth-shadow surfaces, which the player's stealth probes look for.
    static constexpr uint32_t kStealthShadowCategory = 0x80;

    vyk::String Name() override;
    // Gives the creature's collision the stealth-shadow category alone, meeting nothing itself.
    void Start(const void* initData, const void* classData) override;
};
