// The sounds, the contact cap, the bounds, the sprite changes, the trail and normal axes and the common
// forces of the general particle, each on one particle run by hand.

#include "game/particles/EffectAttrs.h"
#include "game/particles/Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.h"
#include "game/particles/tests/GameEffectFixture.h"
#include "tests/support/FakePixmap.h"
#include "vykRender/device/Sprite.h"
#include "vykRender/texture/Pixmap.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace stepextra {

using namespace gamefxtest;
using General = Particle_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx;

template <class Attr>
Attr& Enable(ParticleType& type)
{
    Attr& attr = static_cast<Attr&>(*type.particleAttrs->Item(Attr::kIndex));
    attr.enabled = true;
    return attr;
}

void Fixed(float out[2], float value)
{
    out[0] = value;
    out[1] = value;
}

// Where each play of a recording sound started, in order.
struct PlayLog {
    std::vector<Vec3> at;
};

// An instance that is over as soon as it starts, writing down where it was played.
class RecordingInst final : public vyk::SoundInst {
public:
    RecordingInst(vyk::Sound* owner, PlayLog* log) : SoundInst(false), sound(owner), log(log) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return sound.Get(); }
    void Start() override { log->at.push_back(Position()); }
    void Stop() override {}
    bool IsPlaying() override { return false; }

    vyk::RefCountPtr<vyk::Sound> sound;
    PlayLog* log;
};

class RecordingSound final : public vyk::Sound {
public:
    explicit RecordingSound(PlayLog* log) : Sound(vyk::Symbol::FromText("recorded")), log(log) {}
    bool LoadData() override { return true; }
    vyk::SoundInst* NewInstance() override { return new RecordingInst(this, log); }

    PlayLog* log;
};

// A sprite that remembers the pixmap and blend it was made from and counts the sprites alive.
class NoteSprite final : public vyk::SpriteRenderModel {
public:
    NoteSprite(vyk::Pixmap* from, int32_t blendMode) : pixmap(from), blend(blendMode) { ++alive; }
    ~NoteSprite() override { --alive; }
    void DrawOriented(const Vec3&, const Vec3&, const Vec3&, const vyk::Vec4&, float, float, float) override {}
    void DrawBillboardNoAngle(const Vec3&, const vyk::Vec4&, float, float, float, float) override {}
    void DrawBillboard(const Vec3&, const vyk::Vec4&, float, float, float) override {}
    void DrawSquare(const Vec3&, const vyk::Vec4&, float) override {}

    vyk::Pixmap* pixmap;
    int32_t blend;
    static inline int32_t alive = 0;
};

class NoteSpriteBuilder final : public vyk::SpriteBuilder {
public:
    vyk::SpriteRenderModel* CreateSprite3(vyk::Pixmap* pixmap, vyk::Pixmap*, int32_t blendMode) override
    {
        return new NoteSprite(pixmap, blendMode);
    }
    vyk::SpriteRenderModel* CreateSprite2(vyk::Pixmap* pixmap, int32_t blendMode) override
    {
        ++made;
        return new NoteSprite(pixmap, blendMode);
    }

    static inline int32_t made = 0;
};

class SpriteDevice final : public vyk::RecordingRenderDevice {
public:
    SpriteDevice() { SetBuilders(nullptr, new NoteSpriteBuilder); }
};

class ParticleStepExtraTest : public GameEffectTest {
protected:
    void SetUp() override
    {
        services = {EngineService::Sounds};
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        GameEffectTest::SetUp();
        vyk::RenderDevice::SetInstance(&sprites);
        database = std::make_unique<GameParticleDatabase>();
        NoteSprite::alive = 0;
        // Sounds join the sound manager's registry, so this one comes after the manager.
        sound = new RecordingSound(&plays);
    }
    void TearDown() override
    {
        Kill();
        extra.clear();
        database.reset();
        sound.Release();
        GameEffectTest::TearDown();
        EXPECT_EQ(NoteSprite::alive, 0) << "a sprite reference was lost";
    }

    RefCountPtr<ParticleType> Type()
    {
        RefCountPtr<ParticleType> type(ParticleType::Create(*database));
        type->simOnDraw = false;
        type->maxParticles = 100;
        return type;
    }
    // Finalises the type, runs the fill-ins that finalising would undo, then constructs, binds and bears
    // one particle at time 0.
    General& Bear(ParticleType& type, const Vec3& at, const Vec3& moving, const std::function<void()>& fill = {})
    {
        type.Finalise();
        if (fill)
            fill();
        owner = Make(type);
        memory.assign(size_t(type.particleSize) / 8 + 1, 0);
        // Whichever algorithm the type's attributes choose, the general one runs it: the specialised ones
        // trace as it does, and these tests read its record.
        particle = static_cast<General*>(General::Construct(memory.data(), &type, &at, &moving));
        Rebind();
        particle->Birth(0.0f);
        return *particle;
    }
    void Rebind() { particle->Bind(owner->impl); }
    void Update(float t, float dt)
    {
        Rebind();
        particle->Update(t, dt);
        Rebind();
    }
    void Kill()
    {
        if (!particle)
            return;
        Rebind();
        particle->~General();
        particle = nullptr;
        owner.Release();
    }
    GameEffectState& State() { return *static_cast<GameParticleEffectImpl*>(owner->impl)->state; }
    static const ParticleContext& Ctx() { return g_particleContext; }

    SpriteDevice sprites;
    PlayLog plays;
    RefCountPtr<vyk::Sound> sound;
    std::unique_ptr<GameParticleDatabase> database;
    std::vector<RefCountPtr<ParticleType>> extra;
    RefCountPtr<GameParticleEffect> owner;
    std::vector<uint64_t> memory;
    General* particle = nullptr;
};

TEST_F(ParticleStepExtraTest, SoundsPlayAtTheParticleOnBirthContactAndDeath)
{
    struct Case {
        const char* label;
        int32_t attribute;
        float chance;
        Vec3 at, moving;
        float span;
        std::vector<Vec3> expected;
    };
    const Case cases[] = {
        {"birth, where it is born", ParticleAttr::BirthSound, 1.0f, {1, 2, 3}, {10, 0, 0}, 0.0f, {{1, 2, 3}}},
        {"death after a second, where it died", ParticleAttr::DeathSound, 1.0f, {0, 0, 5}, {2, 0, 0}, 3.0f,
         {{2, 0, 5}}},
        {"contact with the floor, at the contact", ParticleAttr::CollideSound, 1.0f, {0, 0, 2}, {1, 0, -4}, 1.0f,
         {{0.5f, 0, 0}}},
        {"a chance of 0 plays nothing", ParticleAttr::DeathSound, 0.0f, {0, 0, 5}, {2, 0, 0}, 3.0f, {}},
        {"nor at contact", ParticleAttr::CollideSound, 0.0f, {0, 0, 2}, {1, 0, -4}, 1.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        plays.at.clear();
        RefCountPtr<ParticleType> type = Type();
        Enable<PAttrLifetime>(*type);
        Enable<PAttrZCollide>(*type);
        PAttrBirthSound& birth = Enable<PAttrBirthSound>(*type);
        PAttrDeathSound& death = Enable<PAttrDeathSound>(*type);
        PAttrCollideSound& collide = Enable<PAttrCollideSound>(*type);
        // Only the sound of the case resolves; the others are on but play nothing.
        Bear(*type, c.at, c.moving, [&] {
            if (c.attribute == ParticleAttr::BirthSound) {
                birth.sound = sound;
                birth.chance = c.chance;
            } else if (c.attribute == ParticleAttr::DeathSound) {
                death.sound = sound;
                death.chance = c.chance;
            } else {
                collide.sound = sound;
                collide.chance = c.chance;
            }
        });
        if (c.span > 0.0f)
            Update(0.0f, c.span);
        ASSERT_EQ(plays.at.size(), c.expected.size());
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_NEAR(plays.at[k].x, c.expected[k].x, 1e-5f);
            EXPECT_NEAR(plays.at[k].y, c.expected[k].y, 1e-5f);
            EXPECT_NEAR(plays.at[k].z, c.expected[k].z, 1e-5f);
        }
        Kill();
    }
}

TEST_F(ParticleStepExtraTest, ASpanEndsAfterThirtyTwoContacts)
{
    // With no floor below, the floor is 1 under the particle, and every contact leaves it 0.1 above it;
    // strong gravity over a long span brings it back under at once, contact after contact.
    RefCountPtr<ParticleType> type = Type();
    Enable<PAttrTerrainZCollide>(*type).probeLength = 1.0f;
    Enable<PAttrGravity>(*type).acceleration = Vec3{0, 0, -10};
    PAttrCollideSound& collide = Enable<PAttrCollideSound>(*type);
    Enable<PAttrCollideDeath>(*type).maxCollisions = 100;
    Bear(*type, {0, 0, 1}, {}, [&] {
        collide.sound = sound;
        collide.chance = 1.0f;
    });
    Update(0.0f, 100.0f);
    EXPECT_EQ(plays.at.size(), 32u);
    EXPECT_EQ(Ctx().collideDeath->collisionsLeft, 100 - 32);
    EXPECT_FALSE(particle->dead);
    EXPECT_NEAR(particle->position.z, 0.1f, 1e-5f);
}

TEST_F(ParticleStepExtraTest, TheBoundsGrowByTheSpriteAndTheModel)
{
    class Ball final : public vyk::Model {
    public:
        Ball() : Model(vyk::Symbol(), nullptr) {}
        bool IsFogged() const override { return false; }
        bool GetBoundingSphere(Vec3* centre, float* radius) override
        {
            *centre = Vec3{0, 0, 1};
            *radius = 2.0f;
            return true;
        }
    };
    RefCountPtr<vyk::Model> ball{new Ball()};
    RefCountPtr<vyk::Pixmap> texture{new vyktest::FakePixmap()};
    struct Case {
        const char* label;
        bool sprite, point, model;
        float before;
        float expected;
    };
    // The particle stands at (3, 4, 0), 25 from the centre squared; sprite scale 2 (full) and model scale
    // (1, 3, 2).
    const Case cases[] = {
        {"point sprite: a quarter of x squared, twice", true, true, false, 0.0f, 25.0f + 2.0f * 1.0f},
        {"billboard: half extents x and y squared, twice", true, false, false, 0.0f, 25.0f + 2.0f * 2.0f},
        {"model: its sphere moved and scaled by the largest axis", false, false, true, 0.0f,
         9.0f + 16.0f + 1.0f + 36.0f},
        {"both: the larger", true, false, true, 0.0f, 62.0f},
        {"a larger bound stays", true, true, true, 500.0f, 500.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefCountPtr<ParticleType> type = Type();
        PAttrSpriteDraw* draw = nullptr;
        PAttrModelDraw* model = nullptr;
        if (c.sprite) {
            draw = &Enable<PAttrSpriteDraw>(*type);
            Fixed(draw->scale, 2.0f);
            draw->pointSprite = c.point;
        }
        if (c.model) {
            model = &Enable<PAttrModelDraw>(*type);
            Fixed(model->initScale, 1.0f);
            model->initScaleRatio = Vec3{1, 3, 2};
        }
        Bear(*type, {3, 4, 0}, {}, [&] {
            if (draw)
                draw->texture = texture;
            if (model)
                model->model = ball;
        });
        State().boundCentre = Vec3{};
        State().maxDistSq = c.before;
        Update(0.0f, 0.0f);
        EXPECT_NEAR(State().maxDistSq, c.expected, 1e-4f);
        Kill();
    }
}

TEST_F(ParticleStepExtraTest, TriggersChangeTheSpriteOnceAndTheFirstTriggerWins)
{
    RefCountPtr<vyk::Pixmap> own{new vyktest::FakePixmap()}, first{new vyktest::FakePixmap()}, second{new vyktest::FakePixmap()};
    struct Case {
        const char* label;
        bool triggered, triggered2;
        vyk::Pixmap* expected;
        int32_t madeInTwoSteps;
    };
    const Case cases[] = {
        {"no trigger keeps the particle's own sprite", false, false, own.Get(), 1},
        {"the first trigger", true, false, first.Get(), 2},
        {"the second trigger", false, true, second.Get(), 2},
        // Each replaces the other's sprite, in every step that both stay set.
        {"both: the first trigger's change stays", true, true, first.Get(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefCountPtr<ParticleType> type = Type();
        PAttrSpriteDraw& draw = Enable<PAttrSpriteDraw>(*type);
        draw.blendMode = 1;
        PAttrChangeSpriteOnTrigger& change = Enable<PAttrChangeSpriteOnTrigger>(*type);
        PAttrChangeSpriteOnTrigger2& change2 = Enable<PAttrChangeSpriteOnTrigger2>(*type);
        NoteSpriteBuilder::made = 0;
        Bear(*type, {}, {}, [&] {
            draw.texture = own;
            change.texture = first;
            change2.texture = second;
        });
        State().triggered = c.triggered;
        State().triggered2 = c.triggered2;
        Update(0.0f, 0.1f);
        const auto* now = static_cast<const NoteSprite*>(Ctx().spriteDraw->sprite);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->pixmap, c.expected);
        EXPECT_EQ(now->blend, 1);
        // The replaced sprites went with their last reference.
        EXPECT_EQ(NoteSprite::alive, 1);
        // A single trigger that stays set changes nothing more; with both, the two changes take turns
        // again and the first trigger's is still the one that stays.
        Update(0.1f, 0.1f);
        if (!(c.triggered && c.triggered2)) {
            EXPECT_EQ(Ctx().spriteDraw->sprite, now);
        }
        EXPECT_EQ(static_cast<const NoteSprite*>(Ctx().spriteDraw->sprite)->pixmap, c.expected);
        EXPECT_EQ(NoteSprite::alive, 1);
        EXPECT_EQ(NoteSpriteBuilder::made, c.madeInTwoSteps);
        Kill();
        EXPECT_EQ(NoteSprite::alive, 0);
    }
}

TEST_F(ParticleStepExtraTest, TheTrailTrailsTheStepsMotion)
{
    RefCountPtr<ParticleType> type = Type();
    Enable<PAttrSpriteDraw>(*type);
    PAttrSpriteTrail& trail = Enable<PAttrSpriteTrail>(*type);
    trail.count = 7;
    trail.spacing = 0.1f;
    trail.scaleFactor = 0.5f;
    Bear(*type, {0, 0, 0}, {4, 0, -2});
    const PAttrSpriteTrail::Data& d = *Ctx().spriteTrail;
    EXPECT_EQ(d.count, 7);
    EXPECT_EQ(d.scaleFactor, 0.5f);
    EXPECT_EQ(d.colourFactor[3], 0.7f);
    EXPECT_EQ(d.trailStep.x, 0.0f);
    // Moved (2, 0, -1) in 0.5 s: the trail steps back along it by 0.1 s of that motion.
    Update(0.0f, 0.5f);
    EXPECT_NEAR(d.previousPosition.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.trailStep.x, -0.4f, 1e-5f);
    EXPECT_NEAR(d.trailStep.z, 0.2f, 1e-5f);
    Update(0.5f, 0.0f);
    EXPECT_EQ(d.trailStep.x, 0.0f);
    EXPECT_EQ(d.trailStep.z, 0.0f);
}

TEST_F(ParticleStepExtraTest, TheNormalSpansTwoAxesAcrossIt)
{
    struct Case {
        const char* label;
        int32_t kind;
        Vec3 normal, moving;
        Vec3 first, second;
    };
    const Case cases[] = {
        // n = z; the smallest component is x and y at once: y. a = z x y = -x; b = z x -x = -y.
        {"the given normal, z", 0, {0, 0, 5}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}},
        // n = x; y and z tie and neither is strictly smaller than the other: z. a = x x z = -y; b = x x -y = -z.
        {"the velocity, x", 1, {0, 0, 1}, {3, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        // n = y; x and z tie: z again. a = y x z = x; b = y x x = -z.
        {"the given normal, y", 0, {0, 2, 0}, {}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefCountPtr<ParticleType> type = Type();
        Enable<PAttrSpriteDraw>(*type);
        PAttrSpriteNormal& normal = Enable<PAttrSpriteNormal>(*type);
        normal.normalKind = c.kind;
        normal.normal = c.normal;
        Bear(*type, {}, c.moving);
        const PAttrSpriteNormal::Data& d = *Ctx().spriteNormal;
        EXPECT_EQ(Ctx().spriteDraw->drawKind, PAttrSpriteDraw::kOriented);
        for (const auto& [got, want] : {std::pair{d.firstAxis, c.first}, std::pair{d.secondAxis, c.second}}) {
            EXPECT_NEAR(got.x, want.x, 1e-6f);
            EXPECT_NEAR(got.y, want.y, 1e-6f);
            EXPECT_NEAR(got.z, want.z, 1e-6f);
        }
        Kill();
    }
}

TEST_F(ParticleStepExtraTest, CommonForcesComePrecomputedOnlyForAFullStep)
{
    struct Case {
        const char* label;
        float span;
        float vx, vz;
    };
    // Precomputed values that the attribute values would not give, to tell the two paths apart: a full
    // step takes them, a shorter span works from the attributes (gravity -10, resistance 2: k = 0.5,
    // factor 0.4).
    const Case cases[] = {
        {"a full step", 0.5f, 10.0f * (1.0f - 0.25f), -3.0f},
        {"a shorter span", 0.25f, 10.0f * (1.0f - 0.4f), -2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RefCountPtr<ParticleType> type = Type();
        Enable<PAttrCommonGravity>(*type);
        Enable<PAttrCommonResistance>(*type);
        auto& gravity = static_cast<PEAttrCommonGravity&>(*type->effectAttrs->Item(EffectAttr::CommonGravity));
        auto& resistance =
            static_cast<PEAttrCommonResistance&>(*type->effectAttrs->Item(EffectAttr::CommonResistance));
        gravity.enabled = true;
        gravity.gravity = Vec3{0, 0, -10};
        resistance.enabled = true;
        resistance.resistance = 2.0f;
        Bear(*type, {}, {10, 0, 0});
        GameEffectState& state = State();
        state.stepTime = 0.5f;
        state.gravityStep = Vec3{0, 0, -3};
        state.resistanceStep = 0.25f;
        Update(0.0f, c.span);
        EXPECT_NEAR(particle->velocity.x, c.vx, 1e-5f);
        EXPECT_NEAR(particle->velocity.z, c.vz, 1e-5f);
        Kill();
    }
}

} // namespace stepextra
