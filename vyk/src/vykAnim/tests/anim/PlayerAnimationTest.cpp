#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/runtime/AnimStateMachine.h"
#include "vykAnim/tests/ShippedCreatureSupport.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykSys/math/Vec3.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using reeltest::S;
using shippedtest::GameFile;

// The reels the player's class lists, in its order: its template's 'anim' lines.
std::vector<std::string> ClassReels()
{
    std::istringstream etp(GameFile("assets/etypes/malrek.etp"));
    std::vector<std::string> reels;
    for (std::string line; std::getline(etp, line);) {
        if (line.rfind("anim ", 0) == 0)
            reels.push_back(line.substr(5));
    }
    return reels;
}

// The player's animation as the game ships it, over the reels its class lists, played as the player's
// behaviours play it: each frame's step carried on until the frame's time is used up, as a creature does.
class PlayerAnimationTest : public shippedtest::ShippedCreatureTest {
protected:
    // The machine-0 result bit of a finished state.
    static constexpr uint32_t kFinished = vyk::AnimStateMachine::kIdle;

    void SetUp() override
    {
        ShippedCreatureTest::SetUp();
        const std::vector<std::string> reels = ClassReels();
        ASSERT_FALSE(reels.empty());
        Make("creatures/malrek", reels, "malrek");
    }

    // One frame; the root's travel is added to travelled.
    uint32_t Frame()
    {
        float dt = kFrame;
        uint32_t status = 0;
        for (;;) {
            const float before = dt;
            vyk::AnimMotion motion;
            status |= instance->Advance(dt, &motion, nullptr);
            travelled += motion.translation;
            if (dt <= 0.0f || dt >= before)
                break;
        }
        EndFrame();
        return status;
    }
    // Frames over the seconds; the root's travel over them.
    vyk::Vec3 Play(float seconds)
    {
        travelled = vyk::Vec3{};
        for (int32_t i = 0; i < int32_t(seconds / kFrame + 0.5f); ++i)
            Frame();
        return travelled;
    }

    vyk::Vec3 travelled;
};

// The numbers the player's behaviours request, with the state each must be.
const struct {
    int32_t number;
    const char* name;
    bool once;
} kStates[] = {
    {0, "ready", false},          {1, "run", false},           {59, "walkback", false},
    {76, "jumptakeoff", true},    {78, "jumprise", false},     {79, "fall", false},
    {81, "slide", false},         {83, "slideland", true},     {84, "slidelandrun", true},
    {85, "glidelandrun", true},   {86, "land", true},          {87, "landrun", true},
    {88, "glide", false},         {91, "hitfrontlow", true},   {92, "hitfront", true},
    {93, "hitbacklow", true},     {94, "hitback", true},       {96, "hitbackheavy", true},
    {97, "hitfrontheavy", true},  {99, "falllyingfront", true}, {100, "falllyingback", true},
    {101, "knockdownbackheavy", true}, {102, "knockdownfrontheavy", true}, {103, "lyingfacedown", true},
    {104, "lyingfaceup", true},   {105, "getupfacedown", true}, {106, "getupfaceup", true},
    {107, "quickgetupfacedown", true}, {108, "quickgetupfaceup", true}, {122, "landdeath", true},
    {123, "hitdeathfront", true}, {124, "knockdowndeathback", true}, {125, "knockdowndeathfront", true},
    {126, "hitdeathheavy", true}, {127, "heavydeathback", true}, {128, "heavydeathfront", true},
    {170, "drown", true},         {182, "falldeath", true},
};

TEST_F(PlayerAnimationTest, TheBehavioursStatesSitAtTheirNumbersAndTheRestStandReady)
{
    const vyk::AnimTables& tables = *animation->GetTables();
    ASSERT_GE(tables.stateDefs.Count(), 183);
    EXPECT_STREQ(instance->GetStateName(0), "ready") << "the start state";
    for (const auto& state : kStates) {
        EXPECT_STREQ(tables.stateDefs[state.number].name, (std::string("st_") + state.name).c_str());
        instance->RequestState(state.number, nullptr, 0);
        EXPECT_STREQ(instance->GetStateName(0), state.name);
    }
    EXPECT_STREQ(tables.stateDefs[175].name, "st_stealthexit");
    // A number no behaviour uses yet plays the standing reel.
    instance->RequestState(150, nullptr, 0);
    Play(0.5f);
    ASSERT_NE(Machine().reel, nullptr);
    EXPECT_STREQ(Machine().reel->GetName().CText(), "malrek_ready");
}

// Weights as the run sets them for a stick of magnitude m, and the rates for runAnimRate 1, against the
// ground speed the blend implies: m 250 (0.5 m + 0.5) + (1 - m) 93.75 (m + 1). At rate 1 each reel's loop
// ends on a frame's end and the speed is exact. At other rates a loop may end inside a step: the blend
// uses the whole step, so the rest of the step after the reel's end is dropped, and a reel starting over
// plays the rest of its first step at its clip's own rate 1; the root falls a little short.
TEST_F(PlayerAnimationTest, TheRunBlendsItsTwoReelsByTheWeightsAndRatesItIsGiven)
{
    const struct {
        float run, jog, runRate, jogRate, speed, tolerance;
    } cases[] = {
        {1.0f, 0.0f, 1.0f, 1.0f, 250.0f, 0.001f},
        {0.0f, 1.0f, 1.0f, 1.0f, 93.75f, 0.001f},
        {0.5f, 0.5f, 0.75f, 1.5f, 0.5f * 250.0f * 0.75f + 0.5f * 93.75f * 1.5f, 0.03f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run);
        instance->RequestState(0, nullptr, 0);
        Play(0.2f);
        instance->RequestState(1, nullptr, 0);
        auto set = [&] {
            EXPECT_TRUE(instance->SetBlendWeight(2, 0, c.run));
            EXPECT_TRUE(instance->SetBlendWeight(2, 1, c.jog));
            EXPECT_TRUE(instance->SetFuncInputValue(2, 0, c.runRate));
            EXPECT_TRUE(instance->SetFuncInputValue(2, 1, c.jogRate));
        };
        set();
        const float first = Play(0.5f).x;
        // The blend into the run moves the root as the run's reel does, at rate 1.
        if (c.runRate == 1.0f) {
            EXPECT_NEAR(first, 0.5f * c.speed, 0.01f * c.speed);
        }
        // Over a second the root moves as fast as the blend says, across the reels' loops; the behaviour
        // sets the rates every frame, as a loop starts its reel at its own rate.
        travelled = vyk::Vec3{};
        for (int32_t i = 0; i < 30; ++i) {
            set();
            Frame();
        }
        EXPECT_NEAR(travelled.x, c.speed, c.tolerance * c.speed);
        EXPECT_NEAR(travelled.y, 0.0f, 1e-3f);
        EXPECT_STREQ(instance->GetStateName(1), "runjog");
        EXPECT_STREQ(instance->GetStateName(2), "runblend");
    }
}

TEST_F(PlayerAnimationTest, TheLeanTurnsTheBodyWhileRunningAndTheRunsMachinesEndWithIt)
{
    instance->RequestState(1, nullptr, 0);
    EXPECT_TRUE(instance->SetControllerRotation(3, 1, vyk::Vec3{0.3f, 0.0f, 0.0f}));
    Play(0.3f);
    vyk::Vec3 translation, rotation, scale;
    const vyk::BoneKey body = instance->FindBone(1);
    instance->GetBoneTransform(body, &translation, &rotation, &scale);
    EXPECT_NEAR(rotation.x, 0.3f, 1e-4f);
    EXPECT_EQ(translation, model->GetSkeleton()->Joint(int32_t(vyk::BoneKeyIndex(body))).pivot);

    instance->RequestState(0, nullptr, 0);
    Play(0.1f);
    for (int32_t machine : {1, 2, 3})
        EXPECT_STREQ(instance->GetStateName(machine), "") << machine;
    EXPECT_FALSE(instance->SetControllerRotation(3, 1, vyk::Vec3{}));
    EXPECT_FALSE(instance->SetBlendWeight(2, 0, 1.0f));
    EXPECT_EQ(Inst().GetRootMotionMachine(), 0);
    EXPECT_NEAR(Play(1.0f).Length(), 0.0f, 1e-3f) << "standing moves nothing";
}

TEST_F(PlayerAnimationTest, TheWalkBackMovesBackwardsAtAHundredUnitsASecond)
{
    instance->RequestState(59, nullptr, 0);
    Play(0.5f);
    const vyk::Vec3 moved = Play(1.0f);
    EXPECT_NEAR(moved.x, -100.0f, 1.0f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-3f);
}

// The jump's, the slide's, the fall's and the landings' own states move nothing: the jump's velocity
// moves the player. The one-shot states report their end and hold it until another state is asked for.
TEST_F(PlayerAnimationTest, TheAirAndLandingStatesStayPutAndTheOneShotsReportTheirEndAndHoldIt)
{
    for (const auto& state : kStates) {
        if (state.number == 1 || state.number == 59)
            continue;
        SCOPED_TRACE(state.name);
        instance->RequestState(0, nullptr, 0);
        Play(0.2f);
        instance->RequestState(state.number, nullptr, 0);
        travelled = vyk::Vec3{};
        int32_t frames = 0;
        uint32_t status = 0;
        while (!(status & kFinished) && frames < 90) {
            status = Frame();
            ++frames;
        }
        EXPECT_NEAR(travelled.Length(), 0.0f, 1e-3f);
        if (!state.once)
            continue;
        EXPECT_LT(frames, 45) << "a one-shot ends within a second and a half";
        for (int32_t i = 0; i < 10; ++i)
            EXPECT_NE(Frame() & kFinished, 0u) << "held, reported every step";
        EXPECT_STREQ(instance->GetStateName(0), state.name);
        EXPECT_EQ(Machine().time, Machine().out) << "on the last pose";
    }
}

// A behaviour may ask for the state it is in again: a loop plays on where it is, its run machines with it.
// A state asked for after another that ended on the same reel plays that reel afresh.
TEST_F(PlayerAnimationTest, AskedForAgainALoopPlaysOnAndTheNextLandingOnTheSameReelPlaysAfresh)
{
    instance->RequestState(1, nullptr, 0);
    Play(0.3f);
    const float time = Machine().time;
    const float jogTime = Machine(1).time;
    instance->RequestState(1, nullptr, 0);
    EXPECT_EQ(Machine().time, time);
    EXPECT_EQ(Machine(1).time, jogTime);
    EXPECT_STREQ(instance->GetStateName(2), "runblend");

    instance->RequestState(83, nullptr, 0);
    Play(1.0f);
    ASSERT_NE(Frame() & kFinished, 0u);
    instance->RequestState(86, nullptr, 0);
    EXPECT_EQ(Frame() & kFinished, 0u);
    EXPECT_LT(Machine().time, Machine().out);
}

// The ladder's, the ledge's and the wall's states at their numbers, each moving the root as its part of
// the climb needs: the climbs one rung a cycle, reporting each cycle's end (the sequence's bit 2) as they
// loop on; getting off the top and pulling up rise past the top and then move forward onto it; the
// shuffles move along the wall.
TEST_F(PlayerAnimationTest, TheClimbingStatesMoveTheRootByTheirPartOfTheClimb)
{
    constexpr uint32_t kSequenceEnded = 2;
    const struct {
        int32_t number;
        const char* name;
        // The root's travel until the state's first sequence ends.
        vyk::Vec3 travel;
    } cases[] = {
        {116, "laddergrab", {}},          {117, "ladderhold", {}},
        {118, "ladderup", {0, 0, 32}},    {119, "ladderdown", {0, 0, -32}},
        {120, "ladderoff", {24, 0, 48}},  {121, "ladderstepoff", {-16, 0, 0}},
        {136, "wallhugout", {}},          {137, "wallhug", {}},
        {138, "wallshuffleminus", {0, -60, 0}}, {139, "wallshuffleplus", {0, 60, 0}},
        {140, "wallleanminus", {}},       {141, "wallleanplus", {}},
        {142, "wallstepaway", {}},        {144, "edgehang", {}},
        {145, "edgepullup", {40, 0, 72}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        instance->RequestState(0, nullptr, 0);
        Play(0.2f);
        instance->RequestState(c.number, nullptr, 0);
        EXPECT_STREQ(instance->GetStateName(0), c.name);
        travelled = vyk::Vec3{};
        int32_t frames = 0;
        while (!(Frame() & kSequenceEnded) && frames < 90)
            ++frames;
        EXPECT_LT(frames, 90);
        EXPECT_NEAR((travelled - c.travel).Length(), 0.0f, 0.5f);
    }
    // A climb asked for again as its cycle ends plays on: the next rung, without a blend in between.
    instance->RequestState(118, nullptr, 0);
    travelled = vyk::Vec3{};
    int32_t cycles = 0;
    for (int32_t i = 0; i < 120 && cycles < 3; ++i) {
        if (Frame() & kSequenceEnded) {
            ++cycles;
            instance->RequestState(118, nullptr, 0);
        }
    }
    EXPECT_EQ(cycles, 3);
    EXPECT_NEAR(travelled.z, 96.0f, 1.0f);
}

TEST_F(PlayerAnimationTest, TheStealthExitPlaysOnItsOwnMachineAndEndsThere)
{
    instance->RequestState(175, nullptr, 9);
    EXPECT_STREQ(instance->GetStateName(9), "stealthexit");
    EXPECT_STREQ(instance->GetStateName(0), "ready");
    Play(1.0f);
    EXPECT_STREQ(instance->GetStateName(9), "") << "over once played";
    EXPECT_STREQ(instance->GetStateName(0), "ready");
}

} // namespace
