/*
 * Checks which particle effects the player's top-level behaviour starts, stops and places: the
 * engage marker, the fire effects and the water surface effects. The fixture registers effect
 * types by name and writes those names into the environment tune, and Start then lets the
 * behaviour create its effects from them. After that each test changes the player state, the water
 * planes or the velocity, makes the behaviour update, and reads whether the effects play and emit.
 * The state that spawned enemies answer with comes from one global.
 */
#include "game/messages/ZR2CreatureBehavior.h"
#include "game/messages/ZR2Msg.h"
#include "game/player/tests/root/SurroundingsFixture.h"
#include "tests/support/TestEffects.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleManager.h"

#include <cstddef>

namespace rootMarker {

using malrek::MalrekTopLevelBehavior;

// A creature that answers its state with the one the test sets.
int32_t g_targetState = 0;

class Answering final : public ZR2CreatureBehavior {
public:
    bool HandleCreatureState(CreatureStateMsg& msg) override
    {
        // Read at each query, so a test can change the answer after the creature has been spawned,
        // without reaching the behaviour object that was made for it.
        msg.state = g_targetState;
        return true;
    }
};

// The player's effects over types of the small line database, registered by name.
class RootMarkerTest : public SurroundingsFixture {
protected:
    RootMarkerTest()
    {
        vyk::CreateParticleManager();
        vyk::ParticleManager::Instance()->SetDatabase(lines);
        // "missing" is left out of this list on purpose, because the fire test needs a tune name
        // that has no registered type.
        for (const char* name : {"marker", "fire", "shallow speed", "shallow bones", "deep speed", "deep bones"}) {
            types.push_back(lines->MakeType());
            effects->AddType(vyk::Symbol::FromText(name), types.back().Get());
        }
        Name(offsetof(MalrekEnvironmentTune, markerEffect), "marker");
        Name(offsetof(MalrekEnvironmentTune, fireEffects), "fire");
        // The second fire slot, 4 bytes after the first, names an effect that cannot be found.
        Name(offsetof(MalrekEnvironmentTune, fireEffects) + 4, "missing");
        const char* surfaces[] = {"shallow speed", "shallow bones", "deep speed", "deep bones"};
        // The names are written in index order, 4 bytes apart, so index 2 puts "deep speed" at
        // offset 8. The array must hold at least kWaterSurfaceCount names, in the order of the
        // tune's surface indices.
        for (int32_t i = 0; i < MalrekEnvironmentTune::kWaterSurfaceCount; ++i)
            Name(offsetof(MalrekEnvironmentTune, waterSurfaceEffects) + size_t(i) * 4, surfaces[i]);
        behaviors->Register("answering", vyk::CreateBehaviorOf<Answering>);
        new CreatureFactory(vyk::String::FromText("enemy"), nullptr, nullptr, vyk::String::FromText("answering"),
                            nullptr, vyk::String(), vyk::String(), {}, nullptr, {});
        // The global outlives each test, so it is reset here; otherwise the last state of one test
        // would leak into the next.
        g_targetState = 0;
    }
    ~RootMarkerTest() override
    {
        // The player's effects go before the effect system.
        root.reset();
        // The types are unregistered while the vector still holds its references, so each pointer
        // handed over is alive. Only then are the references dropped.
        for (const vyk::RefCountPtr<vyk::ParticleType>& type : types)
            effects->RemoveType(type.Get());
        types.clear();
        vyk::DestroyParticleManager();
    }
    // Called by each test instead of the constructor, so that a test can prepare the world first,
    // as the water test does with its plane.
    void Start()
    {
        Make();
        root->CreateLoopingEffects();
        root->CreateEngageMarker();
    }

    vyktest::ScopedService<vyk::EffectManager> effects;
    vyk::LineDatabase* lines = new vyk::LineDatabase;
    std::vector<vyk::RefCountPtr<vyk::ParticleType>> types;
};

TEST_F(RootMarkerTest, TheMarkerShowsOnTheEngageTargetInCombatAndGoesWhenAnythingChanges)
{
    Start();
    vyk::ParticleEffect* marker = root->EngageMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->IsPlaying());
    // The marker plays from the moment it is created; being shown or hidden is a matter of
    // emitting alone.
    EXPECT_FALSE(marker->IsEmitting());
    Creature* enemy = SpawnAt("enemy");
    Creature* other = SpawnAt("enemy");
    State().engageTarget.Set(enemy);
    State().engageTargetBone = 16;
    // Target and bone are already set here, so the lack of combat mode is what keeps the marker
    // off.
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(root->MarkedCreature(), nullptr) << "not in combat";

    struct Case {
        const char* name;
        Creature* target;
        int32_t bone;
        int32_t state;
        bool combat;
    };
    // Each row differs from the baseline (enemy, bone 16, state 0, in combat) in exactly one
    // value, so a failing row points at one condition.
    const Case cases[] = {
        {"another target", other, 16, 0, true},
        {"another bone", enemy, 3, 0, true},
        {"a state of 24", enemy, 16, 24, true},
        {"a state of 25", enemy, 16, 25, true},
        {"a state of 27", enemy, 16, 27, true},
        {"no target", nullptr, 16, 0, true},
        {"combat ended", enemy, 16, 0, false},
    };
    for (const Case& c : cases) {
        // Each round first restores the baseline and requires the marker to be back, which also
        // shows that the previous row's change left nothing behind.
        State().SetCombatMode(true);
        State().engageTarget.Set(enemy);
        State().engageTargetBone = 16;
        g_targetState = 0;
        root->UpdateEffectCreatures(0.1f);
        ASSERT_EQ(root->MarkedCreature(), enemy) << c.name;
        EXPECT_TRUE(marker->IsEmitting()) << c.name;
        State().SetCombatMode(c.combat);
        State().engageTarget.Set(c.target);
        State().engageTargetBone = c.bone;
        g_targetState = c.state;
        root->UpdateEffectCreatures(0.1f);
        // With another target too, this one update only takes the marker off; it is not moved to
        // the new target in the same call.
        EXPECT_EQ(root->MarkedCreature(), nullptr) << c.name;
        EXPECT_FALSE(marker->IsEmitting()) << c.name;
    }
}

TEST_F(RootMarkerTest, MissingEffectsAreSkippedAndBurningSwitchesTheFireEffects)
{
    Start();
    // Two names were set and one has no type, so the list holds one effect and no empty entry, and
    // index 0 is "fire".
    ASSERT_EQ(root->FireEffects().Count(), 1) << "the missing one is skipped";
    vyk::ParticleEffect* fire = root->FireEffects()[0].Get();
    EXPECT_FALSE(fire->IsPlaying());
    root->StartBurning();
    EXPECT_TRUE(fire->IsPlaying());
    EXPECT_TRUE(fire->IsEmitting());
    root->StopBurning();
    EXPECT_FALSE(fire->IsEmitting());
    EXPECT_EQ(State().burnDamageRate, 0.0f);
}

TEST_F(RootMarkerTest, TheWaterModesPairEmitsWhileItSplashesAndTheOtherPairStops)
{
    // A level water plane at height 20, the height at which the effect is expected below.
    world->planes.push_back({kWaterPlane, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 20.0f}});
    Start();
    for (int32_t i = 0; i < MalrekEnvironmentTune::kWaterSurfaceCount; ++i)
        ASSERT_NE(root->WaterSurfaceEffect(i), nullptr);
    vyk::ParticleEffect* speed = root->WaterSurfaceEffect(MalrekEnvironmentTune::kShallowSpeed);
    vyk::ParticleEffect* bones = root->WaterSurfaceEffect(MalrekEnvironmentTune::kShallowBones);
    root->UpdateWater();
    EXPECT_TRUE(speed->IsPlaying());
    EXPECT_FALSE(speed->IsEmitting()) << "standing still";
    EXPECT_FALSE(bones->IsEmitting());
    vyk::Matrix* at = speed->GetTransform();
    vyk::Vec3 placed;
    at->GetTranslation(&placed);
    EXPECT_EQ(placed.z, 20.0f) << "on the surface";

    // The velocity is written directly, and the player is not moved.
    root->motion.measuredVelocity = {11.0f, 0.0f, 0.0f};
    root->UpdateWater();
    EXPECT_TRUE(speed->IsEmitting()) << "a splash";
    EXPECT_TRUE(bones->IsEmitting());

    // The velocity stays at 11, so the missing water alone accounts for the effects stopping.
    world->planes.clear();
    root->UpdateWater();
    EXPECT_FALSE(speed->IsEmitting()) << "out of the water";
    EXPECT_FALSE(bones->IsEmitting());
}

} // namespace rootMarker
