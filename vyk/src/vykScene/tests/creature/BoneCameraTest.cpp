/*
 * Plays hand-packed reels on creatures and checks the cameras attached to their animation nodes:
 * placement, playback, probing, notifications and debug drawing. The fixture turns the reels into
 * states of one animation, and a creature made with it gets a camera for each camera node that has
 * a value. A camera's main instance follows the creature's own animation, while free instances run
 * a state by themselves. Probe lines end up in the fake collision and drawing calls in a recording
 * device, where the tests read them back.
 */
#include "vykScene/camera/BoneCamera.h"

#include "vykAnim/runtime/AnimInst.h"
#include "vykAnim/tests/RuntimeTestSupport.h"
#include "vykScene/tests/creature/CreatureFixtures.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace creaturetest {
namespace {

using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::String;

// Field numbers of a camera node's position and rotation in a reel; the component that follows
// them is 0, 1 or 2 for x, y or z.
constexpr uint8_t kPositionField = 7;
constexpr uint8_t kRotationField = 8;
// At 30 frames a second the last frame, 39, lies at 1.3 s, just past the longest clip's end of
// 1.27 s.
constexpr int32_t kFrames = 40;

// Joins the bits that mark a camera node with the camera's index: index 3 gives 0x1003.
uint16_t Node(int32_t index)
{
    return uint16_t(BoneCamera::kNodeKind | uint32_t(index));
}

Vec3 Translation(const Matrix& m)
{
    Vec3 t;
    m.GetTranslation(&t);
    return t;
}

void ExpectNear(const Vec3& actual, const Vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Samples of value(t) at the reel's frames.
template <typename F>
std::vector<float> Track(F value)
{
    std::vector<float> samples;
    // Frame n is sampled at n / 30 s, so frame 15 holds value(0.5).
    for (int32_t frame = 0; frame < kFrames; ++frame)
        samples.push_back(value(float(frame) / 30.0f));
    return samples;
}

// A state-machine animation whose instances start in state 0; each state plays one clip of its reel.
class CameraAnimation final : public vyk::Animation {
public:
    // The reserve keeps the strings from moving while states are added, so the character pointers
    // given to the graph stay valid for up to eight states.
    CameraAnimation() : graph(data) { names.reserve(8); }

    const vyk::AnimTables* GetTables() const override { return &data; }
    vyk::AnimationInst* CreateInstance(const vyk::Skeleton* skeleton) override
    {
        auto* instance = new (vyk::AllocKind::Animation) vyk::AnimInst(this, skeleton);
        // State 0 is the first one added, which makes the order of the AddState calls matter.
        instance->RequestState(0, nullptr, 0);
        return instance;
    }
    // The state of the name plays the reel from 0 to out once and stays at its end.
    void AddState(const char* name, const vyk::AnimReel* reel, float out)
    {
        names.push_back(std::string("st_") + name);
        // Each call needs the index from the one before: the clip goes into the sequence, the
        // sequence into the state's play action, and the state into the map. The map is keyed by
        // the plain name, without the st_ prefix.
        const int32_t clip = graph.Clip(0.0f, out, 1.0f, reel);
        const int32_t sequence = graph.Sequence(name, {clip});
        const int32_t state = graph.State(names.back().c_str());
        graph.Test(state, 1, {runtimetest::Graph::Play(sequence)});
        data.StateIDMap.Insert(vyk::Symbol::FromText(name), state);
    }

    // Declared before the graph, which is constructed with it.
    vyk::AnimTables data;
    runtimetest::Graph graph;
    std::vector<std::string> names;
};

// Writes the notifications down.
class Listener final : public BoneCameraListener {
public:
    // Event and camera index go into one string, so a test can compare the whole order of
    // notifications at once.
    void Started(BoneCamera* camera) override { heard.push_back("started " + std::to_string(camera->Index())); }
    void Ended(BoneCamera* camera) override { heard.push_back("ended " + std::to_string(camera->Index())); }
    void Stopped(BoneCamera* camera) override { heard.push_back("stopped " + std::to_string(camera->Index())); }

    std::vector<std::string> heard;
};

// Creatures whose animation's states carry camera nodes in their reels:
// - "orbit" (the start state, 1.27 s): node 0 moves along x at 100 units a second, 10 up, turned 90
//   degrees about z; node 3 stands at (5, 6, 7); node 5 has no value;
// - "brief" (1.04 s): the same reel;
// - "dip" (1 s): node 0 starts 10 below the creature and is 10 above from the next frame;
// - "bare" (1 s): no camera node.
// The fake ground lies 1 below the creatures, so that a probe line is blocked where the camera is below it.
class BoneCameraTest : public CreatureFixture {
protected:
    BoneCameraTest()
    {
        collision.groundZ = -1.0f;
        orbitReel = reeltest::PackedReel(kFrames)
                        .Uncompressed(Node(0), kPositionField, 0, Track([](float t) { return 100.0f * t; }))
                        .Constant(Node(0), kPositionField, 1, 0.0f)
                        .Constant(Node(0), kPositionField, 2, 10.0f)
                        .Constant(Node(0), kRotationField, 2, 90.0f)
                        .Constant(Node(3), kPositionField, 0, 5.0f)
                        .Constant(Node(3), kPositionField, 1, 6.0f)
                        .Constant(Node(3), kPositionField, 2, 7.0f)
                        .Constant(Node(5), kPositionField, 0, BoneCamera::kNoValue)
                        .Reel("orbit");
        dipReel = reeltest::PackedReel(kFrames)
                      .Constant(Node(0), kPositionField, 0, 50.0f)
                      .Uncompressed(Node(0), kPositionField, 2, Track([](float t) { return t == 0.0f ? -10.0f : 10.0f; }))
                      .Reel("dip");
        // This track belongs to an ordinary node, so the reel has content but nothing for a camera
        // to follow.
        bareReel = reeltest::PackedReel(kFrames).Constant(0, vyk::AnimReel::kTranslationField, 0, 1.0f).Reel("bare");
        animation = RefCountPtr<CameraAnimation>(new CameraAnimation);
        // This has to be added first, as new instances start in state 0.
        animation->AddState("orbit", orbitReel.Get(), 1.27f);
        animation->AddState("brief", orbitReel.Get(), 1.04f);
        animation->AddState("dip", dipReel.Get(), 1.0f);
        animation->AddState("bare", bareReel.Get(), 1.0f);
    }

    Creature* MakeFilmed(const char* name, const Vec3& position = {}, float heading = 0.0f)
    {
        CreatureCreateInfo info;
        // The info holds addresses, so position and rotation have to live until Make returns.
        info.position = &position;
        const Vec3 rotation{0.0f, 0.0f, heading};
        info.rotation = &rotation;
        info.animation = animation.Get();
        return Make(info, name);
    }
    void SetState(Creature* creature, const char* name)
    {
        vyk::AnimationInst* instance = creature->GetAnimationInst();
        // A failing ASSERT leaves this helper only; the calling test carries on.
        ASSERT_GE(instance->RequestStateQuiet(instance->FindState(vyk::Symbol::FromText(name)), nullptr, 0), 1);
    }
    // The x of every probe line's end.
    std::vector<float> ProbedX() const
    {
        std::vector<float> xs;
        for (const scenetest::FakeCollision::ProbeCall& call : collision.probes)
            xs.push_back(call.end.x);
        return xs;
    }

    // Members are destroyed in reverse order: the animation goes before the reels its states point
    // to, and the animation system goes after them all.
    vyktest::ScopedService<vyk::AnimationSystem> animations;
    RefCountPtr<vyk::AnimReel> orbitReel;
    RefCountPtr<vyk::AnimReel> dipReel;
    RefCountPtr<vyk::AnimReel> bareReel;
    RefCountPtr<CameraAnimation> animation;
};

TEST_F(BoneCameraTest, ACreatureGetsABoneCameraForEachCameraNodeWithAValue)
{
    Creature* boss = MakeFilmed("boss", {100.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> / 2.0f);

    // Node 5 is in the reel too, but holds the no-value marker, so index 5 gets no camera.
    for (int32_t index = 0; index <= BoneCamera::kMaxIndex; ++index)
        EXPECT_EQ(boss->HasBoneCamera(index), index == 0 || index == 3) << index;
    BoneCamera* three = boss->GetBoneCamera(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->NodeKey(), 0x1003u);
    ExpectNear(Translation(three->DefaultLocal()), {5.0f, 6.0f, 7.0f});
    // The creature's placement applies after the camera's own: turned a quarter about z, then moved.
    Matrix world;
    three->GetMainInstance()->GetWorldTransform(&world);
    // The quarter turn takes (5, 6, 7) to (-6, 5, 7), and the creature's 100 along x then gives
    // 94.
    ExpectNear(Translation(world), {94.0f, 5.0f, 7.0f});
    // Node 0 is turned 90 degrees about z: its view axis (the first row) points along y.
    const Matrix& zero = boss->GetBoneCamera(0)->DefaultLocal();
    EXPECT_NEAR(zero.m[0][1], 1.0f, 1e-6f);
    EXPECT_NEAR(zero.m[0][0], 0.0f, 1e-6f);
}

TEST_F(BoneCameraTest, TheMainInstanceFollowsTheNodeAndFallsBackToTheDefaultWithoutAValue)
{
    Creature* boss = MakeFilmed("boss");
    BoneCamera* zero = boss->GetBoneCamera(0);
    BoneCameraMainInstance* main = zero->GetMainInstance();
    float dt = 0.5f;
    boss->AdvanceAnimation(dt, nullptr);
    zero->Update();
    // Half a second at 100 units a second.
    EXPECT_NEAR(Translation(main->local).x, 50.0f, 1e-3f);

    SetState(boss, "bare");
    zero->Update();
    // Had the instance kept its last value, x would still be 50 here, while the default has 0.
    EXPECT_EQ(main->local, zero->DefaultLocal());
}

TEST_F(BoneCameraTest, AProbeSamplesEveryHalfSecondAndEndsAtTheTracksEnd)
{
    const struct {
        const char* state;
        std::vector<float> sampledAt;
    } cases[] = {
        {"orbit", {0.0f, 0.5f, 1.0f, 1.27f}},
        // 1.0 lies within 0.05 s of the end: the step goes to the end.
        {"brief", {0.0f, 0.5f, 1.04f}},
    };
    for (const auto& c : cases) {
        Creature* creature = MakeFilmed(c.state);
        SetState(creature, c.state);
        // Lines left from the case before or from making the creature would shift the samples.
        collision.probes.clear();
        EXPECT_TRUE(creature->GetBoneCamera(0)->GetMainInstance()->Probe(creature, 16)) << c.state;
        const std::vector<float> xs = ProbedX();
        // In "orbit" a step of 0.5 from 1.0 would overshoot 1.27, so the last sample is taken at
        // the end itself.
        ASSERT_EQ(xs.size(), c.sampledAt.size()) << c.state;
        // Node 0 moves 100 units a second, so the x of a line's end tells its sample time: 1.04 s
        // shows as 104.
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], 100.0f * c.sampledAt[i], 0.01f) << c.state << " sample " << i;
        EXPECT_EQ(collision.probes[0].mask, BoneCameraInstance::kProbeMask);
        EXPECT_EQ(collision.probes[0].options, BoneCameraInstance::kProbeOptions);
        // The creature is left out of the probe, so its own body cannot block its camera.
        EXPECT_EQ(collision.probes[0].ignore, creature);
    }
}

TEST_F(BoneCameraTest, ABlockedFirstSampleFailsTheProbeAtOnce)
{
    Creature* creature = MakeFilmed("diver");
    SetState(creature, "dip");
    // At time 0 the camera is at z = -10, below the ground at -1. That one blocked line decides
    // the result, and the later samples, at z = 10, are not tried.
    EXPECT_FALSE(creature->GetBoneCamera(0)->GetMainInstance()->Probe(creature, 16));
    EXPECT_EQ(collision.probes.size(), 1u);

    // Without a track (the clip's reel lacks the node), one line to the default placement.
    SetState(creature, "bare");
    collision.probes.clear();
    EXPECT_TRUE(creature->GetBoneCamera(3)->GetMainInstance()->Probe(creature, 16));
    ASSERT_EQ(collision.probes.size(), 1u);
    ExpectNear(collision.probes[0].end, {5.0f, 6.0f, 7.0f});
}

TEST_F(BoneCameraTest, AnInstanceHeldPastItsCreatureKeepsItsLastTransform)
{
    Creature* boss = MakeFilmed("boss", {20.0f, 0.0f, 0.0f});
    // Counted references keep both instances alive when the creature is deleted below.
    RefCountPtr<BoneCameraInstance> main(boss->GetBoneCamera(3)->GetMainInstance());
    RefCountPtr<BoneCameraInstance> free(boss->GetBoneCamera(3)->CreateFreeInstance(String::FromText("orbit")));
    Matrix before;
    main->GetWorldTransform(&before);

    Tick().ScheduleCreatureForDeletion(boss);
    Tick().DeleteScheduledCreatures();

    EXPECT_EQ(main->GetCamera(), nullptr);
    EXPECT_EQ(free->GetCamera(), nullptr);
    Matrix after;
    main->GetWorldTransform(&after);
    EXPECT_EQ(after, before);
    // The creature's x of 20 plus the camera's own 5, as it was before the deletion.
    ExpectNear(Translation(after), {25.0f, 6.0f, 7.0f});
    // Without its camera the instance cannot probe and reports failure.
    EXPECT_FALSE(main->Probe(nullptr, 16));
}

TEST_F(BoneCameraTest, AFreeInstanceTellsTheListenersWhenItStartsEndsAndStops)
{
    Creature* boss = MakeFilmed("boss");
    BoneCamera* zero = boss->GetBoneCamera(0);
    Listener listener;
    zero->AddListener(&listener);
    RefCountPtr<BoneCameraFreeInstance> free(zero->CreateFreeInstance(String::FromText("brief")));
    EXPECT_STREQ(free->GetAnimStateName().CText(), "brief");

    free->Play();
    free->Run(0.5f);
    EXPECT_NEAR(free->GetTime(), 0.5f, 1e-5f);
    EXPECT_NEAR(Translation(free->local).x, 50.0f, 0.01f) << "the free instance runs its own animation";
    EXPECT_EQ(Translation(zero->GetMainInstance()->local).x, 0.0f) << "the creature's stays where it was";
    // 0.5 + 0.7 = 1.2 s runs past the clip's end at 1.04 s.
    free->Run(0.7f);
    EXPECT_NEAR(free->GetEndTime(), 1.04f, 1e-4f);
    EXPECT_TRUE(free->HasEnded());
    free->Stop();
    free->Play();
    free->Run(0.25f);
    free->Stop();
    // Running to the end and then stopping gives "ended" twice and no "stopped". Stopping at 0.25
    // s, before the end, gives "stopped".
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"started 0", "ended 0", "ended 0", "started 0", "stopped 0"}));
    // Stopping rewinds the instance: the time goes back to 0, and the end time of 1.04 is replaced
    // by -1.
    EXPECT_EQ(free->GetTime(), 0.0f);
    EXPECT_EQ(free->GetEndTime(), -1.0f);

    free->ChangeAnimState(String::FromText("nowhere"), true);
    EXPECT_TRUE(messages.Has({"BoneCameraFreeInstance.ChangeAnimState: cannot change to animation state 'nowhere' of "
                              "creature 'boss' for bone camera 0"}));
    // A failed change does not fall back to the former state "brief"; the name is left empty.
    EXPECT_TRUE(free->stateName.IsEmpty());
    free->Detach();
    EXPECT_FALSE(zero->HasInstance(free.Get()));
    free->Play();
    EXPECT_FALSE(free->IsPlaying()) << "without its camera the instance plays nothing";
    // The listener is a local that the camera knows by address, so it is removed before it goes
    // out of scope.
    zero->RemoveListener(&listener);
}

TEST_F(BoneCameraTest, ProbesDrawTheirLinesOnlyInAColourWithHelpersAndCameraInfoShown)
{
    vyktest::DebugFlagScope flags;
    Creature* creature = MakeFilmed("boss");
    BoneCameraMainInstance* main = creature->GetBoneCamera(0)->GetMainInstance();
    const BoneCameraTrack track = main->Track();
    const vyk::Vec4 green{0.0f, 1.0f, 0.0f, 1.0f};
    // Clears the recorded calls first, so each count covers one probe. The calls stay readable
    // afterwards, which the label check below relies on.
    const auto drawn = [&](const vyk::Vec4& colour) {
        device.ClearCalls();
        main->Probe(creature, 16, track, colour);
        return device.CallsOf(vyk::RenderOp::DrawLine).Count();
    };
    EXPECT_EQ(drawn(green), 0) << "helpers are not drawn";
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DrawHelperCreatures);
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::ShowCameraInfo);
    EXPECT_EQ(drawn({0.0f, 1.0f, 0.0f, 0.0f}), 0) << "a colour of alpha 0 draws nothing";
    // The start state "orbit" is sampled at 0, 0.5, 1.0 and 1.27 s, so more than four lines means
    // that the samples are joined as well.
    EXPECT_GT(drawn(green), 4) << "four lines to the samples and the lines joining them";
    EXPECT_EQ(device.CallsOf(vyk::RenderOp::PrintAtWorld).Count(), 1) << "the first sample's label";
    // This flag wins over the two set above, which stay on.
    DebugFlags::Set(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    EXPECT_EQ(drawn(green), 0);
}

} // namespace
} // namespace creaturetest
