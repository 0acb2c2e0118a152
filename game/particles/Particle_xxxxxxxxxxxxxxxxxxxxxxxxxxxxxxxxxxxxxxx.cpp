/*
 * Runs the life of one particle whose behaviour is put together from the attributes its type has.
 * A particle is a fixed record followed by data blocks at offsets its type gives, and binding
 * writes the addresses of those blocks into one shared context, which the other methods read. So a
 * bind must come before birth, update, draw and destruction, and again after a spawn. Birth draws
 * the starting values and puts timed changes in the particle's event queue; an update takes the
 * due events in time order and moves the particle between them, handling forces, contacts and
 * death on the way. The attribute masks and step kinds are template arguments, so tests for
 * attributes a step cannot meet are settled at compile time.
 */
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"

#include "game/particles/EffectAttrs.h"
#include "game/particles/GameEffectState.h"
#include "vykRender/device/RenderDevice.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/device/Sprite.h"
#include "vykRender/effect/PAttr.h"
#include "vykRender/effect/ParticleEffectImpl.h"
#include "vykRender/renderdata/RenderContext.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"
#include "vykSys/math/Vec4.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

using vyk::Vec3;
using vyk::Vec4;

// Holds the bindings of one particle at a time for the whole program. Code that binds another
// particle must bind the first one again before it goes on reading block addresses from here.
ParticleContext g_particleContext;

namespace {

ParticleContext& C = g_particleContext;

// Probe filter bits of the collide and floor types, and the option every particle probe uses.
constexpr uint32_t kPTerrainFilter = 0x200000;
constexpr uint32_t kPBarrierFilter = 0x100;
constexpr uint32_t kPProbeOption = 2;
// The colour kinds of a material layer.
constexpr int32_t kPAmbient = 1;
constexpr int32_t kPDiffuse = 2;
constexpr int32_t kPEmissive = 8;
constexpr uint32_t kPRenderContextMask = 0x0FFFFFFF;
// Birth clears this bit in the draw flags of a context the particle keeps, and Draw leaves the
// same bit out of the mask for a frame context when the type has no ModelRenderDynamic.
constexpr uint16_t kPClearedDrawFlag = 0x80;
// Moves shorter than this on every axis draw no line streak.
constexpr float kStillEpsilon = 0.0001f;

// The upper part of the index picks the word and the low five bits pick the bit: index 37 reads
// bit 5 of word 1. Binding fills two words, so the index must lie in 0 to 63.
bool Present(int32_t index)
{
    return (C.presence[index >> 5] >> (index & 31)) & 1u;
}

// Gives the settings shared by the particles of the bound type, not the data of one particle. The
// cast is unchecked and the item is dereferenced without a null test, so the caller must know that
// the type has the attribute.
template <class Attr>
const Attr& AttrOf()
{
    return static_cast<const Attr&>(*C.attrs->Item(Attr::kIndex));
}

// u in [0, 1) from 32 bits of the generator.
float RandomU()
{
    return static_cast<float>(static_cast<double>(vyk::GlobalRandom.Next()) * 0x1p-32);
}

// Linear between the two ends: {2, 5} with a draw of 0.5 gives 3.5. A range with equal ends still
// takes a number from the generator, so adding, dropping or moving a call shifts the draws that
// follow.
float Drawn(const float range[2])
{
    return range[0] + RandomU() * (range[1] - range[0]);
}

// In Birth a time range of {0, 0} means that no time was set, and the change is then spread over
// the particle's lifetime if it has one.
bool IsZeroRange(const float range[2])
{
    return range[0] == 0.0f && range[1] == 0.0f;
}

// The bits add up, so a kind with both terrain and barrier gives 0x200100, and a kind with neither
// gives an empty filter.
uint32_t ParticleProbeFilter(int32_t kind)
{
    uint32_t filter = 0;
    if (kind & PAttrTerrainZCollide::kTerrain)
        filter |= kPTerrainFilter;
    if (kind & PAttrTerrainZCollide::kBarrier)
        filter |= kPBarrierFilter;
    return filter;
}

// Reads the offsets through C.type, not through the particle, so C.type must already be the type
// of this particle. The offset counts bytes from the start of the record.
template <class Data>
Data* DataBlock(vyk::Particle* particle, int32_t index)
{
    // Offset 0 is the particle's own header: an attribute that is off, or has no block, has none.
    const int32_t offset = C.type->particleDataOffsets[index];
    return offset ? reinterpret_cast<Data*>(reinterpret_cast<char*>(particle) + offset) : nullptr;
}

// Calls visit(field, attribute index) for each data-block field of the context, in the fields' order;
// taken into the caller, so that a step's visit leaves only the stores of the type's own blocks.
template <class Visit>
[[gnu::always_inline]] inline void ForEachBlockField(const Visit& visit)
{
    using namespace ParticleAttr;
    // Each field must stand beside its own attribute's index: visitors take the offset from the
    // index and the block's type from the field, and nothing checks that the two agree. A field
    // left out of this list would be set by neither way of binding.
    visit(C.lifetime, Lifetime);
    visit(C.collideDeath, CollideDeath);
    visit(C.gravity, Gravity);
    visit(C.resistance, Resistance);
    visit(C.attractor, Attractor);
    visit(C.attractorCollide, AttractorCollide);
    visit(C.lineDraw, LineDraw);
    visit(C.modelSpin, ModelSpin);
    visit(C.modelScale, ModelScale);
    visit(C.renderDynamic, ModelRenderDynamic);
    visit(C.changeColor, ModelChangeColor);
    visit(C.textureAnimation, ModelTextureAnimation);
    visit(C.modelDraw, ModelDraw);
    visit(C.spriteSpin, SpriteSpin);
    visit(C.spriteScale, SpriteScale);
    visit(C.spriteColor, SpriteColorChange);
    visit(C.spriteNormal, SpriteNormal);
    visit(C.spriteTrail, SpriteTrail);
    visit(C.spriteDraw, SpriteDraw);
    visit(C.timedSpawn, TimedSpawn);
    visit(C.terrainZ, TerrainZCollide);
    visit(C.terrainCollide, TerrainCollide);
    visit(C.changeSprite, ChangeSpriteOnTrigger);
    visit(C.changeSprite2, ChangeSpriteOnTrigger2);
}

Vec4 ColourOf(const float c[4])
{
    return Vec4{c[0], c[1], c[2], c[3]};
}

// The start, blended and target colours of a model colour change all pass through here, so they
// reach the same three colour kinds of the layer.
void SetLayerColours(vyk::RenderContext* context, int32_t material, const float ambient[4], const float diffuse[4],
                     const float emissive[4])
{
    context->SetMaterialLayerColor(kPAmbient, ColourOf(ambient), material, 0);
    context->SetMaterialLayerColor(kPDiffuse, ColourOf(diffuse), material, 0);
    context->SetMaterialLayerColor(kPEmissive, ColourOf(emissive), material, 0);
}

} // namespace

// Tests run from the cheapest to the dearest: the step's mask, the algorithm's mask, then the
// type's presence bit. An attribute in kRequired counts as present without a look at that bit, so
// the mask must be used only with types that have it.
template <class Mask>
template <uint64_t kMay>
bool MaskedParticle<Mask>::Has(int32_t index)
{
    return ((kMay >> index) & 1u) && Allows(index) && (((kRequired >> index) & 1u) || Present(index));
}

// Builds the particle in memory the caller owns, which must also have room after the record for
// the type's data blocks. Null memory gives null, but position and velocity are dereferenced
// untested.
template <class Mask>
vyk::Particle* MaskedParticle<Mask>::Construct(void* memory, vyk::ParticleType* type,
                                                                          const Vec3* position, const Vec3* velocity)
{
    if (!memory)
        return nullptr;
    return ::new (memory) MaskedParticle(type, *position, *velocity);
}

// Gives the base class what it needs to make particles of this kind: the mask's text, the size of
// the fixed record without data blocks, and the function that constructs one in place.
template <class ParticleClass>
MaskedParticleAlg<ParticleClass>::MaskedParticleAlg()
    : ParticleAlg(vyk::String::FromText(kMask), int32_t(sizeof(ParticleClass)), ParticleClass::Construct)
{
}

// Block offsets count from the start of the particle, so a member added to the class would
// lengthen the record towards the blocks behind it.
static_assert(sizeof(MaskedParticle<GeneralMask>) == sizeof(vyk::Particle),
              "the particle class adds nothing to the fixed record");

// The deleter owns the context it was given, so the context lives exactly until the deleter is
// destroyed.
DeleteRenderContext::~DeleteRenderContext()
{
    delete context;
}

// True lets BindIn reuse the recorded placements. The mask is compared too because the particle
// classes share one context, and a field that one class left null may be allowed in another.
template <class Mask>
bool MaskedParticle<Mask>::SameLayout() const
{
    // Particles of one type mostly come one after another. A type's layout follows from its presence words,
    // so for the same type, presence and algorithm only the addresses of the type's blocks move to this
    // particle and the others stay null; a type finalised again, or another at the same address, differs in
    // its presence or lays its blocks out as the last one did.
    return C.type == type && C.boundMask == kAllowed && C.presence[0] == type->particlePresence[0] &&
           C.presence[1] == type->particlePresence[1];
}

// Moves the block addresses to this particle without checking the layout, so the caller must have
// made sure that C was last laid out for the same type and presence. Unlike BindIn it does not
// accept a null effect.
template <class Mask>
template <uint64_t kMay>
void MaskedParticle<Mask>::BindSame(vyk::ParticleEffectImpl* effect)
{
    // A step always runs in an effect, which always has its type.
    C.effect = static_cast<GameParticleEffectImpl*>(effect);
    C.state = C.effect->state;
    C.effectType = effect->type.Get();
    C.effectAttrs = C.effectType->effectAttrs;
    // Each field by name, so that the step reads the addresses where they were made. Only the type's own
    // attributes have a block, which lies after the particle's header; the last Bind left the others null.
    char* const particle = reinterpret_cast<char*>(this);
    const int32_t* const offsets = C.type->particleDataOffsets;
    const auto place = [particle, offsets]<class Data>(Data*& address, int32_t index) {
        // There is no test for offset 0 as in DataBlock: an attribute that passes Has here and has
        // a field in the list must have a block, or the field would point at the particle's
        // header.
        if (Has<kMay>(index))
            address = reinterpret_cast<Data*>(particle + offsets[index]);
    };
    ForEachBlockField(place);
}

template <class Mask>
void MaskedParticle<Mask>::Bind(vyk::ParticleEffectImpl* effect)
{
    BindIn(effect);
}

// Points the context at this particle. The effect's fields are set on each call, since particles
// with the same layout can belong to different effects; a null effect leaves them null. The block
// fields are either laid out afresh or moved using the recorded placements.
template <class Mask>
void MaskedParticle<Mask>::BindIn(vyk::ParticleEffectImpl* effect)
{
    // Asked before the writes below, because it compares this particle with the type, presence and
    // mask still held from the last bind.
    const bool sameLayout = SameLayout();
    C.effect = static_cast<GameParticleEffectImpl*>(effect);
    C.state = C.effect ? C.effect->state : nullptr;
    C.effectType = effect ? effect->type.Get() : nullptr;
    C.effectAttrs = C.effectType ? C.effectType->effectAttrs : nullptr;
    if (!sameLayout) {
        C.type = type;
        C.attrs = type->particleAttrs;
        C.presence[0] = type->particlePresence[0];
        C.presence[1] = type->particlePresence[1];
        C.boundMask = kAllowed;
        // Needs the type and presence stored just above. It fills in the addresses for this
        // particle as well as recording the placements, so nothing is left to copy.
        PlaceBlocks();
        return;
    }
    // Every field is a plain pointer: the block's address is copied into the field's bytes. The copies
    // could overwrite the count for all the compiler knows, so it is read once, before them.
    char* const particle = reinterpret_cast<char*>(this);
    char* const record = reinterpret_cast<char*>(&C);
    const int32_t count = C.placementCount;
    for (int32_t k = 0; k < count; ++k) {
        const ParticleContext::Placement placement = C.placements[k];
        // Both halves of a placement are byte distances: field 64 with block 96 stores the address
        // particle + 96 into the bytes at C + 64.
        char* const block = particle + placement.block;
        std::memcpy(record + placement.field, &block, sizeof block);
    }
}

// Sets each block field for this particle, records where the non-null ones lie so that BindIn can
// repeat the work for the next particle, and picks the step that suits the type's attributes.
template <class Mask>
void MaskedParticle<Mask>::PlaceBlocks()
{
    // One placement for each field at most, the fields lying one after another from lifetime to changeSprite2.
    static_assert(offsetof(ParticleContext, changeSprite2) - offsetof(ParticleContext, lifetime) ==
                  (ParticleContext::kBlockFields - 1) * sizeof(void*));
    // The second word becomes the upper half, so attribute n is bit n, as in the masks it is
    // tested against: bit 5 of word 1 becomes bit 37. The widening comes before the shift, which
    // would be undefined on a 32-bit value.
    const uint64_t present = C.presence[0] | uint64_t{C.presence[1]} << 32;
    // One rare attribute is enough for the full step, even when shaped ones are present as well. A
    // type sent to a smaller step than it needs would have those attributes ignored in its
    // updates.
    C.step = present & kRare ? kAnyStep : present & kShaped ? kPlainStep : kSimpleStep;
    // Cleared first, so a layout made by a class without a step of its own cannot leave a type
    // here that BindAndUpdate would take for its own. It is set only when the simple step fits.
    C.oneBodyType = nullptr;
    if constexpr (requires { Mask::kOwnStep; })
        C.oneBodyType = C.step == kSimpleStep ? C.type : nullptr;
    C.placementCount = 0;
    const auto place = [this]<class Data>(Data*& address, int32_t index) {
        // An attribute outside the mask gets null even if the type has a block for it. Null fields
        // are not recorded, so a later bind with the same layout leaves them null.
        address = Allows(index) ? DataBlock<Data>(this, index) : nullptr;
        if (address)
            C.placements[C.placementCount++] = {
                uint32_t(reinterpret_cast<char*>(&address) - reinterpret_cast<char*>(&C)),
                int32_t(reinterpret_cast<char*>(address) - reinterpret_cast<char*>(this))};
    };
    ForEachBlockField(place);
}

// Reads the blocks through the context, so the particle must be bound when it is destroyed. It
// gives back the sprite reference and the render context that Birth or ChangeSprite took.
template <class Mask>
MaskedParticle<Mask>::~MaskedParticle()
{
    if (C.spriteDraw && C.spriteDraw->sprite) {
        C.spriteDraw->sprite->ReleaseRef();
        C.spriteDraw->sprite = nullptr;
    }
    // Birth makes a context only for a particle with a model, so the model test loses no context
    // made there.
    if (C.renderDynamic && C.modelDraw && C.modelDraw->model && C.renderDynamic->context) {
        DeleteRenderContext* deleter = nullptr;
        if (vyk::EffectManager* manager = vyk::EffectManager::Instance()) {
            // From here the deleter owns the context, which goes when the manager destroys the
            // deleter. Without a manager it is deleted at once.
            deleter = new DeleteRenderContext(C.renderDynamic->context);
            manager->QueueDeleter(deleter);
        } else {
            delete C.renderDynamic->context;
        }
        // Ownership has been given up on both paths, and a pointer left here could lead to a
        // second delete.
        C.renderDynamic->context = nullptr;
    }
}

// The sound is tested first, so a particle without one takes no number from the generator. The
// chance runs from 0 to 1, and a chance of 1 plays whatever the draw is.
template <class Mask>
void MaskedParticle<Mask>::PlaySound(const vyk::RefCountPtr<vyk::Sound>& sound,
                                                                float chance)
{
    if (sound && chance >= RandomU())
        sound->PlayAt(position, 1.0f);
}

// Emits up to count particles at this particle's position and velocity, each of a type picked at
// random from the list. An empty list or a count of 0 or less does nothing. The particle must be
// bound on entry and is bound again on return.
template <class Mask>
void MaskedParticle<Mask>::SpawnFrom(const vyk::EffectTypeList& list, int32_t count,
                                                                float time, float span)
{
    // Kept in a local because Emit can leave the context bound to the new particle, while the loop
    // and the bind after it still need this effect.
    vyk::ParticleEffectImpl* effect = C.effect;
    const int32_t entries = list.Count();
    if (entries == 0)
        return;
    // A count may be far beyond what the effect holds: spawning stops once the effect is full or the
    // step's spawns are spent.
    for (int32_t k = 0; k < count && effect->TakeSpawn(); ++k) {
        int32_t pick = static_cast<int32_t>(RandomU() * static_cast<float>(entries));
        // RandomU narrows a double to a float, so its largest draws can round up to 1. With 4
        // entries that would give pick 4, one past the last.
        if (pick >= entries)
            pick = entries - 1;
        vyk::ParticleType* spawned = list.At(pick);
        // An entry without a type still uses up one of the count and one of the effect's spawns.
        if (!spawned)
            continue;
        const Vec3 at = position;
        const Vec3 moving = velocity;
        effect->Emit(spawned, &at, &moving, time, span);
        // Without this the rest of the step would read and write the blocks of the particle just
        // emitted. It is done after each one, since the caller goes on using C.
        Bind(effect);
    }
}

// Sets the starting state at time t. The numbered steps depend on their order: lifetime comes
// before the changes that may be spread over it, sprite and model data before the steps that
// adjust them, and velocity before the normal taken from it. Event times are absolute, not counted
// from birth.
template <class Mask>
void MaskedParticle<Mask>::Birth(float t)
{
    using namespace ParticleAttr;
    // Step 7 replaces the velocity, and a relative start adds this one back.
    const Vec3 constructed = velocity;
    // 1
    if (Has(SpriteTrail)) {
        const PAttrSpriteTrail& trail = AttrOf<PAttrSpriteTrail>();
        C.spriteTrail->trailStep = Vec3();
        C.spriteTrail->count = trail.count;
        C.spriteTrail->scaleFactor = trail.scaleFactor;
        std::copy(trail.colourFactor, trail.colourFactor + 4, C.spriteTrail->colourFactor);
    }
    // 2
    if (Has(TerrainZCollide)) {
        // Probes straight down once, and the motion steps then use the height found here without
        // probing again. With no hit the floor lies at the probe's end: from z 100 with length 500
        // it is at -400.
        const PAttrTerrainZCollide& floor = AttrOf<PAttrTerrainZCollide>();
        Vec3 end;
        vyk::ProbeResult result;
        if (vyk::ProbeLineDelta(position, Vec3{0.0f, 0.0f, -floor.probeLength}, &end, nullptr, &result,
                                ParticleProbeFilter(floor.floorType), kPProbeOption))
            C.terrainZ->floorHeight = end.z;
        else
            C.terrainZ->floorHeight = position.z - floor.probeLength;
    }
    // 3
    if (Has(SpriteDraw)) {
        const PAttrSpriteDraw& draw = AttrOf<PAttrSpriteDraw>();
        PAttrSpriteDraw::Data& d = *C.spriteDraw;
        // Only a first choice. A depth texture overrides it, a SpriteNormal overrides both, and a
        // point sprite falls back to a billboard below if it needs more than one size.
        d.drawKind = draw.pointSprite ? PAttrSpriteDraw::kPointSprite : PAttrSpriteDraw::kBillboard;
        d.sprite = nullptr;
        vyk::RenderDevice* device = vyk::RenderDevice::Instance();
        vyk::SpriteBuilder* builder = device ? device->GetSpriteBuilder() : nullptr;
        // Without its texture the particle has no sprite and draws nothing.
        if (!draw.texture)
            builder = nullptr;
        if (draw.depthTexture) {
            d.drawKind = PAttrSpriteDraw::kWithDepth;
            if (builder)
                d.sprite = builder->CreateSprite3(draw.texture.Get(), draw.depthTexture.Get(), draw.blendMode);
        } else if (builder) {
            d.sprite = builder->CreateSprite2(draw.texture.Get(), draw.blendMode);
        }
        // The particle holds this reference until ChangeSprite replaces the sprite or the
        // destructor runs.
        if (d.sprite)
            d.sprite->AddRef();
        if (Has(SpriteNormal))
            d.drawKind = PAttrSpriteDraw::kOriented;
        std::copy(draw.colour, draw.colour + 4, d.colour);
        // One draw serves the three axes, so the random size keeps the proportions given by the
        // ratios.
        const float s = Drawn(draw.scale);
        d.scale = Vec3{s * draw.scaleRatioX, s * draw.scaleRatioY, s * draw.scaleRatioZ};
        d.rotation = Drawn(draw.rotation);
        // DrawSquare takes a single size and no angle, so a sprite that turns, changes scale or
        // has unequal sides must be a billboard. This has to follow the draw of the rotation,
        // which it tests.
        if (d.drawKind == PAttrSpriteDraw::kPointSprite &&
            (Has(SpriteSpin) || Has(SpriteScale) || d.rotation != 0.0f || draw.scaleRatioY != draw.scaleRatioX))
            d.drawKind = PAttrSpriteDraw::kBillboard;
        // Runs on the final draw kind, since the meaning of the size depends on it: a drawn size
        // of 8 is stored as 4 for a billboard and as 8 for a point sprite. z is not an extent on
        // screen and stays whole.
        if (d.drawKind != PAttrSpriteDraw::kPointSprite) {
            // Half extents; a point sprite is drawn at its full size.
            d.scale.x *= 0.5f;
            d.scale.y *= 0.5f;
        }
    }
    // 4
    vyk::Model* model = nullptr;
    // If the type has no ModelDraw or its model is missing, the local stays null: step 5 then
    // makes no context, and steps 17 and 18 are skipped.
    if (Has(ModelDraw)) {
        const PAttrModelDraw& draw = AttrOf<PAttrModelDraw>();
        PAttrModelDraw::Data& d = *C.modelDraw;
        model = draw.model.Get();
        d.model = model;
        d.rotationAngle = Drawn(draw.initRotation);
        const float s = Drawn(draw.initScale);
        d.scale = Vec3{s * draw.initScaleRatio.x, s * draw.initScaleRatio.y, s * draw.initScaleRatio.z};
        d.rotationAxis = Vec3{0.0f, 0.0f, 1.0f};
    }
    // 5
    vyk::RenderContext* context = nullptr;
    if (Has(ModelRenderDynamic)) {
        PAttrModelRenderDynamic::Data& d = *C.renderDynamic;
        // Both fields are set before anything can fail, because the destructor and Draw test them
        // whether or not a context was made.
        d.changed = false;
        d.context = nullptr;
        vyk::RenderDevice* device = vyk::RenderDevice::Instance();
        if (model && device) {
            vyk::Matrix scratch;
            context = device->CreateRenderContext(scratch, kPRenderContextMask, nullptr, nullptr);
            d.context = context;
        }
        if (context) {
            vyk::RigidModel* rigid = model->AsRigidModel();
            if (rigid && rigid->GetRenderObject())
                rigid->GetRenderObject()->AttachContext(context);
            context->SetDrawFlags(static_cast<uint16_t>(context->DrawFlags() & ~kPClearedDrawFlag));
            // An empty override gives the context render data of its own.
            vyk::RefCountPtr<vyk::RenderModelData> empty(new vyk::RenderModelData());
            context->SetRenderData(empty.Get());
        }
    }
    // 6
    if (Has(Attractor)) {
        const PAttrAttractor& attractor = AttrOf<PAttrAttractor>();
        // Stores the address in the effect's state rather than a copy, so the pull follows the
        // attractor when it moves. The force is drawn once and stays.
        C.attractor->position =
            attractor.UsesFirstAttractor() ? &C.state->attractorPos : &C.state->attractor2Pos;
        C.attractor->force = Drawn(attractor.force);
    }
    // 7
    if (Has(InitVelocity)) {
        const PAttrInitVelocity& init = AttrOf<PAttrInitVelocity>();
        // Only the direction of the constructed velocity is used below; its length gives way to
        // this speed.
        const float speed = Drawn(init.speed);
        if (Has(Angle)) {
            const float theta = Drawn(AttrOf<PAttrAngle>().angle);
            Vec3 v{speed, 0.0f, 0.0f};
            // Taking the arc cosine of the cosine folds the angle into 0 to pi: -0.5 becomes 0.5,
            // and 4.0 becomes about 2.28. It is the tilt away from the x axis.
            v.RotateY(std::acos(std::cos(theta)));
            // A random turn of up to a full circle about x places the tilted vector somewhere on a
            // cone around that axis.
            v.RotateX(RandomU() * (3.1415927f + 3.1415927f));
            vyk::Matrix heading;
            // Built while velocity still holds the constructed direction; the next line overwrites
            // it with the cone vector turned to that heading and pitch.
            velocity.BuildHeadingPitchMatrix(&heading, false);
            velocity.SetTransformed(v, heading);
        } else {
            velocity.Normalize();
            velocity = velocity * speed;
        }
        if (init.relative)
            velocity = velocity + constructed;
    }
    // 8
    if (Has(Lifetime)) {
        // An absolute time. Steps 14 to 20 subtract t from it to find how long a change may last.
        // The event's id is the attribute's index, which is what the switch in UpdateBody tests.
        C.lifetime->deathTime = t + Drawn(AttrOf<PAttrLifetime>().lifetime);
        events.Schedule(Lifetime, C.lifetime->deathTime);
    }
    // 9
    if (Has(ChangeSpriteOnTrigger2))
        C.changeSprite2->sprite = nullptr;
    if (Has(ChangeSpriteOnTrigger))
        C.changeSprite->sprite = nullptr;
    // 10
    if (Has(BirthSound)) {
        const PAttrBirthSound& sound = AttrOf<PAttrBirthSound>();
        PlaySound(sound.sound, sound.chance);
    }
    // 11
    if (Has(TerrainCollide))
        C.terrainCollide->usesCollision = AttrOf<PAttrTerrainCollide>().chance >= RandomU() * 100.0f;
    // 12
    if (Has(TimedSpawn)) {
        const PAttrTimedSpawn& spawn = AttrOf<PAttrTimedSpawn>();
        C.timedSpawn->spawnsLeft = spawn.spawnCount;
        // Looks for at least one usable type. Without one no event is scheduled, and the particle
        // is spared wake-ups that could spawn nothing.
        bool resolved = false;
        for (int32_t k = 0; k < spawn.spawnList.Count(); ++k)
            resolved = resolved || spawn.spawnList.At(k);
        // A negative count never spawns, and 0 means no limit. The lower bound on the interval
        // keeps the next event later than this one; with an interval of 0, the event loop of a
        // step could go on without end.
        if (spawn.spawnCount >= 0 && resolved)
            events.Schedule(TimedSpawn, t + std::max(kMinSpawnInterval, Drawn(spawn.interval)));
    }
    // 13
    if (Has(SpriteNormal)) {
        const PAttrSpriteNormal& normal = AttrOf<PAttrSpriteNormal>();
        // Taken after step 7, so a normal that follows the velocity uses the particle's real
        // starting direction.
        Vec3 n = normal.normalKind != 0 ? velocity : normal.normal;
        n.Normalize();
        // Picks the coordinate axis along which the normal is shortest, so the cross product below
        // stays well away from zero length. For the normal (0, 0, 1), x and y tie and y is taken,
        // which gives the axes (-1, 0, 0) and (0, -1, 0).
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        Vec3 h{0.0f, 0.0f, 1.0f};
        if (ax < ay && ax < az)
            h = Vec3{1.0f, 0.0f, 0.0f};
        else if (ay <= ax && ay < az)
            h = Vec3{0.0f, 1.0f, 0.0f};
        C.spriteNormal->firstAxis = n.Cross(h).Normalized();
        C.spriteNormal->secondAxis = n.Cross(C.spriteNormal->firstAxis);
    }
    // 14
    if (Has(SpriteColorChange)) {
        const PAttrSpriteColorChange& change = AttrOf<PAttrSpriteColorChange>();
        PAttrSpriteColorChange::Data& d = *C.spriteColor;
        for (int32_t k = 0; k < 4; ++k) {
            // Starts from the colour step 3 stored, and the delta is the whole way to the end
            // colour, so a factor from 0 to 1 blends between them.
            d.startColour[k] = C.spriteDraw->colour[k];
            d.colourDelta[k] = change.endColour[k] - d.startColour[k];
        }
        d.elapsed = 0.0f;
        const float delay = Drawn(change.delay);
        // State 0 means waiting or finished, 1 is the way to the end colour, and -1 is the way
        // back.
        d.state = delay == 0.0f ? 1 : 0;
        if (!IsZeroRange(change.changeTime)) {
            d.changeTime = Drawn(change.changeTime);
            if (delay == 0.0f)
                events.Schedule(SpriteColorChange, t + d.changeTime);
        } else if (Has(Lifetime)) {
            // What is left of the life after the delay: a lifetime of 5 with a delay of 2 leaves
            // 3. The lower bound covers a delay longer than the life.
            d.changeTime = std::max(0.0f, C.lifetime->deathTime - t - delay);
        } else {
            d.changeTime = 0.0f;
        }
        // A time this short is not inverted. The factor then stays 0 and the sprite keeps its
        // starting colour.
        if (d.changeTime > 0.0001f) {
            d.inverseChangeTime = 1.0f / d.changeTime;
            if (delay > 0.0f)
                events.Schedule(SpriteColorChange, t + delay);
        } else {
            d.inverseChangeTime = 0.0f;
            d.state = 0;
        }
    }
    // 15
    if (Has(SpriteScale)) {
        const PAttrSpriteScale& scale = AttrOf<PAttrSpriteScale>();
        PAttrSpriteScale::Data& d = *C.spriteScale;
        const Vec3 now = C.spriteDraw->scale;
        // Rate per unit of time from the present scale to the drawn end. x and y hold half
        // extents, hence the 0.5: from 2 to an end scale of 10 with ratio 1 over 4 gives (5 - 2) /
        // 4 = 0.75.
        const auto rateOver = [&](float span) {
            const float e = Drawn(scale.endScale) * 0.5f;
            return Vec3{(e * scale.endRatioX - now.x) / span, (e * scale.endRatioY - now.y) / span,
                        (e * scale.endRatioZ - now.z) / span};
        };
        const float delay = Drawn(scale.delay);
        // With a delay the change starts in UpdateBody, whose SpriteScale event reads this flag to
        // tell a start from an end.
        d.scaling = delay == 0.0f;
        if (!d.scaling)
            events.Schedule(SpriteScale, t + delay);
        // Stays 0 when the change runs over the lifetime or has no time. UpdateBody then schedules
        // no end event.
        d.scaleTime = 0.0f;
        d.scaleRate = Vec3();
        if (!IsZeroRange(scale.scaleTime)) {
            const float span = Drawn(scale.scaleTime);
            // A time of 0 or less changes nothing rather than giving an infinite rate.
            if (span > 0.0f) {
                d.scaleRate = rateOver(span);
                d.scaleTime = span;
                if (d.scaling)
                    events.Schedule(SpriteScale, t + span);
            }
        } else if (Has(Lifetime)) {
            // No end event is needed here, as the particle dies when the scale gets there.
            const float span = C.lifetime->deathTime - t - delay;
            if (span > 0.0f)
                d.scaleRate = rateOver(span);
        }
    }
    // 16
    if (Has(SpriteSpin)) {
        const PAttrSpriteSpin& spin = AttrOf<PAttrSpriteSpin>();
        PAttrSpriteSpin::Data& d = *C.spriteSpin;
        // Drops the rotation drawn in step 3: a spinning sprite starts at angle 0.
        C.spriteDraw->rotation = 0.0f;
        d.spinRate = Drawn(spin.startSpin);
        const float delay = Drawn(spin.delay);
        d.spinning = delay == 0.0f;
        if (!d.spinning)
            events.Schedule(SpriteSpin, t + delay);
        d.spinAcceleration = 0.0f;
        if (!IsZeroRange(spin.spinTime)) {
            d.spinTime = Drawn(spin.spinTime);
            if (d.spinTime > 0.0f) {
                // A steady change of rate: from 2 to 8 over 3 gives 2 per unit of time, and the
                // event at the end of that time puts the acceleration back to 0.
                d.spinAcceleration = (Drawn(spin.endSpin) - d.spinRate) / d.spinTime;
                if (delay == 0.0f)
                    events.Schedule(SpriteSpin, t + d.spinTime);
            }
        } else if (Has(Lifetime)) {
            d.spinTime = C.lifetime->deathTime - t - delay;
            if (d.spinTime > 0.0f)
                d.spinAcceleration = (Drawn(spin.endSpin) - d.spinRate) / d.spinTime;
        } else {
            d.spinTime = 0.0f;
        }
    }
    // 17
    if (Has(ModelTextureAnimation) && model) {
        const PAttrModelTextureAnimation& anim = AttrOf<PAttrModelTextureAnimation>();
        PAttrModelTextureAnimation::Data& d = *C.textureAnimation;
        d.speed = Drawn(anim.speed);
        d.framePosition = 0.0f;
        d.currentFrame = 0;
        d.direction = 1.0f;
        // Without a context or its render data the limit stays 0, and ApplyModelChanges then holds
        // the frame at 0.
        d.frameLimit = 0;
        if (context)
            if (vyk::RefCountPtr<vyk::RenderModelData> data = context->GetRenderData())
                d.frameLimit = data->GetTextureFrameCount(anim.material, 0);
        d.frameLimitFloat = static_cast<float>(d.frameLimit);
    }
    // 18
    if (Has(ModelChangeColor) && model) {
        const PAttrModelChangeColor& change = AttrOf<PAttrModelChangeColor>();
        PAttrModelChangeColor::Data& d = *C.changeColor;
        // Comes before the control and colour calls below, which act on the same material layer of
        // this context.
        if (context)
            context->OverrideMaterialLayer(change.material, 0);
        d.waitLeft = Drawn(change.wait);
        // The wait comes out of the life, so the result can be 0 or negative when the wait is the
        // longer. ApplyModelChanges tests for that before it divides.
        if (Has(Lifetime) && change.useLifetime)
            d.changeTime = C.lifetime->deathTime - t - d.waitLeft;
        else
            d.changeTime = Drawn(change.changeTime);
        d.elapsed = 0.0f;
        d.direction = 1.0f;
        for (int32_t k = 0; k < 4; ++k) {
            d.diffuseDelta[k] = change.targetDiffuse[k] - change.startDiffuse[k];
            d.ambientDelta[k] = change.targetAmbient[k] - change.startAmbient[k];
            d.specularDelta[k] = change.targetSpecular[k] - change.startSpecular[k];
            d.emissiveDelta[k] = change.targetEmissive[k] - change.startEmissive[k];
        }
        if (context) {
            context->SetMaterialLayerControl(true, change.material, 0);
            SetLayerColours(context, change.material, change.startAmbient, change.startDiffuse, change.startEmissive);
        }
        // Tells Draw that the context's material has changed since it was last drawn.
        if (C.renderDynamic)
            C.renderDynamic->changed = true;
    }
    // 19
    if (Has(ModelScale)) {
        const PAttrModelScale& scale = AttrOf<PAttrModelScale>();
        PAttrModelScale::Data& d = *C.modelScale;
        const float s = Drawn(scale.startScale);
        // Replaces the scale of step 4, its ratios included: the model starts the same size on
        // each axis.
        C.modelDraw->scale = Vec3{s, s, s};
        d.scaleRate = Vec3();
        const auto rateOver = [&](float span) {
            // The ratio weights the growth, not the final size. From 1 to 3 over 2 the growth is 1
            // per unit of time, so a ratio of 0.5 on y ends at 2 while a ratio of 1 ends at 3.
            const float grow = (Drawn(scale.endScale) - s) / span;
            return Vec3{scale.endRatio.x * grow, scale.endRatio.y * grow, scale.endRatio.z * grow};
        };
        if (!IsZeroRange(scale.scaleTime)) {
            const float span = Drawn(scale.scaleTime);
            if (span > 0.0f) {
                d.scaleRate = rateOver(span);
                events.Schedule(ModelScale, t + span);
            }
        } else if (Has(Lifetime) && C.lifetime->deathTime != t) {
            // A life of zero length is left out by the test above, as it would divide by 0.
            d.scaleRate = rateOver(C.lifetime->deathTime - t);
        }
    }
    // 20
    if (Has(ModelSpin)) {
        const PAttrModelSpin& spin = AttrOf<PAttrModelSpin>();
        PAttrModelSpin::Data& d = *C.modelSpin;
        Vec3 axis{0.0f, 0.0f, 1.0f};
        if (spin.spinAxis == 0) {
            axis.x = RandomU();
            axis.y = RandomU();
            axis.z = RandomU();
            axis.Normalize();
        } else if (spin.spinAxis == 1) {
            axis = Vec3{RandomU(), 0.0f, 0.0f};
        } else if (spin.spinAxis == 2) {
            axis = Vec3{0.0f, RandomU(), 0.0f};
        }
        C.modelDraw->rotationAxis = axis;
        // Discards the rotation drawn in step 4, so a spinning model starts at angle 0 about its
        // new axis.
        C.modelDraw->rotationAngle = 0.0f;
        d.spinRate = Drawn(spin.startSpin);
        d.spinAcceleration = 0.0f;
        if (!IsZeroRange(spin.spinTime)) {
            const float span = Drawn(spin.spinTime);
            if (span > 0.0f) {
                d.spinAcceleration = (Drawn(spin.endSpin) - d.spinRate) / span;
                events.Schedule(ModelSpin, t + span);
            }
        } else if (Has(Lifetime) && C.lifetime->deathTime != t) {
            d.spinAcceleration = (Drawn(spin.endSpin) - d.spinRate) / (C.lifetime->deathTime - t);
        }
    }
    // 21
    if (Has(LineDraw))
        C.lineDraw->previousPosition = Vec3();
    // 22
    if (Has(AttractorCollide))
        C.attractorCollide->radius =
            AttrOf<PAttrAttractor>().UsesFirstAttractor() ? &C.state->attractorRadius : &C.state->attractor2Radius;
    // 23
    if (Has(Resistance))
        C.resistance->resistance = Drawn(AttrOf<PAttrResistance>().resistance);
    // 24
    if (Has(Gravity)) {
        const PAttrGravity& gravity = AttrOf<PAttrGravity>();
        C.gravity->acceleration = gravity.acceleration * Drawn(gravity.scale);
    }
    // 25
    if (Has(CollideDeath))
        C.collideDeath->collisionsLeft = AttrOf<PAttrCollideDeath>().maxCollisions;
}

// Puts a sprite made from the given texture in place of the particle's own. UpdateBody calls it on
// each step while the trigger is on, and made, the calling change's record of its last sprite,
// stops it from building the same one again.
template <class Mask>
void MaskedParticle<Mask>::ChangeSprite(vyk::Pixmap* texture, int32_t blend,
                                                                   vyk::SpriteRenderModel** made)
{
    PAttrSpriteDraw::Data& d = *C.spriteDraw;
    // A change whose texture did not resolve keeps the sprite the particle has.
    if (!texture || (d.sprite && d.sprite == *made))
        return;
    if (d.sprite) {
        // The other change forgets a sprite of its own that goes here: a new sprite may take the freed
        // address, and would then pass for the one that change made.
        for (vyk::SpriteRenderModel** other : {C.changeSprite ? &C.changeSprite->sprite : nullptr,
                                               C.changeSprite2 ? &C.changeSprite2->sprite : nullptr})
            if (other && *other == d.sprite)
                *other = nullptr;
        d.sprite->ReleaseRef();
    }
    vyk::RenderDevice* device = vyk::RenderDevice::Instance();
    vyk::SpriteBuilder* builder = device ? device->GetSpriteBuilder() : nullptr;
    // Without a device or builder the result is null, so nothing is drawn, and a later step with
    // the trigger still on tries again.
    d.sprite = builder ? builder->CreateSprite2(texture, blend) : nullptr;
    *made = d.sprite;
    // The one reference belongs to the sprite block. The pointer in made is only compared and
    // keeps nothing alive.
    if (d.sprite)
        d.sprite->AddRef();
}

template <class Mask>
void MaskedParticle<Mask>::Update(float t, float dt)
{
    UpdateIn(t, dt);
}

// Picks the version of the step compiled for the kind PlaceBlocks chose, so the particle must be
// bound first. The default tests each attribute the algorithm allows, which makes it right for
// types of the other kinds too.
template <class Mask>
void MaskedParticle<Mask>::UpdateIn(float t, float dt)
{
    switch (C.step) {
    case kSimpleStep:
        UpdateOf<kAllowed & ~kRare & ~kShaped>(t, dt);
        break;
    case kPlainStep:
        UpdateOf<kAllowed & ~kRare>(t, dt);
        break;
    default:
        UpdateOf<kAllowed>(t, dt);
        break;
    }
}

// The version called as a function of its own, with the motion also left as a separate call.
template <class Mask>
template <uint64_t kMay>
void MaskedParticle<Mask>::UpdateOf(float t, float dt)
{
    UpdateBody<kMay, false>(t, dt);
}

// Carries the particle from t to t + dt. Events cut the step into stretches, and the bounds,
// sprite changes and colour are brought up to date once at the end. Death returns at once and
// leaves that last part undone. kInline decides only whether the motion code is built into the
// step.
template <class Mask>
template <uint64_t kMay, bool kInline>
void MaskedParticle<Mask>::UpdateBody(float t, float dt)
{
    using namespace ParticleAttr;
    // 1, 2
    if (Has<kMay>(SpriteTrail))
        C.spriteTrail->previousPosition = position;
    if (Has<kMay>(TrackEffect)) {
        const vyk::Matrix& m = C.effect->transform;
        // A matrix of another kind is taken as having no translation, which leaves the particle at
        // the origin.
        position = Vec3();
        if (m.kind == vyk::Matrix::kAffine || m.kind == vyk::Matrix::kFull)
            m.GetTranslation(&position);
    }
    // 3: the events due within the step, each after the motion up to it.
    const float end = t + dt;
    float rest = dt;
    // The head is read anew on each turn, because a handler may schedule another event that still
    // falls within this step.
    while (vyk::EffectEventNode* head = events.Head()) {
        if (!(head->time <= end))
            break;
        // The id and time are copied out because PopHead takes the node off the queue, and the
        // handlers below may put the same id back.
        const int32_t id = head->id;
        const float due = head->time;
        events.PopHead();
        AdvanceIn<kMay, kInline>(t, due - t);
        // The motion up to the event may have ended in a contact that killed the particle; its
        // event must not run then.
        if (dead)
            return;
        t = due;
        // With t at 10, dt 0.5 and an event at 10.2, the particle has moved for 0.2 and 0.3 is
        // left, either for the next stretch or for particles spawned by the event.
        rest = end - due;
        switch (id) {
        case Lifetime:
            Die(t, rest);
            return;
        case ModelSpin:
            // Only the acceleration ends: the model keeps turning at the rate it has reached.
            C.modelSpin->spinAcceleration = 0.0f;
            break;
        case ModelScale:
            C.modelScale->scaleRate = Vec3();
            break;
        case SpriteSpin: {
            PAttrSpriteSpin::Data& d = *C.spriteSpin;
            // One event id serves two moments. If the sprite is already spinning, the acceleration
            // is over and the rate stays; otherwise the delay has just run out and the spin
            // begins.
            if (d.spinning) {
                d.spinAcceleration = 0.0f;
            } else {
                d.spinning = true;
                if (d.spinTime > 0.0f)
                    events.Schedule(SpriteSpin, t + d.spinTime);
            }
            break;
        }
        case SpriteScale: {
            PAttrSpriteScale::Data& d = *C.spriteScale;
            if (d.scaling) {
                // Turning the rate round and waiting the same time again swings the scale between
                // its two ends.
                if (AttrOf<PAttrSpriteScale>().pingPong) {
                    d.scaleRate = d.scaleRate * -1.0f;
                    // Without a time the rate is 0 and nothing swings: no event at the same time for ever.
                    if (d.scaleTime > 0.0f)
                        events.Schedule(SpriteScale, t + d.scaleTime);
                } else {
                    d.scaling = false;
                    d.scaleRate = Vec3();
                }
            } else {
                d.scaling = true;
                if (d.scaleTime > 0.0f)
                    events.Schedule(SpriteScale, t + d.scaleTime);
            }
            break;
        }
        case SpriteColorChange: {
            const PAttrSpriteColorChange& change = AttrOf<PAttrSpriteColorChange>();
            PAttrSpriteColorChange::Data& d = *C.spriteColor;
            if (d.state != 0) {
                if (!change.pingPong) {
                    d.state = 0;
                } else {
                    // The next leg starts from the exact colour this one was heading for, not from
                    // the last blended value, so repeated swings do not drift. After a leg from
                    // 0.2 to 1.0 the way back starts at 1.0 with a delta of -0.8.
                    const float* from = d.state == 1 ? change.endColour : AttrOf<PAttrSpriteDraw>().colour;
                    for (int32_t k = 0; k < 4; ++k) {
                        d.startColour[k] = from[k];
                        d.colourDelta[k] = -d.colourDelta[k];
                    }
                    d.state = -d.state;
                    d.elapsed = 0.0f;
                    events.Schedule(SpriteColorChange, t + d.changeTime);
                }
            } else {
                // The delay is over: time spent waiting was added to elapsed as well, so it is
                // cleared before the first leg.
                d.elapsed = 0.0f;
                d.state = 1;
                if (d.changeTime > 0.0f)
                    events.Schedule(SpriteColorChange, t + d.changeTime);
            }
            break;
        }
        case TimedSpawn: {
            const PAttrTimedSpawn& spawn = AttrOf<PAttrTimedSpawn>();
            SpawnFrom(spawn.spawnList, 1, t, rest);
            // A count of 0 skips the decrement and goes on for good. With a count of 3, the third
            // event brings the number left to 0 and schedules no more.
            if (spawn.spawnCount != 0 && --C.timedSpawn->spawnsLeft == 0)
                break;
            events.Schedule(TimedSpawn, t + std::max(kMinSpawnInterval, Drawn(spawn.interval)));
            break;
        }
        default:
            break;
        }
    }
    // 4
    if (rest > 0.0f)
        AdvanceIn<kMay, kInline>(t, rest);
    // 5
    if (Has<kMay>(SpriteTrail)) {
        PAttrSpriteTrail::Data& d = *C.spriteTrail;
        // Points back along the path: a move of 2 over dt 0.1 with spacing 0.05 gives 2 * -0.5 =
        // -1. A step without time has no direction and gives zero.
        d.trailStep = dt > 0.0f ? (position - d.previousPosition) * (-AttrOf<PAttrSpriteTrail>().spacing / dt) : Vec3();
    }
    // 6
    GameEffectState& state = *C.state;
    if (C.effectAttrs->IsEnabled(EffectAttr::BoundingVolume)) {
        if (Has<kMay>(SpriteDraw) && C.spriteDraw->sprite) {
            const Vec3& scale = C.spriteDraw->scale;
            // Brings both kinds to squared half extents: a point sprite of size 6 gives 9, and a
            // billboard with half extents 3 and 4 gives 25.
            const float q = C.spriteDraw->drawKind == PAttrSpriteDraw::kPointSprite
                                ? scale.x * scale.x * 0.25f
                                : scale.x * scale.x + scale.y * scale.y;
            // The shared maximum only grows here, as each particle of the effect adds its own
            // reach to it.
            state.maxDistSq = std::max(state.maxDistSq, (position - state.boundCentre).LengthSquared() + 2.0f * q);
        }
        if (Has<kMay>(ModelDraw) && C.modelDraw->model) {
            Vec3 centre;
            float radius = 0.0f;
            C.modelDraw->model->GetBoundingSphere(&centre, &radius);
            const Vec3& scale = C.modelDraw->scale;
            // The largest of the three axis scales is used, so the radius is not too small for a
            // model stretched along one of them.
            const float r = radius * std::max(scale.x, std::max(scale.y, scale.z));
            state.maxDistSq = std::max(state.maxDistSq, (position + centre - state.boundCentre).LengthSquared() + r * r);
        }
    }
    // 7
    if (Has<kMay>(ChangeSpriteOnTrigger2) && state.triggered2) {
        const PAttrChangeSpriteOnTrigger2& change = AttrOf<PAttrChangeSpriteOnTrigger2>();
        ChangeSprite(change.texture.Get(), AttrOf<PAttrSpriteDraw>().blendMode, &C.changeSprite2->sprite);
    }
    // Comes second, so with both triggers on and both textures resolved, this change's sprite is
    // the one that stays.
    if (Has<kMay>(ChangeSpriteOnTrigger) && state.triggered) {
        const PAttrChangeSpriteOnTrigger& change = AttrOf<PAttrChangeSpriteOnTrigger>();
        ChangeSprite(change.texture.Get(), AttrOf<PAttrSpriteDraw>().blendMode, &C.changeSprite->sprite);
    }
    // 8
    if (Has<kMay>(SpriteColorChange) && C.spriteColor->state != 0) {
        const PAttrSpriteColorChange::Data& d = *C.spriteColor;
        // Capped because elapsed can run past the change time. With a change time of 4 the inverse
        // is 0.25, so an elapsed time of 1 blends a start of 0.2 and a delta of 0.8 to 0.4.
        const float f = std::min(1.0f, d.inverseChangeTime * d.elapsed);
        // Worked out apart from the sprite block, which could overlap the change's block for all the compiler
        // knows, so the four channels go as one.
        float colour[4];
        for (int32_t k = 0; k < 4; ++k)
            colour[k] = d.startColour[k] + f * d.colourDelta[k];
        std::copy(colour, colour + 4, C.spriteDraw->colour);
    }
}

// Draws the bound particle as a sprite, a model and a line streak, whichever its type has. The
// offset shifts only what is drawn; the stored position stays as it is.
template <class Mask>
void MaskedParticle<Mask>::Draw(const Vec3& offset)
{
    using namespace ParticleAttr;
    const Vec3 p = position + offset;
    if (Has(SpriteTrail))
        vyk::currentSpriteTrail = &C.spriteTrail->trailStep;
    if (Has(SpriteDraw) && C.spriteDraw->sprite) {
        const PAttrSpriteDraw::Data& d = *C.spriteDraw;
        Vec4 colour{d.colour[0], d.colour[1], d.colour[2], d.colour[3]};
        // The null tests are for a particle bound without an effect, which BindIn allows. The
        // light is applied to a copy, so it does not build up in the stored colour from one draw
        // to the next.
        if (C.effectAttrs && C.effectAttrs->IsEnabled(EffectAttr::ExternalLighting) && C.state) {
            const Vec4& light = C.state->lightColour;
            colour = Vec4{colour.x * light.x, colour.y * light.y, colour.z * light.z, colour.w * light.w};
        }
        switch (d.drawKind) {
        case PAttrSpriteDraw::kBillboard:
            d.sprite->DrawBillboard(p, colour, d.scale.x, d.scale.y, d.rotation);
            break;
        case PAttrSpriteDraw::kPointSprite:
            // The size is the full width here, because Birth halves the scale only for the other
            // kinds.
            d.sprite->DrawSquare(p, colour, d.scale.x);
            break;
        case PAttrSpriteDraw::kWithDepth:
            // The rotation goes in the angle slot; the depth scale rides in the slot the device ignores.
            d.sprite->DrawBillboardNoAngle(p, colour, d.scale.x, d.scale.y, d.rotation, d.scale.z);
            break;
        case PAttrSpriteDraw::kOriented:
            // Birth picks this kind only for a type with SpriteNormal, so the block read here is
            // bound.
            d.sprite->DrawOriented(p, C.spriteNormal->firstAxis, C.spriteNormal->secondAxis, colour, d.scale.x,
                                   d.scale.y, d.rotation);
            break;
        default:
            break;
        }
    }
    if (Has(ModelDraw) && C.modelDraw->model) {
        const PAttrModelDraw::Data& d = *C.modelDraw;
        vyk::Matrix m;
        // The matrix is built up in a set order: scale, the effect's rotation, the particle's own
        // spin, and the position last.
        m.SetDiagonal(d.scale.x, d.scale.y, d.scale.z);
        if (AttrOf<PAttrModelDraw>().useEffectRotation && C.effect) {
            // The effect's rotation turns the scaled model; a scale written over the rotation's diagonal
            // would shear a rotated effect's particles.
            const vyk::Matrix& e = *C.effect->GetTransform();
            if (e.kind >= vyk::Matrix::kLinear) {
                vyk::Matrix rotation;
                // Only the 3 by 3 part is copied. The effect's translation must stay out, as the
                // position is set separately below.
                for (int32_t row = 0; row < 3; ++row)
                    for (int32_t column = 0; column < 3; ++column)
                        rotation.m[row][column] = e.m[row][column];
                rotation.kind = vyk::Matrix::kLinear;
                // A copy, so that Multiply does not read the matrix it is writing.
                vyk::Matrix scaled = m;
                m.Multiply(rotation, scaled);
            }
        }
        if (d.rotationAngle != 0.0f) {
            vyk::Matrix spin;
            spin.SetAxisAngle(d.rotationAxis, d.rotationAngle);
            m.PreMultiply(spin);
        }
        // Set after the rotations, so they turn the model about its own origin and do not swing
        // its position.
        m.SetTranslation(p);
        vyk::RenderContext* context = nullptr;
        // A particle with its own context keeps that context's colours and frames from draw to
        // draw and needs only the new transform. Others get a context for this frame.
        if (Has(ModelRenderDynamic) && C.renderDynamic->context) {
            context = C.renderDynamic->context;
            if (C.renderDynamic->changed) {
                context->SetRenderData(nullptr);
                C.renderDynamic->changed = false;
            }
            context->SetWorldTransform(m);
        } else if (vyk::RenderDevice* device = vyk::RenderDevice::Instance()) {
            const uint32_t mask = Has(ModelRenderDynamic) ? kPRenderContextMask : ~uint32_t{kPClearedDrawFlag};
            context = device->CreateFrameRenderContext(m, mask, nullptr, nullptr);
        }
        if (context)
            d.model->Draw(context, false, 1);
    }
    if (Has(LineDraw)) {
        // The previous position is kept without the draw offset, as the position is, so the difference
        // needs none.
        Vec3 back = C.lineDraw->previousPosition - position;
        if (std::fabs(back.x) > kStillEpsilon || std::fabs(back.y) > kStillEpsilon ||
            std::fabs(back.z) > kStillEpsilon) {
            // The streak has a fixed length of 2 whatever the speed. After a move along +x, back
            // is (-1, 0, 0) and the line runs from p.x - 2 to p.x. The test above keeps a move of
            // zero length from being normalised.
            back.Normalize();
            const float* c = AttrOf<PAttrLineDraw>().colour;
            if (vyk::RenderDevice* device = vyk::RenderDevice::Instance())
                device->DrawLine(p + back * 2.0f, p, Vec4{c[0], c[1], c[2], c[3]});
        }
    }
}

// Moves the timed values on by a span s. AdvanceBody calls it for each stretch between events and
// contacts, so the values add up over the step whatever pieces it is cut into.
template <class Mask>
template <uint64_t kMay>
void MaskedParticle<Mask>::ApplyTimedChanges(float s)
{
    using namespace ParticleAttr;
    if (Has<kMay>(SpriteColorChange))
        C.spriteColor->elapsed += s;
    if (Has<kMay>(SpriteScale) && C.spriteScale->scaling)
        C.spriteDraw->scale = C.spriteDraw->scale + C.spriteScale->scaleRate * s;
    if (Has<kMay>(SpriteSpin) && C.spriteSpin->spinning) {
        // The rate changes first and the angle uses the new rate: a rate of 2 with acceleration 1
        // over 0.5 becomes 2.5 and adds 1.25 to the angle.
        C.spriteSpin->spinRate += s * C.spriteSpin->spinAcceleration;
        C.spriteDraw->rotation += s * C.spriteSpin->spinRate;
    }
    // The model's texture animation and colour change, looked into only for a type that has one of them.
    if (Has<kMay>(ModelTextureAnimation) || Has<kMay>(ModelChangeColor))
        ApplyModelChanges(s);
    if (Has<kMay>(ModelScale))
        C.modelDraw->scale = C.modelDraw->scale + C.modelScale->scaleRate * s;
    if (Has<kMay>(ModelSpin)) {
        C.modelSpin->spinRate += s * C.modelSpin->spinAcceleration;
        C.modelDraw->rotationAngle += s * C.modelSpin->spinRate;
    }
    // On the first pass AdvanceBody has not yet added the move, so this is where the stretch
    // began; Draw points the streak towards it.
    if (Has<kMay>(LineDraw))
        C.lineDraw->previousPosition = position;
}

// Moves on the texture animation and the colour change of a model and sends the results to the
// particle's own render context. In both, a direction of 1 runs forward, -1 runs back and 0 has
// finished.
template <class Mask>
void MaskedParticle<Mask>::ApplyModelChanges(float s)
{
    using namespace ParticleAttr;
    vyk::RenderContext* context = Allows(ModelRenderDynamic) && C.renderDynamic ? C.renderDynamic->context : nullptr;
    const bool withModel = Allows(ModelDraw) && C.modelDraw && C.modelDraw->model;
    if (Has(ModelTextureAnimation) && withModel && C.textureAnimation->direction != 0.0f) {
        const PAttrModelTextureAnimation& anim = AttrOf<PAttrModelTextureAnimation>();
        PAttrModelTextureAnimation::Data& d = *C.textureAnimation;
        d.framePosition += s * d.direction * d.speed;
        // At the end a single play stops one before the limit, a loop goes back by one length, and
        // otherwise the position is mirrored. With a limit of 8 and a position of 8.3 these give
        // 7, 0.3 and 7.69. The 0.01 keeps a position of exactly 8 below the limit after mirroring.
        if (d.framePosition >= d.frameLimitFloat) {
            if (anim.playOnce) {
                d.direction = 0.0f;
                d.framePosition = d.frameLimitFloat - 1.0f;
            } else if (anim.loop) {
                d.framePosition -= d.frameLimitFloat;
            } else {
                d.direction = -1.0f;
                d.framePosition = 2.0f * d.frameLimitFloat - d.framePosition - 0.01f;
            }
        } else if (d.framePosition < 0.0f) {
            d.framePosition = -d.framePosition;
            d.direction = 1.0f;
        }
        const int32_t frame = std::clamp(static_cast<int32_t>(d.framePosition), 0, std::max(0, d.frameLimit));
        // The context is touched only when the whole frame number changes, so Draw is not told of
        // a change on each small step.
        if (frame != d.currentFrame && context) {
            context->SetTextureFrame(anim.material, frame, 0);
            C.renderDynamic->changed = true;
            d.currentFrame = frame;
        }
    }
    if (Has(ModelChangeColor) && withModel && C.changeColor->direction != 0.0f) {
        const PAttrModelChangeColor& change = AttrOf<PAttrModelChangeColor>();
        PAttrModelChangeColor::Data& d = *C.changeColor;
        float span = s;
        bool waiting = false;
        // When the wait ends inside this span, only the part after it counts: a wait of 0.3 with a
        // span of 0.5 leaves -0.2, so the change moves on by 0.2. The value then stays negative
        // and the wait is not entered again.
        if (d.waitLeft > 0.0f) {
            d.waitLeft -= s;
            if (d.waitLeft <= 0.0f)
                span = -d.waitLeft;
            else
                waiting = true;
        }
        if (!waiting && context) {
            d.elapsed += d.direction * span;
            // Setting the direction to 0 also keeps the blend below from overwriting the target
            // colours, and ends the change for later steps.
            const auto targets = [&] {
                d.direction = 0.0f;
                SetLayerColours(context, change.material, change.targetAmbient, change.targetDiffuse,
                                change.targetEmissive);
            };
            // Written as a negation so that 0, a negative time and a NaN all take this branch,
            // before the division further down.
            if (!(d.changeTime > 0.0f)) {
                // Nothing to move through: the target colours at once.
                targets();
            } else if (d.elapsed >= d.changeTime) {
                if (change.playOnce)
                    targets();
                else if (change.loop)
                    d.elapsed -= d.changeTime;
                else {
                    d.direction = -1.0f;
                    // Mirrored at the end: with a change time of 2, an elapsed time of 2.3 becomes
                    // 1.7 on the way back, which is a blend factor of 0.85.
                    d.elapsed = 2.0f * d.changeTime - d.elapsed;
                }
            } else if (d.elapsed < 0.0f) {
                d.elapsed = -d.elapsed;
                d.direction = 1.0f;
            }
            if (d.direction != 0.0f) {
                const float g = d.elapsed / d.changeTime;
                float ambient[4], diffuse[4], emissive[4];
                for (int32_t k = 0; k < 4; ++k) {
                    ambient[k] = change.startAmbient[k] + g * d.ambientDelta[k];
                    diffuse[k] = change.startDiffuse[k] + g * d.diffuseDelta[k];
                    emissive[k] = change.startEmissive[k] + g * d.emissiveDelta[k];
                }
                SetLayerColours(context, change.material, ambient, diffuse, emissive);
            }
            C.renderDynamic->changed = true;
        }
    }
}

// Uses the full allowed mask, so it suits a particle of whichever step kind the type was given.
template <class Mask>
void MaskedParticle<Mask>::Advance(float t, float s)
{
    AdvanceOf<kAllowed>(t, s);
}

template <class Mask>
template <uint64_t kMay>
void MaskedParticle<Mask>::AdvanceOf(float t, float s)
{
    AdvanceBody<kMay>(t, s);
}

// Chooses between building the motion into the calling step and calling the shared function; both
// run the same AdvanceBody.
template <class Mask>
template <uint64_t kMay, bool kInline>
void MaskedParticle<Mask>::AdvanceIn(float t, float s)
{
    if constexpr (kInline)
        AdvanceBody<kMay>(t, s);
    else
        AdvanceOf<kMay>(t, s);
}

// Moves the particle over the span s starting at time t. Each round of the outer loop works out
// forces and a move, shortens both at a contact, applies them, and then starts again with what is
// left of the span. It returns when a round has no contact, when the particle dies or when the
// contact limit is reached.
template <class Mask>
template <uint64_t kMay>
void MaskedParticle<Mask>::AdvanceBody(float t, float s)
{
    using namespace ParticleAttr;
    GameEffectState& state = *C.state;
    // Each test reads the bound type's presence bit where it stands, one instruction; spawning binds this
    // particle again before it returns, so the bits are this particle's throughout. Bits copied out at the
    // start were split into a register or a stack slot per attribute at every call, dearer than the tests.
    // Surfaces that meet at a sharp angle can give contact after contact, each a sliver of the span; the
    // span ends after this many rather than running on.
    constexpr int32_t kMaxContacts = 32;
    for (int32_t contacts = 1;; ++contacts) {
        // 1, 2: forces.
        const Vec3 v = velocity;
        // Collects the change of velocity for the span. Half of it goes into the move, which so
        // uses the mean velocity: 10 with a change of -2 over 0.5 moves 4.5.
        Vec3 dv;
        // The direction is made unit length, so the pull is equally strong at each distance.
        if (Has<kMay>(Attractor))
            dv = dv + (*C.attractor->position - position).Normalized() * (C.attractor->force * s);
        if (Has<kMay>(Resistance)) {
            // The resistance acts on the mean of the old and new velocity, which gives this
            // quotient: k of 0.5 takes away 0.4 of the velocity. For k of 0 or more the quotient
            // stays below 2, so a long span may reverse the velocity but cannot increase the
            // speed.
            const float k = C.resistance->resistance * s;
            dv = dv - v * (k / (k * 0.5f + 1.0f));
        }
        if (Has<kMay>(CommonResistance)) {
            // The effect's state holds the factor for a span of stepTime. Events and contacts cut
            // spans to other lengths, and for those it is worked out again.
            float factor = state.resistanceStep;
            if (s != state.stepTime) {
                const float k =
                    static_cast<const PEAttrCommonResistance&>(*C.effectAttrs->Item(EffectAttr::CommonResistance))
                        .resistance *
                    s;
                factor = k / (k * 0.5f + 1.0f);
            }
            dv = dv - v * factor;
        }
        if (Has<kMay>(Gravity))
            dv = dv + C.gravity->acceleration * s;
        if (Has<kMay>(CommonGravity)) {
            if (s == state.stepTime)
                dv = dv + state.gravityStep;
            else
                dv = dv + static_cast<const PEAttrCommonGravity&>(*C.effectAttrs->Item(EffectAttr::CommonGravity))
                                  .gravity *
                              s;
        }
        // 3, 4
        Vec3 move = (v + dv * 0.5f) * s;
        // Shakes the move but not the velocity, so it does not build up speed. A jitter of 10 over
        // a span of 0.1 shifts each axis by up to 0.5 either way.
        if (Has<kMay>(Jitter)) {
            const float j = AttrOf<PAttrJitter>().jitter * s;
            move.x += (RandomU() - 0.5f) * j;
            move.y += (RandomU() - 0.5f) * j;
            move.z += (RandomU() - 0.5f) * j;
        }
        // 5: contacts, each cutting the span at its own.
        bool collided = false;
        float remaining = 0.0f;
        // Cuts the move at a level floor. Only a particle that starts at or above h and would end
        // below it counts, so move.z is negative here and the division is sound. Later tests see
        // the move and span as already cut.
        const auto floorAt = [&](float h, float lift) {
            if (!(h <= position.z && position.z + move.z < h))
                return;
            // The part of the move made before contact: from z 2 with a move of -4 and a floor at
            // 0, f is 0.5.
            const float f = (h - position.z) / move.z;
            move.x *= f;
            move.y *= f;
            dv.x *= f;
            dv.y *= f;
            move.z = h - position.z + lift;
            // Chosen so that adding it to the old velocity reverses the vertical speed at contact.
            // With v.z -10, dv.z -2 and f 0.5 the contact speed is -11; dv.z becomes 21 and the
            // new speed is 11.
            dv.z = -2.0f * v.z - f * dv.z;
            collided = true;
            // Must come before s is shortened, since both lines use the old span.
            remaining = s - f * s;
            s = f * s;
        };
        if (Has<kMay>(ZCollide))
            floorAt(state.zFloor, 0.0f);
        if (Has<kMay>(TerrainZCollide))
            floorAt(C.terrainZ->floorHeight, 0.1f);
        if (Has<kMay>(TerrainCollide) && C.terrainCollide->usesCollision) {
            const PAttrTerrainCollide& collide = AttrOf<PAttrTerrainCollide>();
            Vec3 hit;
            vyk::ProbeResult result;
            if (vyk::ProbeLineDelta(position, move, &hit, nullptr, &result, ParticleProbeFilter(collide.collideType),
                                    kPProbeOption)) {
                // The fraction is taken along the longest axis of the move, where the division is
                // most exact and the divisor is 0 only if the whole move is.
                const float ax = std::fabs(move.x), ay = std::fabs(move.y), az = std::fabs(move.z);
                float f = 0.0f;
                if (ax >= ay && ax >= az)
                    f = (hit.x - position.x) / move.x;
                else if (ay >= az)
                    f = (hit.y - position.y) / move.y;
                else
                    f = (hit.z - position.z) / move.z;
                f = std::clamp(f, 0.0f, 1.0f);
                // A move of zero length gives 0 / 0, and clamp hands a NaN back unchanged, so it
                // is caught here.
                if (!(f == f))
                    f = 0.0f;
                // Stops at the hit but slightly above it, so the next stretch does not start on
                // the surface.
                move = hit - position + Vec3{0.0f, 0.0f, 0.1f};
                // The velocity at the moment of contact. For w (3, 0, -4) and a normal (0, 0, 1),
                // reflecting gives (3, 0, 4), while the other kind keeps only the part along the
                // normal, (0, 0, 4).
                const Vec3 w = v + dv * f;
                const Vec3& n = result.normal;
                const Vec3 bounced =
                    collide.bounce == PAttrTerrainCollide::kReflect ? w - n * (2.0f * w.Dot(n)) : n * -w.Dot(n);
                // Expressed as a change from v because the pass below adds dv to the velocity;
                // this replaces the forces gathered so far.
                dv = bounced - v;
                collided = true;
                remaining = s - f * s;
                s = f * s;
            }
        }
        if (Has<kMay>(AttractorCollide) && C.attractor &&
            SegmentHitsSphere(position, move, *C.attractor->position, *C.attractorCollide->radius)) {
            // The move is not cut at the sphere: the whole span is used, and the contact's effects
            // follow at its end. The next round has no length, for which SegmentHitsSphere returns
            // false.
            collided = true;
            remaining = 0.0f;
        }
        // 6: the pass; a contact at zero span runs it once more without moving again.
        for (bool first = true;; first = false) {
            if (Has<kMay>(TriggerDeath) && state.triggered) {
                Die(t, s);
                return;
            }
            if (Has<kMay>(TriggerSpawn) && state.triggered) {
                const PAttrTriggerSpawn& spawn = AttrOf<PAttrTriggerSpawn>();
                if (spawn.chance >= RandomU() && spawn.spawnList.Count() > 0)
                    SpawnFrom(spawn.spawnList, spawn.spawnCount, t, s);
            }
            // Comes before the move, so LineDraw can store the position the stretch started from.
            ApplyTimedChanges<kMay>(s);
            if (first) {
                position = position + move;
                velocity = velocity + dv;
            }
            if (!collided)
                return;
            // Noted before s is replaced by the time left after the contact.
            const bool zero = s == 0.0f;
            t += s;
            s = remaining;
            if (Has<kMay>(CollideSound)) {
                const PAttrCollideSound& sound = AttrOf<PAttrCollideSound>();
                PlaySound(sound.sound, sound.chance);
            }
            if (Has<kMay>(CollideSpawn)) {
                const PAttrCollideSpawn& spawn = AttrOf<PAttrCollideSpawn>();
                if (spawn.chance >= RandomU() && spawn.spawnList.Count() > 0)
                    SpawnFrom(spawn.spawnList, spawn.spawnCount, t, s);
            }
            // Comes after the collision spawn, so particles spawned by the contact take the
            // velocity as it was before this factor.
            if (Has<kMay>(CollideEnergy))
                velocity = velocity * Drawn(AttrOf<PAttrCollideEnergy>().energy);
            // With a count of 3 the third contact kills the particle. The decrement runs only for
            // types with the attribute.
            if (Has<kMay>(CollideDeath) && --C.collideDeath->collisionsLeft == 0) {
                Die(t, s);
                return;
            }
            // A contact that used up some time leads to a new round with fresh forces for the rest
            // of the span.
            if (!zero) {
                if (contacts >= kMaxContacts)
                    return;
                break;
            }
            // A contact at zero span would repeat in the same place without using time. The second
            // pass instead spends the remaining time on the timed changes alone and then returns.
            collided = false;
        }
    }
}

// Plays the death sound, spawns with the time s left in the step, and marks the particle. The
// object itself stays, so callers must return straight after this and not move it further.
template <class Mask>
void MaskedParticle<Mask>::Die(float t, float s)
{
    using namespace ParticleAttr;
    if (Has(DeathSound)) {
        const PAttrDeathSound& sound = AttrOf<PAttrDeathSound>();
        PlaySound(sound.sound, sound.chance);
    }
    if (Has(DeathSpawn)) {
        const PAttrDeathSpawn& spawn = AttrOf<PAttrDeathSpawn>();
        if (spawn.chance >= RandomU() && spawn.spawnList.Count() > 0)
            SpawnFrom(spawn.spawnList, spawn.spawnCount, t, s);
    }
    dead = true;
}

// Tells whether a move d from start meets the sphere, by projecting the centre onto the path. A
// centre level with the start or behind it counts as a miss, even when the start is already inside
// the sphere.
template <class Mask>
bool MaskedParticle<Mask>::SegmentHitsSphere(const Vec3& start, const Vec3& d,
                                                                        const Vec3& centre, float radius)
{
    float a[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
    std::sort(a, a + 3);
    // An estimate of the length without a square root: (4, 3, 0) gives 4 + 0.34375 * 3 = 5.03125
    // instead of 5.
    const float length = a[2] + 0.34375f * a[1] + 0.25f * a[0];
    if (length == 0.0f)
        return false;
    const Vec3 toCentre = centre - start;
    const float along = toCentre.Dot(d) / length;
    if (along <= 0.0f)
        return false;
    // Squared radius less the squared distance of the centre from the line; below 0 the whole line
    // passes by.
    if (radius * radius - (toCentre.LengthSquared() - along * along) < 0.0f)
        return false;
    if (along < length)
        return true;
    // The nearest point lies beyond the end, so only the end point can be inside. A move (4, 0, 0)
    // from the origin towards a centre at (6, 1, 0) ends at a squared distance of 5: a miss for
    // radius 2, a hit for radius 3.
    return (start + d - centre).LengthSquared() <= radius * radius;
}

// Joins binding and updating in one call. A class whose mask has kOwnStep can skip the choice of
// step when the context is still laid out for the same type; in other cases the usual pair runs.
template <class Mask>
void MaskedParticle<Mask>::BindAndUpdate(vyk::ParticleEffectImpl* effect, float t, float dt)
{
    if constexpr (requires { Mask::kOwnStep; }) {
        // The type's layout and step as the sprite algorithm's last Bind left them, unless the type was
        // finalised again since.
        if (C.oneBodyType == type && C.presence[0] == type->particlePresence[0] &&
            C.presence[1] == type->particlePresence[1]) {
            SimpleStep(effect, t, dt);
            return;
        }
    }
    BindIn(effect);
    UpdateIn(t, dt);
}

// Must use the same mask as the kSimpleStep case in UpdateIn, since PlaceBlocks names a type for
// this path only when that step fits it. The motion is built into the step here.
template <class Mask>
void MaskedParticle<Mask>::SimpleStep(vyk::ParticleEffectImpl* effect, float t, float dt)
{
    constexpr uint64_t kSimple = kAllowed & ~kRare & ~kShaped;
    BindSame<kSimple>(effect);
    UpdateBody<kSimple, true>(t, dt);
}

// The template bodies live in this source file, so each mask used elsewhere has to be instantiated
// here; a new one needs both its particle class and its algorithm.
template class MaskedParticle<ModelMask>;
template class MaskedParticle<SpriteMask>;
template class MaskedParticle<GeneralMask>;
template class MaskedParticleAlg<MaskedParticle<ModelMask>>;
template class MaskedParticleAlg<MaskedParticle<SpriteMask>>;
template class MaskedParticleAlg<MaskedParticle<GeneralMask>>;
