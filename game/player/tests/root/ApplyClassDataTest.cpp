/*
 * Builds class data images in memory and checks what MalrekTopLevelBehavior makes of them:
 * converted angles, solved jumps and their profiles, dark gift values and the selected gift. A
 * test edits the fixture's two records first, turns them into bytes with BuildImage, optionally
 * cuts the bytes short, and hands them to ApplyClassData. Results are read back through the root's
 * state and its active jumps. Applying also writes to the image, whose first int32 becomes 1, so
 * the bytes handed over must be writable.
 */
#include "game/input/Input.h"
#include "game/player/classdata/MalrekTuneRecord.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "game/player/tests/MalrekClassImage.h"
#include "game/player/tests/PlayerCreatureFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestText.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using malrek::MalrekTopLevelBehavior;

// Copies both records, so a change made to them after this call does not reach the image. The tune
// record starts at kMalrekTuneOffset in the result, which is where the tests that shorten an image
// count from.
std::vector<uint8_t> BuildImage(const MalrekClassRecord& record, const MalrekTuneRecord& tune)
{
    MalrekClassImage image;
    image.record = record;
    image.tune = tune;
    return image.Build();
}

class ApplyClassDataTest : public PlayerCreatureFixture {
protected:
    ApplyClassDataTest()
    {
        // Zeroing gives the fields not set below a known result: limitAngles[1] stays 0, for
        // example, and must come out as a cosine of 1.
        std::memset(&record, 0, sizeof record);
        std::memset(&tune, 0, sizeof tune);
        tune.limitAngles[0] = 90.0f;
        tune.frontHalfAngle = 90.0f;
        tune.turnRates[2] = 180.0f;
        tune.stealthKillFacingAngle = 60.0f;
        tune.interactionRange = 12.0f;
        tune.viewMinRange = 1.0f;
        tune.viewMaxRange = 300.0f;
        tune.viewYawLimit = 90.0f;
        const float blockAngle = 180.0f;
        // Goes in as the bytes of a float, because the slot is read back the same way; a plain
        // assignment could convert the number to the element's own type.
        std::memcpy(&tune.block[1], &blockAngle, sizeof blockAngle);
        tune.block[0] = 7;
        const JumpTuneBlock low{-800.0f, -1000.0f, -200.0f, 1000.0f, 200.0f, 20.0f, 20.0f, 0.1f, 0.1f};
        tune.normalJump = {-784.0f, -1100.0f, -120.0f, 1400.0f, 120.0f, 24.0f, 64.0f, 0.12f, 0.3f};
        tune.sideVertJump = low;
        for (JumpTuneBlock& jump : tune.combatJumps)
            jump = low;
        // Gives this jump heights unlike the normal jump's 24 and 64, so a profile computed
        // against the wrong jump shows.
        tune.combatJumps[1].minHeight = tune.combatJumps[1].maxHeight = 30.0f;
        // This profile and the combat one below hold the same numbers on purpose: a difference in
        // their launch speeds can then come only from the jumps they belong to.
        tune.normalProfiles[kJumpBackward] = {40.0f, 100.0f, 0.1f, 0.3f, 80.0f, 80.0f};
        tune.combatProfiles[0] = {40.0f, 100.0f, 0.1f, 0.3f, 80.0f, 80.0f};
        tune.gifts[kDarkGiftFury].value = 40.0f;
        tune.gifts[kDarkGiftFury].colorA[0] = 0.5f;
        tune.gifts[kDarkGiftStealth].value = 3.0f;
        tune.interactionTest.flags[3] = 1;
        tune.interactionTestBone = 16;
        tune.trailingSwitch = 0;
        // The class has to exist before a creature is spawned by its name, and the root gets its
        // creature before Init.
        AddClass("malrek");
        player = SpawnAt("malrek");
        root->SetCreature(player);
        root->Init(nullptr);
    }
    ~ApplyClassDataTest() override
    {
        // Members are destroyed only after this body, so without the reset the root would outlive
        // Input.
        root.reset();
        Input::Destroy();
    }
    // A reference into the root's state. Tests keep it across a second ApplyClassData and read the
    // new values through it, which relies on the same tuning object being filled in place.
    MalrekTuning& Tune() { return *root->State().Tune(); }

    MalrekClassRecord record;
    MalrekTuneRecord tune;
    Creature* player = nullptr;
    std::unique_ptr<MalrekTopLevelBehavior> root = std::make_unique<MalrekTopLevelBehavior>(new MalrekTuning);
};

TEST_F(ApplyClassDataTest, AnglesBecomeRadiansAndCosinesAndTheRangeIsSquared)
{
    std::vector<uint8_t> image = BuildImage(record, tune);
    root->ApplyClassData(image.data(), int32_t(image.size()));
    MalrekTuning& t = Tune();
    EXPECT_FLOAT_EQ(t.frontHalfAngle, 1.5707964f);
    // Compared with a tolerance because the cosine of 90 degrees in floats is a tiny number rather
    // than exactly 0.
    EXPECT_NEAR(t.limitCosines[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(t.limitCosines[1], 1.0f) << "an angle of 0";
    EXPECT_FLOAT_EQ(t.turnRates[2], 3.1415927f);
    EXPECT_NEAR(t.stealthKillFacingCosine, 0.5f, 1e-6f);
    EXPECT_EQ(t.interactionRangeSquared, 144.0f);
    EXPECT_FLOAT_EQ(t.viewVolume.yawLimitNegative, 1.5707964f);
    // The fixture sets only a yaw limit for the view, yet the upward pitch limit comes out at 90
    // degrees as well.
    EXPECT_FLOAT_EQ(t.viewVolume.pitchLimitUp, 1.5707964f);
    EXPECT_EQ(t.viewVolume.maxRange, 300.0f);
    EXPECT_EQ(t.block[0], 7);
    float blockAngle = 0.0f;
    std::memcpy(&blockAngle, &t.block[1], sizeof blockAngle);
    EXPECT_FLOAT_EQ(blockAngle, 3.1415927f);
    // The record's flags[3] = 1 becomes bit 3, 1 << 3 = 0x8; the mask leaves the upper half of the
    // word out of the comparison.
    EXPECT_EQ(t.targetTests[3].flags & 0xFFFF, 0x8u);
    EXPECT_EQ(t.targetTests[3].bone, 16);
    EXPECT_EQ(t.targetTests[1].flags & 0xFFFF, 0x1C04u);
    EXPECT_EQ(t.targetTests[2].flags & 0xFFFF, 0xC00u);
    EXPECT_FALSE(t.trailingSwitch);
    // What the class data never changes.
    EXPECT_EQ(t.floorSlopeCosine, 0.7373f);
    EXPECT_EQ(t.constant392, 392.0f);
    EXPECT_EQ(t.gravity, 784.0f);
    // An image that ends before the guard's record keeps the guard's and the stance's defaults.
    const MalrekTuning defaults;
    EXPECT_EQ(t.blockReadyTime, defaults.blockReadyTime);
    EXPECT_EQ(t.sideJumpFar, defaults.sideJumpFar);
    EXPECT_EQ(t.fallGravity, defaults.fallGravity);
    int32_t applied = 0;
    std::memcpy(&applied, image.data(), sizeof applied);
    EXPECT_EQ(applied, 1) << "the class data is marked applied";
}

TEST_F(ApplyClassDataTest, JumpsAreSolvedBeforeTheirProfilesAndTheRootKeepsTheNormalOnes)
{
    std::vector<uint8_t> image = BuildImage(record, tune);
    LogCapture log;
    root->ApplyClassData(image.data(), int32_t(image.size()));
    EXPECT_EQ(log.Count("Jump"), 0) << log.All() << "every jump solves as tuned";
    MalrekTuning& t = Tune();
    EXPECT_EQ(t.normalJump.maxHeight, 64.0f);
    EXPECT_GT(t.normalJump.boostAccel, 0.0f);
    EXPECT_EQ(t.combatJumps[1].maxHeight, 30.0f);
    // Each profile against its own jump: the normal jump's and the combat forward jump's times differ.
    JumpProfile expected;
    // Recomputed from the raw profile and the solved jump, so the bytes match only if
    // ApplyClassData solved the jump before computing its profile.
    expected.Compute(tune.normalProfiles[kJumpBackward], t.normalJump);
    EXPECT_EQ(std::memcmp(&t.normalProfiles[kJumpBackward], &expected, sizeof expected), 0);
    // The indices differ: combat profile 0 goes with combat jump 1.
    expected.Compute(tune.combatProfiles[0], t.combatJumps[1]);
    EXPECT_EQ(std::memcmp(&t.combatProfiles[0], &expected, sizeof expected), 0);
    EXPECT_NE(t.combatProfiles[0].launchSpeed, t.normalProfiles[kJumpBackward].launchSpeed);

    EXPECT_EQ(std::memcmp(&root->activeJump, &t.normalJump, sizeof(JumpController)), 0);
    EXPECT_EQ(std::memcmp(root->activeProfiles, t.normalProfiles, sizeof root->activeProfiles), 0);
    // Spoils the active jump and one active profile, so RestoreJumps has to bring both back from
    // the tuning; the 80 in the profile block then reads as a drag of 0.8.
    root->activeJump = t.sideVertJump;
    root->activeProfiles[kJumpBackward] = JumpProfile();
    root->RestoreJumps();
    EXPECT_EQ(std::memcmp(&root->activeJump, &t.normalJump, sizeof(JumpController)), 0);
    EXPECT_FLOAT_EQ(root->activeProfiles[kJumpBackward].drag, 0.8f);

    // Applying again gives the same record.
    const float before[] = {t.frontHalfAngle, t.limitCosines[0], t.interactionRangeSquared,
                            t.combatProfiles[0].glideSpeed, t.normalJump.riseTime};
    // A second pass must start from the image and not from its own output: squaring the range
    // again would turn 144 into 20736, and converting 1.5707964 again would give about 0.027.
    root->ApplyClassData(image.data(), int32_t(image.size()));
    const float after[] = {t.frontHalfAngle, t.limitCosines[0], t.interactionRangeSquared,
                           t.combatProfiles[0].glideSpeed, t.normalJump.riseTime};
    EXPECT_EQ(std::memcmp(before, after, sizeof before), 0);
    float blockAngle = 0.0f;
    std::memcpy(&blockAngle, &t.block[1], sizeof blockAngle);
    EXPECT_FLOAT_EQ(blockAngle, 3.1415927f) << "converted once from the class data, not again";
}

TEST_F(ApplyClassDataTest, GiftsTakeTheirValuesAndStealthIsSelectedOnlyWhenUsable)
{
    std::vector<uint8_t> image = BuildImage(record, tune);
    malrek::MalrekState& state = root->State();
    // Selects a gift that is not available, so applying has to drop it; -1 stands for no
    // selection.
    state.Select(kDarkGiftFury);
    root->ApplyClassData(image.data(), int32_t(image.size()));
    EXPECT_EQ(state.GetSelected(), -1) << "fury is not available and neither is stealth";
    EXPECT_EQ(dynamic_cast<PointBasedDarkGift*>(state.GetGift(kDarkGiftFury))->GetCost(), 40.0f);
    EXPECT_EQ(dynamic_cast<PointBasedDarkGift*>(state.GetGift(kDarkGiftFury))->GetColorA()[0], 0.5f);
    state.GetGift(kDarkGiftStealth)->SetAvailable(true);
    // The mark left in the image by the first call does not keep this one from choosing a gift
    // again.
    root->ApplyClassData(image.data(), int32_t(image.size()));
    EXPECT_EQ(state.GetSelected(), kDarkGiftStealth);
    state.GetGift(kDarkGiftCharm)->SetAvailable(true);
    state.Select(kDarkGiftCharm);
    root->ApplyClassData(image.data(), int32_t(image.size()));
    EXPECT_EQ(state.GetSelected(), kDarkGiftCharm) << "a usable selection stays";
}

TEST_F(ApplyClassDataTest, AShortImageReadsZerosWithOneMessageNamingTheClass)
{
    std::vector<uint8_t> image = BuildImage(record, tune);
    // offsetof counts from the start of the tune record, hence the added offset. The front half
    // angle lies before the cut; the interaction range and the jumps lie behind it and read as
    // zero.
    image.resize(kMalrekTuneOffset + offsetof(MalrekTuneRecord, grabTest));
    LogCapture log;
    root->ApplyClassData(image.data(), int32_t(image.size()));
    EXPECT_EQ(log.Count("class 'malrek' holds 156 of the"), 1) << log.All();
    EXPECT_FLOAT_EQ(Tune().frontHalfAngle, 1.5707964f) << "what the image holds is read";
    EXPECT_EQ(Tune().interactionRangeSquared, 0.0f);
    // The jumps read as no blocks: each is said once and holds no speed.
    for (const char* name : {"normalJump", "sideVertJump", "combatUVJump", "combatBDVJump"}) {
        const std::string message = Cat(name, ":Can't set jump height, use defaults (jump will be way off)");
        EXPECT_EQ(log.Count(message.c_str()), 1) << name;
    }
    EXPECT_EQ(Tune().normalJump.launchSpeed, 0.0f);
    EXPECT_EQ(Tune().normalProfiles[kJumpForward].topSpeed, 0.0f);

    // No image at all.
    root->ApplyClassData(nullptr, 0);
    // The capture covers both calls, so the byte count in the text is what tells this message from
    // the earlier one.
    EXPECT_EQ(log.Count("class 'malrek' holds 0 of the"), 1);
}

TEST_F(ApplyClassDataTest, AJumpBlockTheImageHoldsOnlyInPartReadsAsNoBlock)
{
    // The fixture leaves the forward profile at zero, which could never show a launch speed above
    // 0 even when held whole.
    tune.normalProfiles[kJumpForward] = {60.0f, 220.0f, 0.125f, 0.375f, 90.0f, 120.0f};
    const size_t normalJump = offsetof(MalrekTuneRecord, normalJump);
    // The start of the array serves as the forward profile's offset, which holds as long as
    // kJumpForward is 0.
    const size_t forwardProfile = offsetof(MalrekTuneRecord, normalProfiles);
    // held counts bytes from the start of the tune record. In the first case 28 bytes are seven of
    // the jump's nine floats, so both times are missing; in the second 12 bytes are three of the
    // profile's six, with the normal jump before it complete.
    const struct Case {
        const char* what;
        size_t held;
        bool normalSolved;
    } cases[] = {
        {"the heights held, the times cut", normalJump + 28, false},
        {"the distances held, the window cut", forwardProfile + 12, true},
        {"the forward profile whole", forwardProfile + sizeof(JumpProfileBlock), true},
    };
    // The cases share one root, so each application must also replace the last one's results: the
    // first leaves a maximum height of 0 and the second has to bring back 64.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> image = BuildImage(record, tune);
        image.resize(size_t(kMalrekTuneOffset) + c.held);
        LogCapture log;
        root->ApplyClassData(image.data(), int32_t(image.size()));
        EXPECT_EQ(log.Count("normalJump:Can't set jump height"), c.normalSolved ? 0 : 1) << log.All();
        // The space matters: the message counted above has none after its colon, so this matches
        // only other messages about the jump.
        EXPECT_EQ(log.Count("normalJump: "), 0) << "no cut block solves to other times or heights";
        // A cut block counts as absent as a whole, so the first case gives 0 although its bytes
        // still include the height of 64.
        EXPECT_EQ(Tune().normalJump.maxHeight, c.normalSolved ? 64.0f : 0.0f);
        const bool profileHeld = c.held >= forwardProfile + sizeof(JumpProfileBlock);
        EXPECT_EQ(Tune().normalProfiles[kJumpForward].launchSpeed > 0.0f, profileHeld);
        EXPECT_EQ(Tune().normalProfiles[kJumpForward].drag > 0.0f, profileHeld);
    }
}

} // namespace

// Takes the route through the creature: the message carries no data here, so the root has to find
// the class data through the class of the creature it was given.
TEST_F(ApplyClassDataTest, NewInitDataAppliesTheClassesOwnClassDataAgain)
{
    const std::vector<uint8_t> image = BuildImage(record, tune);
    void* classData = operator new(image.size());
    std::memcpy(classData, image.data(), image.size());
    auto* factory = new CreatureFactory(vyk::String::FromText("tuned"), nullptr, nullptr,
                                        vyk::String::FromText("donothing"), classData, vyk::String(), vyk::String(), {},
                                        nullptr, {});
    // The constructor takes the data as a bare pointer without a length, so the size is set
    // separately, before the message is handled.
    factory->SetTuneDataSize(int32_t(image.size()));
    Creature* tuned = SpawnAt("tuned");
    root->SetCreature(tuned);
    vyk::NewInitDataMsg msg;
    EXPECT_TRUE(root->HandleNewInitData(msg));
    EXPECT_EQ(Tune().interactionRangeSquared, 144.0f);
    int32_t applied = 0;
    // Read from the factory's data because the local image was only copied from and stays
    // unmarked.
    std::memcpy(&applied, factory->GetTuneData(), sizeof applied);
    EXPECT_EQ(applied, 1) << "the class's own data is marked";
}
