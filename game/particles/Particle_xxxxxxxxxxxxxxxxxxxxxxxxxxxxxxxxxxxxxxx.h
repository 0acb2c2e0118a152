#pragma once

// The particle algorithms. One particle body codes what each of the 39 particle attributes does during a
// particle's life, each piece behind a test of the attribute's presence bit; it is compiled once per
// algorithm mask, and an attribute the mask excludes loses its code altogether. The step is compiled again
// for types without the rarer attributes, which lose their code in it the same way. The general algorithm
// accepts every particle type; the model and sprite algorithms take model-only and sprite-only types with
// fewer tests per step and give exactly the general algorithm's results, random draws included.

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
// absent). One record for the process, overwritten by each Bind; main thread only. Only Bind writes it.
struct ParticleContext {
    GameParticleEffectImpl* effect = nullptr;
    GameEffectState* state = nullptr;
    vyk::ParticleType* effectType = nullptr;
    vyk::PAttrSet* effectAttrs = nullptr;
    vyk::ParticleType* type = nullptr;
    vyk::PAttrSet* attrs = nullptr;
    uint32_t presence[2] = {0, 0};
    // What the last Bind leaves for the next one of the same type by the same algorithm: the algorithm's
    // allowed attributes (0 before the first Bind) and, for each data block of the type, the byte offsets of
    // its field in this record and of the block in a particle.
    struct Placement {
        uint32_t field;
        int32_t block;
    };
    static constexpr int32_t kBlockFields = 24;
    uint64_t boundMask = 0;
    // The bound type's step: MaskedParticle's StepKind, from its presence words.
    uint8_t step = 0;
    // The bound type when the sprite algorithm laid it out for the simple step, which it then takes in one
    // body; null otherwise.
    vyk::ParticleType* oneBodyType = nullptr;
    int32_t placementCount = 0;
    Placement placements[kBlockFields] = {};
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

// The attributes a mask allows ('x' or '1') and requires ('1'), one bit per attribute.
constexpr uint64_t MaskBits(const char* mask, bool required)
{
    uint64_t bits = 0;
    for (int32_t i = 0; mask[i]; ++i)
        if (mask[i] == '1' || (!required && mask[i] == 'x'))
            bits |= uint64_t{1} << i;
    return bits;
}

constexpr uint64_t AttrBit(int32_t index)
{
    return uint64_t{1} << index;
}

struct GeneralMask {
    static constexpr const char* kText = "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx";
};
// No sprite, line, attractor collision or trigger attributes; nothing required, so pure spawners and sound
// emitters qualify.
struct ModelMask {
    static constexpr const char* kText = "xxxxxxxxxxxx00xxxxxx000000xxx00xxxxxx00";
};
// SpriteDraw required; no line, model or trigger spawn and death attributes. The common sprite types run
// their step as one call, bound and updated in place.
struct SpriteMask {
    static constexpr const char* kText = "xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx";
    static constexpr bool kOwnStep = true;
};

template <class Mask>
class MaskedParticle final : public vyk::Particle {
public:
    static constexpr const char* kMask = Mask::kText;
    static constexpr uint64_t kAllowed = MaskBits(Mask::kText, false);
    static constexpr uint64_t kRequired = MaskBits(Mask::kText, true);

    // Null without memory.
    static vyk::Particle* Construct(void* memory, vyk::ParticleType* type, const vyk::Vec3* position,
                                    const vyk::Vec3* velocity);

    MaskedParticle(vyk::ParticleType* ownType, const vyk::Vec3& at, const vyk::Vec3& moving)
        : Particle(ownType, at, moving)
    {
    }
    // Lets go of the sprite; the render context goes later, through the effect manager's deleters.
    ~MaskedParticle() override;

    void Bind(vyk::ParticleEffectImpl* effect) override;
    void Birth(float time) override;
    void Update(float time, float dt) override;
    // Bind and Update in one call. For the sprite algorithm, a particle of the type bound last whose type
    // runs the simple step is bound and stepped in one body, the block addresses kept at hand rather than
    // read back from the context.
    void BindAndUpdate(vyk::ParticleEffectImpl* effect, float time, float dt) override;
    // Submits the sprite, the model and the line streak of the bound particle, moved by offset.
    void Draw(const vyk::Vec3& offset) override;

    // The step's code for a type, chosen when a Bind lays out a new type: a type without any attribute of
    // kRare runs a step that holds none of their code, and one without any of kRare and kShaped either
    // a step with less still. Steps differ in speed only.
    enum StepKind : uint8_t { kAnyStep, kPlainStep, kSimpleStep };
    // Attractors, jitter, probes of the terrain, triggers and the reactions to contacts: each adds calls
    // and state the common ballistic particles never need.
    static constexpr uint64_t kRare =
        kAllowed & (AttrBit(ParticleAttr::CollideDeath) | AttrBit(ParticleAttr::Jitter) |
                    AttrBit(ParticleAttr::CollideEnergy) | AttrBit(ParticleAttr::Attractor) |
                    AttrBit(ParticleAttr::AttractorCollide) | AttrBit(ParticleAttr::CollideSpawn) |
                    AttrBit(ParticleAttr::TriggerSpawn) | AttrBit(ParticleAttr::TriggerDeath) |
                    AttrBit(ParticleAttr::TerrainCollide) | AttrBit(ParticleAttr::CollideSound) |
                    AttrBit(ParticleAttr::ChangeSpriteOnTrigger) | AttrBit(ParticleAttr::ChangeSpriteOnTrigger2));
    // Following the effect, the shared forces, the terrain's floor, the model's changes over time, the
    // sprite's growth, turn and trail and the line: many particles need none of them, a spark or a drop that
    // falls, slows and fades.
    static constexpr uint64_t kShaped =
        kAllowed & (AttrBit(ParticleAttr::TrackEffect) | AttrBit(ParticleAttr::SpriteTrail) |
                    AttrBit(ParticleAttr::CommonGravity) | AttrBit(ParticleAttr::CommonResistance) |
                    AttrBit(ParticleAttr::TerrainZCollide) | AttrBit(ParticleAttr::ModelSpin) |
                    AttrBit(ParticleAttr::ModelScale) | AttrBit(ParticleAttr::ModelChangeColor) |
                    AttrBit(ParticleAttr::ModelTextureAnimation) | AttrBit(ParticleAttr::LineDraw) |
                    AttrBit(ParticleAttr::SpriteScale) | AttrBit(ParticleAttr::SpriteSpin));

    // Integrates one span that holds no event; may end the particle.
    void Advance(float time, float span);
    // The same for a type having none of the attributes outside kMay.
    template <uint64_t kMay>
    void AdvanceOf(float time, float span);
    // The death reactions, then the dead flag.
    void Die(float time, float span);
    // Whether the segment from start along displacement meets the sphere, with a length estimate in place
    // of a square root.
    static bool SegmentHitsSphere(const vyk::Vec3& start, const vyk::Vec3& displacement, const vyk::Vec3& centre,
                                  float radius);

    // The shortest time between two timed spawns, in seconds, as for the effect's interval emission.
    static constexpr float kMinSpawnInterval = 0.01f;

private:
    // Whether the mask keeps the attribute's code.
    static constexpr bool Allows(int32_t index) { return (kAllowed >> index) & 1u; }
    // Whether the bound particle's type has the attribute; a required one is not tested, nor one outside
    // kMay.
    template <uint64_t kMay = kAllowed>
    static bool Has(int32_t index);
    // Update's body for a type having none of the attributes outside kMay.
    template <uint64_t kMay>
    void UpdateOf(float time, float dt);
    // UpdateOf's body; with kInline it holds Advance's body too, rather than calling it.
    template <uint64_t kMay, bool kInline>
    [[gnu::always_inline]] inline void UpdateBody(float time, float dt);
    // AdvanceOf's body, and either it or a call of AdvanceOf.
    template <uint64_t kMay>
    [[gnu::always_inline]] inline void AdvanceBody(float time, float span);
    template <uint64_t kMay, bool kInline>
    [[gnu::always_inline]] inline void AdvanceIn(float time, float span);
    // Bind for a particle of the type bound last by this algorithm, when that type has none of the
    // attributes outside kMay.
    template <uint64_t kMay>
    [[gnu::always_inline]] inline void BindSame(vyk::ParticleEffectImpl* effect);
    // Bind's and Update's bodies, which BindAndUpdate takes in.
    [[gnu::always_inline]] inline void BindIn(vyk::ParticleEffectImpl* effect);
    [[gnu::always_inline]] inline void UpdateIn(float time, float dt);
    // Whether the context holds the layout of this particle's type, as this algorithm's last Bind left it.
    bool SameLayout() const;
    // The simple step of a particle of the type bound last, as one body.
    [[gnu::always_inline]] inline void SimpleStep(vyk::ParticleEffectImpl* effect, float time, float dt);
    // Writes the addresses of the bound type's data blocks in this particle and notes where they go.
    void PlaceBlocks();
    // Spawns count particles of types picked from the list at the particle, born at time and advanced by
    // span, binding this particle again after each; it stops when the effect takes no more (TakeSpawn).
    void SpawnFrom(const vyk::EffectTypeList& list, int32_t count, float time, float span);
    // The per-time changes of the sprite and model attributes over the span.
    template <uint64_t kMay>
    void ApplyTimedChanges(float span);
    // The texture animation's and the colour change's part of them, for a model particle.
    void ApplyModelChanges(float span);
    void PlaySound(const vyk::RefCountPtr<vyk::Sound>& sound, float chance);
    void ChangeSprite(vyk::Pixmap* texture, int32_t blend, vyk::SpriteRenderModel** made);
};

template <class ParticleClass>
class MaskedParticleAlg final : public vyk::ParticleAlg {
public:
    static constexpr const char* kMask = ParticleClass::kMask;

    MaskedParticleAlg();
};

using Particle_xxxxxxxxxxxx00xxxxxx000000xxx00xxxxxx00 = MaskedParticle<ModelMask>;
using Particle_xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx = MaskedParticle<SpriteMask>;
using Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx = MaskedParticle<GeneralMask>;
using ParticleAlg_xxxxxxxxxxxx00xxxxxx000000xxx00xxxxxx00 = MaskedParticleAlg<Particle_xxxxxxxxxxxx00xxxxxx000000xxx00xxxxxx00>;
using ParticleAlg_xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx = MaskedParticleAlg<Particle_xxxxxxxxxxxxx0000000xxxxx1xxx00xxxxxxxx>;
// The catch-all algorithm, registered after the specialised ones.
using ParticleAlg_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx = MaskedParticleAlg<Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx>;

extern template class MaskedParticle<ModelMask>;
extern template class MaskedParticle<SpriteMask>;
extern template class MaskedParticle<GeneralMask>;
extern template class MaskedParticleAlg<MaskedParticle<ModelMask>>;
extern template class MaskedParticleAlg<MaskedParticle<SpriteMask>>;
extern template class MaskedParticleAlg<MaskedParticle<GeneralMask>>;

// Destroys a particle's render context when the effect manager runs its deleters, outside any particle
// step.
class DeleteRenderContext final : public vyk::EffectManager::Deleter {
public:
    explicit DeleteRenderContext(vyk::RenderContext* owned) : context(owned) {}
    ~DeleteRenderContext() override;

    vyk::RenderContext* context;
};
