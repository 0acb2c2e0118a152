#pragma once

// The general particle algorithm: its mask accepts every particle type, and its particle class codes what
// each of the 39 particle attributes does during a particle's life, each piece behind a test of the
// attribute's presence bit.

#include "game/particles/GameParticleEffect.h"
#include "game/particles/ParticleAttrs.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/Particle.h"
#include "vykRender/effect/ParticleDatabase.h"
#include "vykRender/effect/ParticleType.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

struct GameEffectState;

namespace vyk {
class PAttrSet;
class RenderContext;
} // namespace vyk

// What every operation on a particle reads: the effect it runs in, both types and attribute sets, the
// presence words and the addresses of the bound particle's data blocks (null for an attribute that is
// absent). One record for the process, overwritten by each Bind; main thread only.
struct ParticleContext {
    GameParticleEffectImpl* effect = nullptr;
    GameEffectState* state = nullptr;
    vyk::ParticleType* effectType = nullptr;
    vyk::PAttrSet* effectAttrs = nullptr;
    vyk::ParticleType* type = nullptr;
    vyk::PAttrSet* attrs = nullptr;
    uint32_t presence[2] = {0, 0};
    PAttrLifetime::Data* lifetime = nullptr;
    PAttrCollideDeath::Data* collideDeath = nullptr;
    PAttrGravity::Data* gravity = nullptr;
    PAttrResistance::Data* resistance = nullptr;
    PAttrAttractor::Data* attractor = nullptr;
    PAttrAttractorCollide::Data* attractorCollide = nullptr;
    PAttrLineDraw::Data* lineDraw = nullptr;
    PAttrModelSpin::Data* modelSpin = nullptr;
    PAttrModelScale::Data* modelScale = nullptr;
    PAttrModelRenderDynamic::Data* renderDynamic = nullptr;
    PAttrModelChangeColor::Data* changeColor = nullptr;
    PAttrModelTextureAnimation::Data* textureAnimation = nullptr;
    PAttrModelDraw::Data* modelDraw = nullptr;
    PAttrSpriteSpin::Data* spriteSpin = nullptr;
    PAttrSpriteScale::Data* spriteScale = nullptr;
    PAttrSpriteColorChange::Data* spriteColor = nullptr;
    PAttrSpriteNormal::Data* spriteNormal = nullptr;
    PAttrSpriteTrail::Data* spriteTrail = nullptr;
    PAttrSpriteDraw::Data* spriteDraw = nullptr;
    PAttrTimedSpawn::Data* timedSpawn = nullptr;
    PAttrTerrainZCollide::Data* terrainZ = nullptr;
    PAttrTerrainCollide::Data* terrainCollide = nullptr;
    PAttrChangeSpriteOnTrigger::Data* changeSprite = nullptr;
    PAttrChangeSpriteOnTrigger2::Data* changeSprite2 = nullptr;
};

extern ParticleContext g_particleContext;

class Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx final : public vyk::Particle {
public:
    // Null without memory.
    static vyk::Particle* Construct(void* memory, vyk::ParticleType* type, const vyk::Vec3* position,
                                    const vyk::Vec3* velocity);

    Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx(vyk::ParticleType* ownType, const vyk::Vec3& at,
                                                   const vyk::Vec3& moving)
        : Particle(ownType, at, moving)
    {
    }
    // Lets go of the sprite; the render context goes later, through the effect manager's deleters.
    ~Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx() override;

    void Bind(vyk::ParticleEffectImpl* effect) override;
    void Birth(float time) override;
    void Update(float time, float dt) override;
    // Submits the sprite, the model and the line streak of the bound particle, moved by offset.
    void Draw(const vyk::Vec3& offset) override;

    // Integrates one span that holds no event; may end the particle.
    void Advance(float time, float span);
    // The death reactions, then the dead flag.
    void Die(float time, float span);
    // Whether the segment from start along displacement meets the sphere, with a length estimate in place
    // of a square root.
    static bool SegmentHitsSphere(const vyk::Vec3& start, const vyk::Vec3& displacement, const vyk::Vec3& centre,
                                  float radius);

    // The shortest time between two timed spawns, in seconds, as for the effect's interval emission.
    static constexpr float kMinSpawnInterval = 0.01f;

private:
    // Spawns count particles of types picked from the list at the particle, born at time and advanced by
    // span, binding this particle again after each.
    void SpawnFrom(const vyk::EffectTypeList& list, int32_t count, float time, float span);
    // The per-time changes of the sprite and model attributes over the span.
    void ApplyTimedChanges(float span);
    void PlaySound(const vyk::RefCountPtr<vyk::Sound>& sound, float chance);
    void ChangeSprite(vyk::Pixmap* texture, int32_t blend, vyk::SpriteRenderModel** made);
};

// The catch-all algorithm, registered after the specialised ones.
class ParticleAlg_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx final : public vyk::ParticleAlg {
public:
    static constexpr const char* kMask = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";

    ParticleAlg_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx();
};

// Destroys a particle's render context when the effect manager runs its deleters, outside any particle
// step.
class DeleteRenderContext final : public vyk::EffectManager::Deleter {
public:
    explicit DeleteRenderContext(vyk::RenderContext* owned) : context(owned) {}
    ~DeleteRenderContext() override;

    vyk::RenderContext* context;
};
