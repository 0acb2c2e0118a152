/*
 * Tests how a level keeper creature puts its level's settings into the global LevelEnvironment,
 * from which the free getter functions read. The fixture makes keepers from a settings record and
 * an optional class with a tune record; ApplySettings then combines the two and sends colors and
 * fog to the recorded device. Because the environment is shared by the whole process, it is reset
 * around each test that changes it. Other cases cover color conversion, several keepers in one
 * region, records that are replaced or too short, and the lit do-nothing behavior.
 */
#include "vykScene/level/LevelKeeper.h"

#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/tests/creature/CreatureFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

using vyk::LevelEnvironment;
using vyk::LevelKeeperTuneRecord;
using vyk::LevelSettings;
using vyk::Vec3;
using vyk::Vec4;

template <typename Record>
Record* NewRecord(const Record& record)
{
    // Copies the bytes into a raw heap block without running a constructor, so Record must be
    // trivially copyable. The tests hand the block over to a factory, a creature or a message and
    // do not free it themselves.
    void* block = ::operator new(sizeof(Record));
    std::memcpy(block, &record, sizeof(Record));
    return static_cast<Record*>(block);
}

LevelKeeperTuneRecord Tune()
{
    LevelKeeperTuneRecord tune{};
    tune.farClip = 5000;
    tune.updateRateDistance = 700.0f;
    tune.soundRange = 900.0f;
    tune.shadowLength = 50.0f;
    tune.shadowLightOffset[0] = 1.0f;
    tune.shadowLightOffset[1] = 2.0f;
    tune.shadowLightOffset[2] = 3.0f;
    tune.shadowCullDistance = 100.0f;
    tune.shadowLodDistance = 60.0f;
    return tune;
}

class LevelKeeperTest : public creaturetest::CreatureFixture {
protected:
    LevelKeeperTest() { LevelEnvironment::Global().Reset(); }
    ~LevelKeeperTest() override
    {
        // Creatures go first because they were created with pointers to the factories removed
        // next. The environment is reset last, so nothing the teardown changes in it reaches the
        // next test.
        Tick().ClearAllCreatures();
        RemoveAllCreatureFactories();
        vyk::ForgetLevelKeeperClass();
        LevelEnvironment::Global().Reset();
    }

    // The class "levelkeeper" with the tune record, size bytes of it declared.
    CreatureFactory* KeeperClass(const LevelKeeperTuneRecord& tune, int32_t size = sizeof(LevelKeeperTuneRecord))
    {
        // The block always holds a complete record. A smaller size changes only what the factory
        // declares, so a test can present a short record without any read past the allocation.
        auto* factory = new CreatureFactory(vyk::String::FromText("levelkeeper"), nullptr, nullptr, vyk::String(),
                                            NewRecord(tune), vyk::String(), vyk::String(), {}, nullptr, {});
        factory->SetTuneDataSize(size);
        return factory;
    }

    Creature* Keeper(const LevelSettings& settings, CreatureFactory* factory, RegionDBase* region = nullptr,
                     int32_t size = sizeof(LevelSettings), const char* name = "keeper")
    {
        CreatureCreateInfo info;
        info.topCreator = vyk::CreateLevelKeeperBehavior;
        // As with the tune record, the full settings are allocated whatever size is declared.
        info.initData = NewRecord(settings);
        info.initDataSize = size;
        info.creatureClass = factory;
        info.region = region;
        return Make(info, name);
    }

    static vyk::LevelKeeperBehavior& Behavior(Creature* keeper)
    {
        // The cast is unchecked, so this may be used only on creatures whose top behavior came
        // from CreateLevelKeeperBehavior, as Keeper arranges.
        return *static_cast<vyk::LevelKeeperBehavior*>(keeper->TopBehavior());
    }

    vyktest::DebugFlagScope flags;
};

TEST(LevelColorTest, ComponentsAboveOneAreEighthsOfTwoFiftyFiveAndTheRangeIsChecked)
{
    // A component of exactly 1 stays 1, while 2 becomes 2/255 and 128 becomes 0.50196. The upper
    // limit lies below 256 but above 255, so 255.99 is accepted and gives 1.00388: a converted
    // component can slightly exceed one.
    const struct {
        float in[3];
        bool valid;
        Vec4 out;
    } cases[] = {
        {{255, 128, 0}, true, {1.0f, 0.50196f, 0.0f, 1.0f}},
        {{1, 0.5f, 0}, true, {1.0f, 0.5f, 0.0f, 1.0f}},
        {{2, 0, 0}, true, {2.0f / 255.0f, 0, 0, 1}},
        {{0, 0, 0}, true, {0, 0, 0, 1}},
        {{256, 0, 0}, false, {}},
        {{-1, 0, 0}, false, {}},
        {{0, 0, 255.99f}, true, {0, 0, 1.00388f, 1}},
    };
    for (const auto& c : cases) {
        Vec4 out;
        ASSERT_EQ(vyk::ConvertLevelColor(c.in, &out), c.valid) << c.in[0];
        // A refused color has no expected output in the table, so only the return value is checked
        // for it.
        if (!c.valid)
            continue;
        EXPECT_NEAR(out.x, c.out.x, 1e-5f);
        EXPECT_NEAR(out.y, c.out.y, 1e-5f);
        EXPECT_NEAR(out.z, c.out.z, 1e-5f);
        EXPECT_EQ(out.w, 1.0f);
    }
}

TEST(LevelEnvironmentTest, StartValuesAndTheShadowLightOffset)
{
    LevelEnvironment::Global().Reset();
    EXPECT_EQ(vyk::GetShadowVolumeLength(), 960.0f);
    EXPECT_EQ(vyk::GetShadowCullDistance(), 2160.0f);
    EXPECT_EQ(vyk::GetShadowLodDistance(), 1440.0f);
    // This is the largest finite float, so until a level sets a range the sound range is in effect
    // unlimited.
    EXPECT_EQ(vyk::GetSoundRange(), 3.4028235e38f);
    EXPECT_EQ(vyk::GetUpdateRateDistance(), 0.0f);
    EXPECT_EQ(vyk::GetLevelSettings(), nullptr);
    EXPECT_EQ(vyk::GetFarClipForDetailLevel(nullptr), 0.0f);
    Vec3 offset;
    // The start length is the rounded length of the offset (0, 200, 800), the square root of
    // 680000. It is returned although it is below the shadow volume length of 960.
    EXPECT_FLOAT_EQ(vyk::GetShadowLightOffset(&offset), 824.62f);
    EXPECT_EQ(offset, (Vec3{0, 200, 800}));
    const struct {
        Vec3 offset;
        float length;
        float expected;
    } cases[] = {
        {{3, 4, 0}, 5.0f, 960.0f},
        {{0, 600, 800}, 1000.0f, 1000.0f},
    };
    // The offset comes back unchanged in both cases, but the returned length may differ from the
    // stored one: 5 is raised to 960, while 1000 is returned as it is.
    for (const auto& c : cases) {
        LevelEnvironment::Global().shadowLightOffset = c.offset;
        LevelEnvironment::Global().shadowLightOffsetLength = c.length;
        EXPECT_EQ(vyk::GetShadowLightOffset(&offset), c.expected);
        EXPECT_EQ(offset, c.offset);
    }
    LevelEnvironment::Global().Reset();
}

TEST_F(LevelKeeperTest, LevelValuesOverTheTuneDefaultsZeroKeepsTheDefault)
{
    CreatureFactory* keeperClass = KeeperClass(Tune());
    const struct {
        const char* name;
        Vec3 offset;
        float soundRange;
        Vec3 expectedOffset;
        float expectedLength;
        float expectedSound;
    } cases[] = {
        {"zero record keeps the tune", {0, 0, 0}, 0.0f, {1, 2, 3}, 3.741657f, 900.0f},
        {"the record's own", {10, 20, 30}, 400.0f, {10, 20, 30}, 37.41657f, 400.0f},
        {"one component", {0, 0, 30}, 0.0f, {1, 2, 30}, 30.08322f, 900.0f},
    };
    // The environment is not reset between cases. The third case expects 900 right after the
    // second applied 400, so no value of an earlier keeper may survive. Zero falls back per
    // component: (0, 0, 30) over (1, 2, 3) gives (1, 2, 30), with length 30.083, the square root
    // of 905.
    for (const auto& c : cases) {
        LevelSettings settings{};
        settings.shadowLightOffset[0] = c.offset.x;
        settings.shadowLightOffset[1] = c.offset.y;
        settings.shadowLightOffset[2] = c.offset.z;
        settings.soundRange = c.soundRange;
        Creature* keeper = Keeper(settings, keeperClass);
        Behavior(keeper).ApplySettings();
        const LevelEnvironment& environment = LevelEnvironment::Global();
        EXPECT_EQ(environment.shadowLightOffset, c.expectedOffset) << c.name;
        EXPECT_NEAR(environment.shadowLightOffsetLength, c.expectedLength, 1e-4f) << c.name;
        EXPECT_EQ(vyk::GetSoundRange(), c.expectedSound) << c.name;
        // The tune's shadowLength of 50 is scaled by twelve. The start value of 960 stands in the
        // same ratio to the header's default of 80.
        EXPECT_EQ(vyk::GetShadowVolumeLength(), 600.0f) << c.name;
        EXPECT_EQ(vyk::GetUpdateRateDistance(), 700.0f) << c.name;
        // The getter returns the creature's own record, not a copy, so the pointer is tied to that
        // record's lifetime.
        EXPECT_EQ(vyk::GetLevelSettings(), keeper->GetInitData()) << c.name;
        // The creature services read the same values through the running level's record.
        EXPECT_EQ(Tick().Level().shadowVolumeLength, 600.0f) << c.name;
        EXPECT_EQ(Tick().Level().shadowVolumeDistance, 1200.0f) << c.name;
        EXPECT_EQ(Tick().Level().simulationDistance, 700.0f) << c.name;
        delete keeper;
    }
}

TEST_F(LevelKeeperTest, ColourBlocksGoToTheDeviceAndBadOnesAreReportedAndSkipped)
{
    LevelSettings settings{};
    settings.wireframeColor[0] = 255.0f;
    settings.skyFog.skyFogEnable = 1;
    settings.skyFog.mode = 2;
    settings.skyFog.lowerAngle = 30.0f;
    settings.skyFog.upperAngle = 90.0f;
    settings.skyFog.color[1] = 0.5f;
    settings.fog.color[0] = 300.0f;
    settings.backgroundColor[2] = -1.0f;
    settings.blendRates[0] = 5.0f;
    Creature* keeper = Keeper(settings, nullptr);
    // Drops the calls recorded while the keeper was made, so the counts below cover just the two
    // applies.
    device.ClearCalls();
    Behavior(keeper).ApplySettings();
    Behavior(keeper).ApplySettings();
    // The same sky fog twice changes the device once.
    const auto skyFogs = device.CallsOf(vyk::RenderOp::SetSkyFog);
    ASSERT_EQ(skyFogs.Count(), 1);
    // The angles arrive as sines: 30 degrees becomes 0.5 and 90 degrees becomes 1. The last four
    // numbers are the color with alpha 1.
    EXPECT_EQ(skyFogs[0]->Describe(), vyk::String::FromText("SetSkyFog(1, 2, 0.5, 1, 0, 0, 0.5, 0, 1)"));
    EXPECT_EQ(messages.Count("levelKeeper: skyFogEnable is being ignored!"), 1);
    const auto wireframes = device.CallsOf(vyk::RenderOp::SetWireframeColor);
    // Unlike the sky fog, the wireframe color is sent on each apply, and the range messages below
    // also repeat each time.
    ASSERT_EQ(wireframes.Count(), 2);
    EXPECT_EQ(wireframes[0]->ColorAt(0), (Vec4{1, 0, 0, 1}));
    EXPECT_EQ(messages.Count("levelKeeper: fog color RGB (300.00,0.00,0.00) out of range"), 2);
    EXPECT_EQ(messages.Count("levelKeeper: background color RGB (0.00,0.00,-1.00) out of range"), 2);
}

TEST_F(LevelKeeperTest, DuplicateKeepersOfARegionAreReportedOncePerExtraKeeper)
{
    RegionDBase home;
    RegionDBase elsewhere;
    // Activation is held back so that all three keepers already exist when the first one is
    // activated.
    DeferCreatureActivation = true;
    Creature* first = Keeper({}, nullptr, &home, sizeof(LevelSettings), "first");
    Creature* second = Keeper({}, nullptr, &home, sizeof(LevelSettings), "second");
    Creature* other = Keeper({}, nullptr, &elsewhere, sizeof(LevelSettings), "other");
    DeferCreatureActivation = false;
    // Their kind is known before they are activated.
    for (Creature* keeper : {first, second, other})
        keeper->Activate();
    // Two reports fit each keeper of the home pair finding one other as it is activated; the third
    // is alone in its region.
    EXPECT_EQ(messages.Count("There is more than one level keeper in this region"), 2);
    EXPECT_TRUE(first->HasFlags(0x4) && first->HasFlags(0x8));

    EXPECT_TRUE(vyk::ApplyRegionLevelKeeper(&elsewhere));
    EXPECT_EQ(vyk::GetLevelSettings(), other->GetInitData());
    // A region without a keeper makes the call return false.
    RegionDBase empty;
    EXPECT_FALSE(vyk::ApplyRegionLevelKeeper(&empty));
    // The regions are locals of this body and are destroyed before the fixture's destructor runs,
    // so its own clearing would come too late.
    Tick().ClearAllCreatures(); // before their regions go
}

TEST_F(LevelKeeperTest, TheLevelSettingsNeverPointAtAFreedRecord)
{
    Creature* keeper = Keeper({}, nullptr);
    Behavior(keeper).ApplySettings();
    ASSERT_EQ(vyk::GetLevelSettings(), keeper->GetInitData());
    // A new record replaces the applied one: the level's settings follow it.
    LevelSettings replacement{};
    replacement.soundRange = 77.0f;
    vyk::NewInitDataMsg msg;
    msg.hasInitData = true;
    msg.initData = NewRecord(replacement);
    msg.initDataSize = sizeof(LevelSettings);
    // No ApplySettings call follows, so handling the message must itself move the level's settings
    // to the new record. Otherwise the getter would still return the replaced one.
    keeper->HandleMsg(msg);
    EXPECT_EQ(vyk::GetLevelSettings(), msg.initData);
    EXPECT_EQ(Behavior(keeper).Settings(), msg.initData);
    EXPECT_EQ(vyk::GetLevelSettings()->soundRange, 77.0f);
    // Gone with the keeper.
    delete keeper;
    EXPECT_EQ(vyk::GetLevelSettings(), nullptr);
}

TEST_F(LevelKeeperTest, ShortRecordsAreRefusedNamingTheCreature)
{
    LevelSettings settings{};
    settings.soundRange = 5.0f;
    // Applying a record with too small a declared size leaves the level without settings and logs
    // the creature's name and the size.
    Creature* keeper = Keeper(settings, nullptr, nullptr, 407, "short");
    Behavior(keeper).ApplySettings();
    EXPECT_EQ(vyk::GetLevelSettings(), nullptr);
    EXPECT_TRUE(messages.Has({"levelKeeper: creature 'short'", "407 bytes"}));

    // A short tune record is left out; the keeper's own settings still apply.
    CreatureFactory* shortClass = KeeperClass(Tune(), 63);
    Creature* tuned = Keeper(settings, shortClass, nullptr, sizeof(LevelSettings), "tuned");
    Behavior(tuned).ApplySettings();
    EXPECT_TRUE(messages.Has({"levelKeeper: creature 'tuned'", "63 bytes"}));
    // The sound range comes from the keeper's record, while the shadow length stays at its start
    // value because the tune was refused.
    EXPECT_EQ(vyk::GetSoundRange(), 5.0f);
    EXPECT_EQ(vyk::GetShadowVolumeLength(), 960.0f); // not the tune's 600
    EXPECT_EQ(vyk::GetLevelKeeperTuneData(), nullptr);
}

TEST_F(LevelKeeperTest, TheLitDoNothingSwitchesItsCreaturesLightingOn)
{
    CreatureCreateInfo lit;
    lit.topCreator = vyk::CreateDoNothingLitBehavior;
    CreatureCreateInfo plain;
    plain.topCreator = vyk::CreateDoNothingBehavior;
    // Apart from the top creator both creatures use default create info, so the creator alone
    // decides whether there is a lighting object.
    EXPECT_NE(Make(lit, "lamp")->Lighting(), nullptr);
    EXPECT_EQ(Make(plain, "statue")->Lighting(), nullptr);
}

} // namespace
