#pragma once

#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/effect/ParticleEffectImpl.h"

struct GameEffectState;

// A playing particle effect of the game: the engine's effect with a pointer to the game's record of its
// instance, through which game code triggers it and sets what it follows.
class GameParticleEffect final : public vyk::ParticleEffect {
public:
    explicit GameParticleEffect(vyk::ParticleType* type);
    ~GameParticleEffect() override;

    // The record of the current implementation; null without one.
    GameEffectState* state;
};

// The base of the game's effect instances: the engine's implementation with a pointer to the game's record.
class GameParticleEffectImpl : public vyk::ParticleEffectImpl {
public:
    GameParticleEffectImpl(vyk::ParticleEffect* owner, vyk::ParticleType* type)
        : ParticleEffectImpl(owner, type)
    {
    }

    GameEffectState* state = nullptr;
};

// The one effect algorithm of the game. Its mask asks only for the six attributes every effect has, so it
// runs every effect type; the instances it makes test the type's other attributes as they go.
class EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx final : public vyk::ParticleEffectAlg {
public:
    static constexpr const char* kMask = "111xxxxxxxxxxxxxxxx1xxxxx11xx";

    EffectAlg_111xxxxxxxxxxxxxxxx1xxxxx11xx();

    vyk::ParticleEffect* CreateEffect(vyk::ParticleType* type) override;
    // The instance and one event record per event-using attribute of the type, in one block.
    vyk::ParticleEffectImpl* CreateImpl(vyk::ParticleEffect* owner, vyk::ParticleType* type) override;

    // Bytes of the instance record without its event records.
    int32_t instanceSize;
};
