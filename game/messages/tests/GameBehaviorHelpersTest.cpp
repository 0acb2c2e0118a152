/*
 * Exercises the helper functions behind creature behaviors, using real creatures: headings and
 * distances, attack serials, state ranges, shadows, debug menu entries and restore requests. The
 * fixture owns every creature handed out by Make and keeps a recording render device installed for
 * as long as they live. The render device, the option store and the debug flag groups are
 * process-wide, so what a test installs there is replaced again before its own objects go out of
 * scope.
 */
#include "game/messages/GameBehaviorHelpers.h"
#include "game/messages/ZR2CreatureBehavior.h"

#include "tests/support/MsgTypeScope.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "vykScene/hook/GameSpecificSceneBase.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/debug/DebugFlags.h"
#include "vykSys/debug/Options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace behaviorhelperstest {

using vyk::Vec3;

class GameBehaviorHelpersTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so symbols and msgTypes exist before the
    // message types register, and the device is complete before its address is handed out.
    GameBehaviorHelpersTest()
    {
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
    }
    ~GameBehaviorHelpersTest() override
    {
        // The creatures are deleted first, while the render device is still installed and the
        // scopes, which are members, still exist.
        for (Creature* creature : made)
            delete creature;
        vyk::RenderDevice::SetInstance(nullptr);
    }
    // The fixture keeps ownership, so a test must not delete the creature it gets.
    Creature* Make(vyk::AnimationSource* animation = nullptr)
    {
        CreatureCreateInfo info;
        info.animation = animation;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        made.push_back(creature);
        return creature;
    }
    ZR2CreatureBehavior* ActorOf(Creature* creature)
    {
        auto* actor = new (vyk::AllocKind::Behaviors) ZR2CreatureBehavior;
        // The link is made in both directions. The behavior measures headings and distances from
        // its creature, so it needs SetCreature before any of them is asked for.
        creature->SetTopBehavior(actor);
        actor->SetCreature(creature);
        return actor;
    }

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    vyk::RecordingRenderDevice device;
    std::vector<Creature*> made;
};

TEST_F(GameBehaviorHelpersTest, HeadingsAreWrappedSoThatBehindIsPiAndDistancesIgnoreHeight)
{
    Creature* creature = Make();
    creature->SetPosRot({1, 1, 0}, {0, 0, 0.5f});
    ZR2CreatureBehavior* actor = ActorOf(creature);
    const float ahead = 0.5f;
    const Vec3 front{1 + std::cos(ahead) * 3, 1 + std::sin(ahead) * 3, 40};
    // Seen from the creature, this point lies at 0.5 - pi, about -2.64. Taking off the creature's
    // own turn of 0.5 leaves about -pi, which has to be wrapped to +pi.
    const Vec3 behind{1 - std::cos(ahead) * 3, 1 - std::sin(ahead) * 3, -9};
    EXPECT_NEAR(actor->HeadingTo(front), 0.0f, 1e-5f);
    EXPECT_NEAR(actor->HeadingTo(behind), 3.14159265f, 1e-5f);
    EXPECT_GT(actor->HeadingTo(behind), 0.0f) << "pi, never -pi";
    EXPECT_NEAR(actor->DistanceXYTo(front), 3.0f, 1e-5f) << "height is ignored";
    // Exact equality holds because the x and y differences are both exactly 0; the 100 units of
    // height do not count.
    EXPECT_EQ(actor->DistanceXYTo({1, 1, 100}), 0.0f);
    float distance = 0.0f;
    // Starts away from the expected 0, so the check below fails if the call leaves the angle
    // unwritten.
    float angle = 1.0f;
    actor->DistanceAndHeadingTo(&distance, &angle, front);
    EXPECT_NEAR(distance, 3.0f, 1e-5f);
    EXPECT_NEAR(angle, 0.0f, 1e-5f);

    // Exactly behind an unturned creature.
    creature->SetPosRot({0, 0, 0}, {});
    EXPECT_FLOAT_EQ(actor->HeadingTo({-1, 0, 0}), 3.14159265f);
}

TEST_F(GameBehaviorHelpersTest, AttackSerialsCountFromZeroAndStateTestsTakeTheirRanges)
{
    // The serial is 0 only if nothing has drawn one earlier; the second call shows the counter
    // moving on by one.
    EXPECT_EQ(NextAttackId(), 0);
    EXPECT_EQ(NextAttackId(), 1);
    // The range covers the neighbours on both sides, such as 13 and 16 for the first test and 15
    // and 20 for the second.
    for (int32_t state = 0; state < 25; ++state) {
        EXPECT_EQ(IsCreatureState14Or15(state), state == 14 || state == 15) << state;
        EXPECT_EQ(IsCreatureStateIn16To19(state), state >= 16 && state <= 19) << state;
    }
    EXPECT_EQ(CreateCreatureGameData(), nullptr);
    DeleteCreatureGameData(nullptr);
    // The eight bytes hold no constructed object. The call takes over the block, so the test does
    // not free it.
    DeleteCreatureGameData(::operator new(8));
}

TEST_F(GameBehaviorHelpersTest, AModelShadowComputesItsTuneAndOtherKindsTakeTheShadowAway)
{
    Creature* creature = Make();
    vyk::CreatureShadowDesc desc;
    desc.kind = 3;
    desc.params.maxDistance = 4.0f;
    desc.params.fadeStart = 0.0f;
    desc.params.maxSlopeDegrees = 0.0f;
    CreateCreatureShadow(creature, desc);
    EXPECT_EQ(desc.effectiveKind, 3);
    // The derived values are written back into the caller's desc: 4 squared is 16, and a slope
    // limit of 0 degrees leaves only a normal pointing straight up, whose z is 1.
    EXPECT_EQ(desc.params.maxDistanceSq, 16.0f);
    EXPECT_EQ(desc.params.fadeScale, 1.0f);
    EXPECT_EQ(desc.params.minNormalZ, 1.0f);
    ASSERT_NE(creature->Shadow(), nullptr);
    EXPECT_EQ(creature->Shadow()->GetKind(), vyk::CreatureShadow::ModelShadow);

    // The creature still carries the shadow made above, so kind 1 has to remove it and not merely
    // skip making a new one.
    desc.kind = 1;
    CreateCreatureShadow(creature, desc);
    EXPECT_EQ(desc.effectiveKind, 1);
    EXPECT_EQ(creature->Shadow(), nullptr);
}

TEST_F(GameBehaviorHelpersTest, MostUsedFlagsMirrorTheirEngineFlagsAndTheMenusNameTheirCallbacks)
{
    vyk::MemoryOptionStore store;
    vyk::OptionStore* previous = Args::SetStore(&store);
    RegisterCommonDebugFlags(nullptr);
    MostUsedDebugFlag(true, 9);
    EXPECT_TRUE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::SlowMotion));
    MostUsedDebugFlag(false, 9);
    EXPECT_FALSE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::SlowMotion));
    MostUsedDebugFlag(true, 6);
    EXPECT_TRUE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures));
    MostUsedDebugFlag(true, 2);
    EXPECT_TRUE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowMemTotals));
    MostUsedDebugFlag(false, 2);
    EXPECT_FALSE(DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::ShowMemTotals));
    // The entries run from 0 to 9, so 10 and -1 are the nearest indexes outside; both calls only
    // have to return without effect.
    MostUsedDebugFlag(true, 10);
    MostUsedDebugFlag(true, -1);
    // Empty groups replace the registered ones while the local store is still installed; the
    // earlier store goes back last.
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugCommon, &empty);
    DebugFlags::Register(kDebugTiming, &empty);
    Args::SetStore(previous);

    EXPECT_STREQ(kMostUsedFlags[3].label, "show fps");
    for (int32_t i = 0; i < 10; ++i) {
        // All entries share one callback, which learns from the index alone which flag to switch,
        // so index and position must agree.
        EXPECT_EQ(kMostUsedFlags[i].index, i);
        EXPECT_EQ(kMostUsedFlags[i].callback, MostUsedDebugFlag);
    }
    EXPECT_EQ(kNewFeatureEnableFlags[0].callback, DebugFlagNoAction);
    EXPECT_EQ(kNewFeatureEnableFlags[1].index, 8);
    // Here position and index differ: the entry at position 1 passes 8. Switching it off again
    // leaves the global as the other tests expect it.
    kNewFeatureEnableFlags[1].callback(true, 8);
    EXPECT_TRUE(UseOldMalrek);
    kNewFeatureEnableFlags[1].callback(false, 8);
    EXPECT_FALSE(UseOldMalrek);
}

// Keeps what a restore start was handed.
class RestoringHook final : public GameSpecificSceneBase {
public:
    void AddAssetPaths() override {}
    void RegisterStartup() override {}
    void StartRestore(const RegionNames& target, RestoreCallback given, bool allGiven, bool keepHudGiven) override
    {
        regions = target;
        callback = given;
        all = allGiven;
        keepHud = keepHudGiven;
    }
    RegionNames regions;
    RestoreCallback callback = nullptr;
    // This and keepHud start as the opposite of what the test passes, so a value that never
    // arrives is noticed.
    bool all = false;
    bool keepHud = true;
};

TEST_F(GameBehaviorHelpersTest, ARestoreRequestHandsTheHookTheRegionsItsFlagsAndTheResetThatSparesThePlayer)
{
    vyk::Array<vyk::String> regions;
    regions.Add(vyk::String::FromText("crypt"));
    // No hook is registered yet, so this request has nobody to go to and must simply return.
    RequestRestoreGame(regions, true, true);
    vyktest::ScopedService<GameSpecificBase, RestoringHook> hook;
    RequestRestoreGame(regions, true, false);
    auto* restoring = static_cast<RestoringHook*>(hook.Get());
    ASSERT_EQ(restoring->regions.Count(), 1);
    EXPECT_EQ(restoring->regions[0], "crypt");
    EXPECT_EQ(restoring->callback, ResetCreaturesExceptMalrek);
    EXPECT_TRUE(restoring->all);
    EXPECT_FALSE(restoring->keepHud);
}

} // namespace behaviorhelperstest
