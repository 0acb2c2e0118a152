/*
 * Runs the built-in function states on a small skeleton and checks what they do to joints, clip
 * times and root motion. A test adds a state whose action starts one factory's function state,
 * puts the walk on machine 0, requests the new state on another machine, then compares the whole
 * instance with a single machine's manager or with the map inside the function state. States and
 * instances point into the animation's tables, so tables are filled before a state is requested
 * and outlive the instance. Bone matrices are read in a new frame after the root or a map has
 * changed, while transforms are read at once.
 */
#include "vykAnim/runtime/FunctionStates.h"

#include "vykAnim/runtime/MatrixMaps.h"
#include "vykAnim/runtime/Noise.h"
#include "tests/support/AnimArgs.h"
#include "tests/support/LogCapture.h"
#include "vykAnim/tests/RuntimeTestSupport.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

using animargs::Int;
using animargs::Real;
using animargs::Structure;
using posetest::kArm;
using posetest::kBody;
using posetest::kHead;
using posetest::KeyOf;
using reeltest::ExpectNear;
using runtimetest::Graph;
using vyk::AnimFilterMgr;
using vyk::AnimInst;
using vyk::AnimStateMachine;
using vyk::ArgData;
using vyk::BoneTransform;
using vyk::Matrix;
using vyk::Quat;
using vyk::Vec3;

// The factories' numbers in the function lookup.
enum Factory : int32_t {
    kWorldOrient = 0,
    kWorldOrientBlend = 1,
    kWorld = 2,
    kLocal = 3,
    kNoiseBlend = 4,
    kCrossBlend = 5,
    kDriveClipTime = 6,
    kRandomClipTime = 7,
    kLipSync = 8,
};

// Rotations are compared as Euler angles, component by component, so two descriptions of the same
// turn by different angles count as different.
void ExpectSameTransform(const BoneTransform& actual, const BoneTransform& expected)
{
    ExpectNear(actual.translation, expected.translation);
    ExpectNear(actual.rotation, expected.rotation);
    ExpectNear(actual.scale, expected.scale);
}

// A speaker whose mouth follows a script of values, one a step; the script's end is the line's end.
class ScriptedSpeaker : public vyk::LipSyncSource {
public:
    // The channel is noted even when the script has run out, so the list of channels counts the
    // questions asked, not the values given: three values and the end make four entries.
    float MouthValue(int32_t channel) const override
    {
        channels.push_back(channel);
        // Any value left in the script is handed out as it stands, also one beyond the clip. Once
        // the script is used up, step stays at its end and further calls give -1 again.
        return step < values.size() ? values[step++] : -1.0f;
    }

    std::vector<float> values;
    // Mutable, as is the channel list, because MouthValue is const in the interface and still has
    // to move through the script.
    mutable size_t step = 0;
    mutable std::vector<int32_t> channels;
};

// The creature walks on machine 0; function states run on the other machines, above the walk's
// priority 0 unless a test says otherwise.
class FunctionStatesTest : public runtimetest::RuntimeTest {
protected:
    static constexpr int32_t kWalkIn = 0;

    // The base class comes first because the graph is built over the animation it provides. The
    // walk and idle states are made here so that all tests can request them by number.
    void SetUp() override
    {
        RuntimeTest::SetUp();
        graph.emplace(animation->data);
        // Room is taken in advance because FuncState keeps addresses of elements in these tables
        // and the noise tests keep addresses of words. An array that had to grow could move its
        // elements and leave those pointers dangling.
        animation->data.funcStates.Reserve(Graph::kRoom);
        animation->data.priorities.Reserve(Graph::kRoom);
        animation->data.intValues.Reserve(Graph::kRoom);
        walkSeq = graph->Sequence("sq_walk", {graph->Clip(0, 1, 1, walk.Get())});
        walking = graph->State("st_walk");
        graph->Test(walking, 1, {Graph::Play(walkSeq)});
        idle = graph->State("st_idle");
        graph->Test(idle, 1, {graph->Record(0)});
    }
    // Reverse order of construction: the instance runs on the animation's states and the graph
    // refers to its tables, so both go before the base class takes the animation down.
    void TearDown() override
    {
        instance.reset();
        graph.reset();
        RuntimeTest::TearDown();
    }

    // An argument list in the animation's arguments.
    const ArgData* Args(std::initializer_list<ArgData> args)
    {
        // The list is appended to the shared argument table and closed by an empty ArgData, which
        // marks where it ends. With 4 entries already there and two arguments given, they take
        // places 4 and 5, the end mark takes 6, and the address of place 4 is returned.
        vyk::AnimTables& d = animation->data;
        const int32_t first = d.args.Count();
        for (const ArgData& arg : args)
            d.args.Add(arg);
        d.args.Add(ArgData{});
        return &d.args[first];
    }
    // A state whose one test starts the function state of the factory, with the arguments; after the
    // actions given first.
    int32_t FuncState(const char* name, int32_t factory, std::initializer_list<ArgData> args, int8_t priority = 10,
                      std::initializer_list<vyk::AnimStateEntry> before = {})
    {
        // The priority goes in first because the record stores its address, and the record goes in
        // before the action, which stores the record's address as an integer. Each lookup by
        // Count() - 1 relies on nothing else being added in between.
        vyk::AnimTables& d = animation->data;
        d.priorities.Add(vyk::AnimPriority{0, priority, 0, nullptr});
        vyk::AnimFuncState record;
        record.factory = system->GetFuncStateFactory(factory);
        record.priority = &d.priorities[d.priorities.Count() - 1];
        d.funcStates.Add(record);
        const int32_t state = graph->State(name);
        // Actions run in list order, so those given first come before the start of the function
        // state. The lip-sync and drive tests need that: their clip must be playing on the machine
        // when the function state takes over its time.
        std::vector<vyk::AnimStateEntry> actions(before);
        actions.push_back({vyk::AnimStateEntry::kStartFuncState, 0, nullptr, Args(args),
                           reinterpret_cast<uintptr_t>(&d.funcStates[d.funcStates.Count() - 1])});
        // The test is assembled by hand instead of through the graph's Test, with argument 1 as
        // the flag that WhileSet looks at, so that it can carry the ready-made list of actions.
        vyk::ArgData* flag = graph->Arg(1);
        vyk::AnimTransTest test{flag, runtimetest::WhileSet, vyk::Array<vyk::AnimStateEntry>(vyk::AllocKind::Animation)};
        for (const vyk::AnimStateEntry& action : actions)
            test.targets.Add(action);
        d.stateDefs[state].transitions.Add(test);
        return state;
    }
    // A state playing a clip of the reel over [in, out] at the speed.
    int32_t Playing(const char* name, const vyk::AnimReel* reel, float in, float out, float speed = 1.0f,
                    const vyk::AnimPriority* priority = nullptr)
    {
        // A speed of 0 gives a clip that never advances by itself. The tests of driven clip times
        // use it, so that any change of the machine's time must come from the function state.
        const int32_t clip = graph->Clip(in, out, speed, reel);
        // Set on the clip before the state is built. The default is no priority record;
        // claimsOwnJoints is passed to get a manager that leaves the joints without channels
        // unclaimed.
        animation->data.clips[clip].priority = priority;
        const int32_t state = graph->State(name);
        graph->Test(state, 1, {Graph::Play(graph->Sequence(name, {clip}))});
        return state;
    }
    // The instance walking on machine 0.
    AnimInst& Walking()
    {
        // Replaces the instance of an earlier call, so a loop that calls this starts each round
        // with fresh machines. Pointers to machines, maps or managers taken before the call are
        // dead after it.
        instance = MakeInstance(&skeleton);
        instance->RequestState(walking, nullptr, 0);
        return *instance;
    }
    AnimStateMachine* Machine(int32_t number) { return instance->GetStateMachine(number); }
    template <typename Map>
    Map* MapOf(int32_t machine)
    {
        // Gives null in three cases: the machine has no function state or one that controls no
        // bones, the entity has lost its map, or the map is of another kind. A test can therefore
        // use it to check the kind as well.
        auto* entity = dynamic_cast<vyk::BoneFuncStateEntity*>(Machine(machine)->funcState);
        return entity ? dynamic_cast<Map*>(entity->GetMap()) : nullptr;
    }
    AnimFilterMgr* ManagerOf(int32_t machine)
    {
        // The instance chains its managers from the top one, and a machine's own is found by its
        // machine. Null means the machine holds no manager, or that the instance has none at all.
        AnimFilterMgr* top = instance->GetFilterHolder()->GetTopManager();
        return top ? top->FindByMachine(Machine(machine)) : nullptr;
    }
    BoneTransform TransformOf(posetest::JointId joint)
    {
        // What the instance as a whole shows for the joint, after its managers have settled who
        // holds it. TransformFrom asks one manager alone, so comparing the two tells which manager
        // won.
        BoneTransform t;
        instance->GetBoneTransform(KeyOf(joint), &t.translation, &t.rotation, &t.scale);
        return t;
    }
    BoneTransform TransformFrom(AnimFilterMgr* manager, posetest::JointId joint)
    {
        // Asks the given manager directly, whatever its priority on the joint, which makes it
        // usable for the walk beneath a function state. The manager must not be null.
        BoneTransform t;
        manager->GetBoneTransform(skeleton.Joint(joint), &t, instance.get());
        return t;
    }
    // The frame is moved on before the machines advance, so matrices read afterwards belong to the
    // new pose. The returned word packs three bits a machine; the lip-sync test shifts by 3 to
    // read those of machine 1.
    uint32_t Step(float dt, vyk::AnimMotion* motion = nullptr)
    {
        NextFrame(dt);
        return instance->Advance(dt, motion, nullptr);
    }

    // Claims only the joints its reel has channels for.
    const vyk::AnimPriority claimsOwnJoints{1, 0, 0, nullptr};
    // Optional because the graph needs the animation's data, which is not there before SetUp has
    // run the base class.
    std::optional<Graph> graph;
    std::unique_ptr<AnimInst> instance;
    int32_t walkSeq = 0;
    int32_t walking = 0;
    int32_t idle = 0;
};

// Goes through the factories by number and checks the name, whether the state installs a function
// manager, and that stepping and reading all joints works for a state with hardly any arguments.
TEST_F(FunctionStatesTest, TheNineBuiltInFunctionStatesRunOnTheSkeleton)
{
    const int32_t other = Playing("st_other", wave.Get(), 0.0f, 1.0f);
    const struct {
        Factory factory;
        const char* name;
        bool bones;
    } kinds[] = {
        {kWorldOrient, "worldOrient", true},       {kWorldOrientBlend, "worldOrientBlend", true},
        {kWorld, "world", true},                   {kLocal, "local", true},
        {kNoiseBlend, "NoiseBlend", true},          {kCrossBlend, "CrossBlend", true},
        {kDriveClipTime, "driveClipTime", false},   {kRandomClipTime, "randomClipTime", false},
        {kLipSync, "LipSync", false},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        EXPECT_STREQ(system->GetFuncStateFactory(kind.factory)->Name(), kind.name);
        // The one argument, 2, serves all kinds: the clip-time states read it as their target
        // machine, and the others must cope with it.
        const int32_t state = FuncState(kind.name, kind.factory, {Int(2)});
        Walking();
        // Machine 2 is started before the function state, so that the states which set another
        // machine's time find a clip there to work on.
        instance->RequestState(other, nullptr, 2);
        instance->RequestState(state, nullptr, 1);
        ASSERT_NE(Machine(1)->funcState, nullptr);
        AnimFilterMgr* manager = ManagerOf(1);
        // The three kinds marked false steer time and not bones, so for them either no manager or
        // a manager of another kind is right.
        EXPECT_EQ(manager && manager->GetKind() == AnimFilterMgr::kFunction, kind.bones);
        vyk::AnimMotion motion;
        for (int32_t frame = 0; frame < 3; ++frame) {
            Step(0.1f, &motion);
            Matrix m;
            for (int32_t joint = 0; joint < posetest::kJointCount; ++joint)
                instance->GetBoneMatrix(KeyOf(posetest::JointId(joint)), &m);
        }
        if (kind.bones) {
            // A bone-controlling state consumes the whole step and moves nothing.
            float dt = 0.1f;
            vyk::AnimMotion own;
            // A value that is plainly not zero, so that the check below shows Update clearing the
            // motion and not just leaving it alone.
            own.translation.x = 9.0f;
            EXPECT_EQ(Machine(1)->funcState->Update(Machine(1), dt, &own, nullptr), 0);
            EXPECT_EQ(dt, 0.0f);
            // The cross blend is left out because it does produce root motion, gathered from the
            // machines it blends.
            if (kind.factory != kCrossBlend) {
                EXPECT_EQ(own.translation, Vec3{});
            }
        }
    }
}

// Checks both ends of the weight range, where the blend takes a short cut: 0.00005 counts as no
// weight at all and 0.99995 as full weight.
TEST_F(FunctionStatesTest, AnOrientationBlendGivesItsSourceBelowTheWeightEpsilonAndThePureTargetNearOne)
{
    const int32_t blend = FuncState("st_blend", kWorldOrientBlend, {});
    Walking();
    // Half a second takes the walk away from its first frame, so the source's pose is less likely
    // to be mistaken for the bind pose.
    Step(0.5f);
    instance->RequestState(blend, nullptr, 1);
    auto* map = MapOf<vyk::WorldOrientBlendMatrixMap>(1);
    ASSERT_NE(map, nullptr);
    AnimFilterMgr* walkManager = ManagerOf(0);
    ASSERT_EQ(map->FindBlend(kBody)->source, walkManager) << "rebinding found the walk beneath";
    Quat target;
    target.SetEuler(Vec3{0.3f, -0.2f, 1.1f});
    map->SetTarget(kBody, target);

    map->SetWeight(kBody, 0.00005f);
    // At this weight the target must leave no trace: the comparison is with the walk's own
    // manager, asked directly.
    ExpectSameTransform(TransformOf(kBody), TransformFrom(walkManager, kBody));

    // Near one the body turns to the target in the world, whatever the root does, at its bind place and
    // unscaled.
    map->SetWeight(kBody, 0.99995f);
    Matrix turned;
    turned.SetEuler(Vec3{0.0f, 0.0f, 0.7f});
    instance->SetWorldMatrix(&turned);
    NextFrame();
    Matrix body;
    instance->GetBoneMatrix(KeyOf(kBody), &body);
    Quat world;
    world.SetFromMatrix(body);
    // The absolute value is needed because a quaternion and its negative describe the same turn,
    // so a dot product of -1 is as good a match as 1.
    EXPECT_NEAR(std::fabs(world.Dot(target)), 1.0f, 1e-4f);
    const BoneTransform t = TransformOf(kBody);
    ExpectNear(t.translation, skeleton.Joint(kBody).pivot);
    ExpectNear(t.scale, Vec3{1.0f, 1.0f, 1.0f});
}

TEST_F(FunctionStatesTest, AWorldMapJointIgnoresItsParentAndAnAbsentOneFollowsIt)
{
    // No arguments, so the map starts without entries and the head gets its matrix from the test.
    const int32_t world = FuncState("st_world", kWorld, {});
    Walking();
    instance->RequestState(world, nullptr, 1);
    auto* map = MapOf<vyk::WorldMatrixMap>(1);
    ASSERT_NE(map, nullptr);
    Matrix held;
    held.SetEulerTranslation(Vec3{0.0f, 0.5f, 0.0f}, Vec3{7.0f, 8.0f, 9.0f});
    map->SetWorldMatrix(kHead, held);
    // The root is moved to three places while the head's matrix stays as set. If the head were
    // still multiplied by its parent, it would shift along with x.
    for (float x : {0.0f, 5.0f, -12.0f}) {
        Matrix root;
        root.SetTranslation(Vec3{x, 0.0f, 0.0f});
        instance->SetWorldMatrix(&root);
        Step(0.2f);
        Matrix body;
        Matrix head;
        instance->GetBoneMatrix(KeyOf(kBody), &body);
        instance->GetBoneMatrix(KeyOf(kHead), &head);
        EXPECT_EQ(body, root) << "the body has no entry: it follows the root rigidly";
        EXPECT_EQ(head, held);
    }
    // Its transform: the matrix's translation plus the bind translation, its angles, scale 1.
    const BoneTransform head = TransformOf(kHead);
    // The head's bind translation is (0, 1, 0), so the matrix's (7, 8, 9) comes out as (7, 9, 9).
    ExpectNear(head.translation, Vec3{7.0f, 9.0f, 9.0f});
    ExpectNear(head.rotation, Vec3{0.0f, 0.5f, 0.0f});
}

TEST_F(FunctionStatesTest, ALipSyncStateMovesTheMouthAndEndsItsStateWhenTheLineEnds)
{
    const int32_t talk = FuncState("st_talk", kLipSync, {}, 10,
                                   {Graph::Play(graph->Sequence("sq_mouth", {graph->Clip(0.2f, 0.8f, 1, wave.Get())}))});
    Walking();
    vyk::RefCountPtr<ScriptedSpeaker> speaker(new ScriptedSpeaker);
    speaker->values = {0.5f, 1.7f, 0.0f};
    // The source is left pending for the next lip-sync state to be created, so this has to come
    // before the request. The 3 is the channel the speaker is then asked for.
    vyk::SetPendingLipSyncSource(speaker.Get(), 3);
    instance->RequestState(talk, nullptr, 1);
    EXPECT_EQ(speaker->GetRefCount(), 2) << "the test's and the state's: Create took the factory's";
    // The machine outlives its state, so the pointer stays good after the line has ended and is
    // used again for the second request.
    AnimStateMachine* mouth = Machine(1);
    // The clip runs from 0.2 to 0.8 and the mouth's time stays within it: the 1.7 in the script
    // stops at 0.8 and the 0.0 at 0.2, while 0.5 lies inside and is kept.
    for (float expected : {0.5f, 0.8f, 0.2f}) {
        Step(0.1f);
        EXPECT_NEAR(mouth->time, expected, 1e-5f);
        EXPECT_NE(mouth->state, nullptr);
    }
    // The line ends: the mouth closes and the state ends in the same step, and lets the speaker go.
    EXPECT_EQ(Step(0.1f) >> 3 & 7, uint32_t(AnimStateMachine::kIdle));
    EXPECT_NEAR(mouth->time, 0.2f, 1e-5f);
    EXPECT_EQ(mouth->state, nullptr);
    EXPECT_EQ(mouth->funcState, nullptr);
    EXPECT_EQ(speaker->GetRefCount(), 1);
    // Three questions were answered from the script, and the fourth got the -1 that ended the
    // line.
    EXPECT_EQ(speaker->channels, (std::vector<int32_t>{3, 3, 3, 3}));

    // Create took the pending speaker: the next lip-sync state has none and ends at its first step.
    instance->RequestState(talk, nullptr, 1);
    // The state does start without a speaker; it is its first step that finds nothing to follow
    // and ends it.
    ASSERT_NE(mouth->funcState, nullptr);
    Step(0.1f);
    EXPECT_EQ(mouth->state, nullptr);
    EXPECT_EQ(speaker->channels.size(), 4u) << "nobody asked the speaker again";
}

TEST_F(FunctionStatesTest, RandomClipTimeKeepsItsTargetWithinTheClip)
{
    // Speed 0 holds the clip still, so machine 2's time moves by the random state on machine 1
    // alone.
    const int32_t target = Playing("st_target", walk.Get(), 0.25f, 0.75f, 0.0f);
    const int32_t random = FuncState("st_random", kRandomClipTime, {Int(2), Real(3.0f), Real(2.0f), Real(0.5f)});
    Walking();
    instance->RequestState(target, nullptr, 2);
    instance->RequestState(random, nullptr, 1);
    // The starting values lie outside the clip on the wrong sides, 1 for the low and 0 for the
    // high, so the first sample replaces both.
    float low = 1.0f;
    float high = 0.0f;
    // 300 steps of 0.05 make 15 seconds, enough for the curve to pass both ends of the clip.
    for (int32_t i = 0; i < 300; ++i) {
        Step(0.05f);
        const float time = Machine(2)->time;
        ASSERT_GE(time, 0.25f) << i;
        ASSERT_LE(time, 0.75f) << i;
        low = std::min(low, time);
        high = std::max(high, time);
    }
    // The curve's swing is larger than the clip: it is held at both ends.
    EXPECT_EQ(low, 0.25f);
    // Exact equality is right here: a time held at an end is the end itself, not a value near it.
    EXPECT_EQ(high, 0.75f);
}

// Two machines play the same walk in step, so their sum is the walk times the sum of the weights:
// 0.5 and 0.5 give the plain pose, 1 and 1 give it doubled, scale included.
TEST_F(FunctionStatesTest, ACrossBlendSumsTheOtherMachinesWithoutNormalising)
{
    const int32_t alsoWalking = Playing("st_walk_too", walk.Get(), 0.0f, 1.0f);
    for (float weight : {0.5f, 1.0f}) {
        SCOPED_TRACE(weight);
        const int32_t cross = FuncState("st_cross", kCrossBlend, {Real(weight), Real(weight)});
        Walking();
        instance->RequestState(alsoWalking, nullptr, 1);
        instance->RequestState(cross, nullptr, 2);
        // Makes the blend's machine the one whose motion the instance reports; the walks' motion
        // reaches the caller through it.
        instance->SetRootMotionMachine(2);
        vyk::AnimMotion motion;
        Step(0.5f, &motion);
        const BoneTransform alone = TransformFrom(ManagerOf(0), kBody);
        const BoneTransform blended = TransformOf(kBody);
        ExpectNear(blended.translation, alone.translation * (2.0f * weight));
        ExpectNear(blended.rotation, alone.rotation * (2.0f * weight));
        ExpectNear(blended.scale, alone.scale * (2.0f * weight));
        // The walk moves its root 3 along x a second; both walks have stepped before the blend.
        EXPECT_NEAR(motion.translation.x, 1.5f * 2.0f * weight, 1e-4f);
    }
}

TEST_F(FunctionStatesTest, BlendsRebindWhenAnotherMachineInstallsAndLowerThemselvesWhileAsking)
{
    // The cross blend takes all of machine 2, which does not exist yet.
    const int32_t cross = FuncState("st_cross", kCrossBlend, {Real(0.0f), Real(0.0f), Real(1.0f)});
    const int32_t waving = Playing("st_wave", wave.Get(), 0.0f, 1.0f);
    Walking();
    instance->RequestState(cross, nullptr, 1);
    auto* map = MapOf<vyk::CrossBlendMatrixMap>(1);
    // A weight may be given for a machine that has no manager yet; its source is simply empty
    // until one appears.
    EXPECT_EQ(map->sources[2], nullptr);
    const BoneTransform none = TransformOf(kArm);
    // Nothing contributes: the weights of 0 and 1 are zero and machine 2 has no source. As the sum
    // is not normalised, the scale is zero too and not one.
    ExpectSameTransform(none, BoneTransform{Vec3{}, Vec3{}, Vec3{}});
    // Starting a clip on machine 2 installs its manager, and that alone must make the blend look
    // for its sources again; the test does not touch the map.
    instance->RequestState(waving, nullptr, 2);
    ASSERT_NE(map->sources[2], nullptr);
    EXPECT_EQ(map->sources[2], ManagerOf(2));
    EXPECT_EQ(map->sources[0], ManagerOf(0));
    EXPECT_EQ(map->sources[1], nullptr) << "never its own machine";
    ExpectSameTransform(TransformOf(kArm), TransformFrom(ManagerOf(2), kArm));

    // A blend asks the holder what each of its joints would show without it: only at -127 does it lose
    // its joints to a manager that does not even claim them (this wave claims head and arm alone).
    const int32_t wavingOwn = Playing("st_wave_own", wave.Get(), 0.0f, 1.0f, 1.0f, &claimsOwnJoints);
    // A new instance without the walk, so that the wave, which does not claim the body, is the
    // only thing beneath the blend.
    instance = MakeInstance(&skeleton);
    instance->RequestState(wavingOwn, nullptr, 0);
    instance->RequestState(FuncState("st_blend", kWorldOrientBlend, {}), nullptr, 1);
    auto* blend = MapOf<vyk::WorldOrientBlendMatrixMap>(1);
    ASSERT_NE(blend->FindBlend(kBody), nullptr);
    EXPECT_EQ(blend->FindBlend(kBody)->source, ManagerOf(0));
    // -100 is what a manager bids for a joint it does not claim. It is low, yet above the -127 the
    // blend takes while asking, so the wave is still found as the body's source.
    EXPECT_EQ(ManagerOf(0)->GetBonePriority(KeyOf(kBody)), -100);
}


TEST_F(FunctionStatesTest, DriveClipTimeSetsItsTargetFromItsOwnClipsChannel)
{
    // Channel 5 of field 4 rises from 0 to 2 over the second: beyond 0.5 s it holds the target at out.
    vyk::RefCountPtr<vyk::AnimReel> driver =
        reeltest::PackedReel(posetest::kFrames).Uncompressed(5, 4, 0, posetest::Ramp(0.0f, 2.0f)).Reel("driver");
    const vyk::AnimTransition* none = nullptr;
    // The driver clip is started first and on the same machine, because the function state looks
    // for its channel in the clip playing there.
    const auto driving = [&](const char* name, int32_t target, int32_t channel) {
        return FuncState(name, kDriveClipTime, {Int(target), Int(channel)}, 10,
                         {Graph::Play(graph->Sequence(name, {graph->Clip(0, 1, 1, driver.Get())}), none)});
    };
    const int32_t target = Playing("st_target", walk.Get(), 0.2f, 0.6f, 0.0f);
    const int32_t drive = driving("st_drive", 2, 5);
    Walking();
    instance->RequestState(target, nullptr, 2);
    instance->RequestState(drive, nullptr, 1);
    // The channel's value is taken as a fraction of the target's clip. After 0.1 s it is 0.2, and
    // 0.2 + 0.2 * (0.6 - 0.2) = 0.28. At 0.5 s it reaches 1 and the time 0.6; at 0.6 s it is 1.2
    // and the time is held.
    for (float expected : {0.28f, 0.36f, 0.44f, 0.52f, 0.6f, 0.6f}) {
        Step(0.1f);
        EXPECT_NEAR(Machine(2)->time, expected, 1e-4f);
    }
    EXPECT_NEAR(Machine(1)->time, 0.6f, 1e-5f) << "its own clip plays on";

    LogCapture log;
    // Replaces the working drive on machine 1 with one whose channel is absent, and puts one with
    // a target past the last machine on machine 3.
    instance->RequestState(driving("st_missing", 2, 9), nullptr, 1);
    instance->RequestState(driving("st_nowhere", 16, 5), nullptr, 3);
    EXPECT_TRUE(log.Has({"Unable to find source data channel 9 for DriveClip"})) << log.All();
    EXPECT_TRUE(log.Has({"driveClipTimeAFSFactory::Create: target machine 16 is not one of 0 to 15"})) << log.All();
    const float held = Machine(2)->time;
    Step(0.1f);
    // Neither failed state writes a time, and the target's own speed is 0, so the time must be
    // equal to the last bit.
    EXPECT_EQ(Machine(2)->time, held);
}

TEST_F(FunctionStatesTest, RandomClipTimeRefusesATargetOutsideTheMachines)
{
    // The target is negative, the other side of the range from the 16 tried with driveClipTime.
    const int32_t random = FuncState("st_random", kRandomClipTime, {Int(-1), Real(1.0f), Real(1.0f), Real(0.5f)});
    Walking();
    LogCapture log;
    instance->RequestState(random, nullptr, 1);
    EXPECT_TRUE(log.Has({"randomClipTimeAFSFactory::Create: target machine -1 is not one of 0 to 15"}))
        << log.All();
    Step(0.1f);
    // The walk has advanced by its own step of 0.1 and nothing else, so the refused -1 was not
    // turned into some valid machine such as 0.
    EXPECT_NEAR(Machine(0)->time, 0.1f, 1e-5f) << "machine 0 is nobody's target";
}

// A noise description must point into the animation's integer table with 13 words left from there.
// One that does not is reported; a whole table of an unknown kind gives no noise and no message.
TEST_F(FunctionStatesTest, NoiseBlendTakesItsNoiseFromATableOfThirteenWordsOnly)
{
    vyk::Array<int32_t>& words = animation->data.intValues;
    // Writes one kind word and four vectors of three floats, 1 + 4 * 3 = 13 words, and returns the
    // index of the first. The floats are stored by their bits, not converted to integers.
    const auto table = [&](int32_t kind, Vec3 amplitude, Vec3 minimum, Vec3 maximum, Vec3 centre) {
        const int32_t first = words.Count();
        words.Add(kind);
        for (const Vec3& v : {amplitude, minimum, maximum, centre}) {
            for (float f : {v.x, v.y, v.z})
                words.Add(std::bit_cast<int32_t>(f));
        }
        return first;
    };
    // Held at (0.1, 0.2, 0.3) by its limits; a gradient noise; an unknown kind; a table cut short.
    const int32_t held = table(0, {5, 5, 5}, {0.1f, 0.2f, 0.3f}, {0.1f, 0.2f, 0.3f}, {});
    const int32_t gradient = table(1, {1, 1, 1}, {-1, -1, -1}, {1, 1, 1}, {});
    const int32_t unknown = table(7, {1, 1, 1}, {}, {}, {});
    // One lone word after the last whole table: a description pointing at it starts inside the
    // array but has 1 word of the 13.
    words.Add(0);
    // Taken after the last word has been added, so that the end is the final one and start + index
    // points at the finished tables.
    const int32_t* end = words.end();
    const int32_t* start = words.begin();
    // Long enough, but not part of the animation's words: the place is what makes it wrong, not
    // the length.
    const int32_t outside[13] = {};
    const struct {
        const char* name;
        ArgData description;
        bool noise;
        bool gradient;
        bool message;
    } cases[] = {
        {"white", Structure(start + held), true, false, false},
        {"gradient", Structure(start + gradient), true, true, false},
        {"unknown kind", Structure(start + unknown), false, false, false},
        {"integer", Int(held), false, false, true},
        {"cut short", Structure(end - 1), false, false, true},
        {"outside", Structure(outside), false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t state = FuncState(c.name, kNoiseBlend, {Real(1.0f), Int(kHead), c.description});
        Walking();
        LogCapture log;
        instance->RequestState(state, nullptr, 1);
        EXPECT_EQ(log.Has({"NoiseBlendAFSFactory::Create: the noise of joint 2 is not a table of 13 words"}), c.message)
            << log.All();
        // A refused description costs the joint its noise but not its entry, so the map can still
        // be asked for the joint.
        const auto* entry = MapOf<vyk::NoiseBlendMatrixMap>(1)->Find(kHead);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->noise != nullptr, c.noise);
        EXPECT_EQ(dynamic_cast<vyk::GNoise*>(entry->noise.get()) != nullptr, c.gradient);
    }
    // The white noise's limits hold the head at one turn.
    const int32_t white = FuncState("st_white", kNoiseBlend, {Real(1.0f), Int(kHead), Structure(start + held)});
    Walking();
    instance->RequestState(white, nullptr, 1);
    // Minimum and maximum are equal, so whatever the generator draws is held to (0.1, 0.2, 0.3),
    // and at weight 1 nothing of the walk's rotation remains.
    ExpectNear(TransformOf(kHead).rotation, Vec3{0.1f, 0.2f, 0.3f});
}

TEST_F(FunctionStatesTest, NoiseBlendMixesItsNoiseOverTheJointBeneathByItsWeight)
{
    vyk::Array<int32_t>& words = animation->data.intValues;
    // The same layout as in the test before: kind 0, amplitude 5, then equal limits that pin the
    // noise to a known rotation, and a centre of 0.
    words.Add(0);
    for (float f : {5.0f, 5.0f, 5.0f, 0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f, 0.0f, 0.0f, 0.0f})
        words.Add(std::bit_cast<int32_t>(f));
    ArgData description{};
    description.value.pointer = words.begin();
    // The type is set two above kStructure, a value the Structure helper is not used for here, and
    // it must still be taken as a structure.
    description.type = ArgData::kStructure + 2;
    const Vec3 noise{0.1f, 0.2f, 0.3f};
    // One weight below the threshold of 0.0001, one in the middle and full weight.
    for (float weight : {0.00005f, 0.5f, 1.0f}) {
        SCOPED_TRACE(weight);
        const int32_t state = FuncState("st_noise", kNoiseBlend, {Real(weight), Int(kArm), description});
        Walking();
        Step(0.5f);
        instance->RequestState(state, nullptr, 1);
        // Read straight from the walk's manager. No step follows before the comparison, so both
        // sides see the walk at the same moment.
        const BoneTransform beneath = TransformFrom(ManagerOf(0), kArm);
        BoneTransform expected = beneath;
        if (weight >= 0.0001f) {
            // At full weight the noise stands at the bind place with the noise as its angles.
            // Translation, angles and scale are each mixed linearly, so the rotation is a mix of
            // Euler angles and not a quaternion blend.
            BoneTransform pure;
            pure.translation = skeleton.Joint(kArm).pivot;
            pure.rotation = noise;
            expected.translation.Lerp(beneath.translation, pure.translation, weight);
            expected.rotation.Lerp(beneath.rotation, pure.rotation, weight);
            expected.scale.Lerp(beneath.scale, pure.scale, weight);
        }
        ExpectSameTransform(TransformOf(kArm), expected);
        // Joints without a description get a generator that samples 0.
        const auto* body = MapOf<vyk::NoiseBlendMatrixMap>(1)->Find(kBody);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->noise, nullptr);
        // Joints that no argument names have the walk as their source too.
        EXPECT_EQ(body->source, ManagerOf(0));
    }
}

TEST_F(FunctionStatesTest, GameCodeSetsLocalBonesAndCrossBlendWeightsOfTheRightKindOnly)
{
    // The list of joints stops at the first argument that is not an integer, so the head behind
    // the float is not taken.
    const int32_t local = FuncState("st_local", kLocal, {Int(kBody), Int(kArm), Real(1.0f), Int(kHead)});
    const int32_t cross = FuncState("st_cross", kCrossBlend, {Real(1.0f)});
    Walking();
    instance->RequestState(local, nullptr, 1);
    instance->RequestState(cross, nullptr, 2);
    auto* map = MapOf<vyk::LocalMatrixMap>(1);
    ASSERT_NE(map, nullptr);
    // The leading integers name the joints: each starts at its bind place; the head came after a float.
    EXPECT_TRUE(map->Contains(kBody));
    EXPECT_TRUE(map->Contains(kArm));
    EXPECT_FALSE(map->Contains(kHead));
    ExpectSameTransform(TransformFrom(ManagerOf(1), kArm),
                        BoneTransform{skeleton.Joint(kArm).pivot, Vec3{}, Vec3{1.0f, 1.0f, 1.0f}});
    // A joint the map does not contain comes out as a default transform, not at its bind place as
    // the named ones do.
    ExpectSameTransform(TransformFrom(ManagerOf(1), kHead), BoneTransform{});

    const Vec3 turn{0.0f, 0.0f, 0.5f};
    const Vec3 place{1.0f, 2.0f, 3.0f};
    const Vec3 size{2.0f, 2.0f, 2.0f};
    // A null part is left alone: the body keeps its bind place and unit scale and gets the turn.
    // The head had no entry, so the second call makes one, with no rotation.
    EXPECT_TRUE(vyk::SetLocalBone(instance.get(), 1, kBody, &turn, nullptr, nullptr));
    EXPECT_TRUE(vyk::SetLocalBone(instance.get(), 1, kHead, nullptr, &place, &size));
    ExpectSameTransform(TransformFrom(ManagerOf(1), kBody),
                        BoneTransform{skeleton.Joint(kBody).pivot, turn, Vec3{1.0f, 1.0f, 1.0f}});
    ExpectSameTransform(TransformFrom(ManagerOf(1), kHead), BoneTransform{place, Vec3{}, size});
    // 15 is the highest machine number a blend has a weight for; 16 is refused further down.
    EXPECT_TRUE(vyk::SetCrossBlendWeight(instance.get(), 2, 15, 0.25f));
    EXPECT_EQ(MapOf<vyk::CrossBlendMatrixMap>(2)->weights[15], 0.25f);

    // Machine 0 plays a clip, 2 runs the cross blend, 1 the local bones, 9 was never started and
    // 16 is past the last. Both setters must look at the kind of function state, not just at
    // whether the machine exists.
    const struct {
        int32_t machine;
        bool local;
        bool cross;
    } refusals[] = {{0, false, false}, {2, false, true}, {1, true, false}, {9, false, false}, {16, false, false}};
    for (const auto& r : refusals) {
        EXPECT_EQ(vyk::SetLocalBone(instance.get(), r.machine, kArm, &turn, nullptr, nullptr), r.local) << r.machine;
        EXPECT_EQ(vyk::SetCrossBlendWeight(instance.get(), r.machine, 0, 1.0f), r.cross) << r.machine;
    }
    EXPECT_FALSE(vyk::SetCrossBlendWeight(instance.get(), 2, 16, 1.0f));
    EXPECT_FALSE(vyk::SetLocalBone(instance.get(), 1, 77, &turn, nullptr, nullptr)) << "no joint 77";
}

TEST_F(FunctionStatesTest, TheInstanceSteersBlendWeightsInputsAndControllersOnlyWhereItsMachinesHaveThem)
{
    // Machines 0 and 1 walk, 2 blends them and 3 holds local bones, so one instance offers a
    // machine that accepts an operation and others that must refuse it.
    const int32_t alsoWalking = Playing("st_walk_too", walk.Get(), 0.0f, 1.0f);
    const int32_t cross = FuncState("st_cross", kCrossBlend, {Real(1.0f), Real(1.0f)});
    const int32_t local = FuncState("st_local", kLocal, {Int(kBody)});
    Walking();
    instance->RequestState(alsoWalking, nullptr, 1);
    instance->RequestState(cross, nullptr, 2);
    instance->RequestState(local, nullptr, 3);
    // The calls go through the AnimationInst type, the interface by which these operations are
    // reached from outside the runtime.
    vyk::AnimationInst& steered = *instance;

    EXPECT_TRUE(steered.SetBlendWeight(2, 0, 0.25f));
    EXPECT_TRUE(steered.SetBlendWeight(2, 1, 0.75f));
    EXPECT_EQ(MapOf<vyk::CrossBlendMatrixMap>(2)->weights[0], 0.25f);
    EXPECT_EQ(MapOf<vyk::CrossBlendMatrixMap>(2)->weights[1], 0.75f);

    // An input is the playback rate of the blended machine of its number: machine 1 runs twice as fast.
    EXPECT_TRUE(steered.SetFuncInputValue(2, 1, 2.0f));
    float rate = 0.0f;
    EXPECT_TRUE(steered.GetFuncInputValue(2, 1, &rate));
    EXPECT_EQ(rate, 2.0f);
    // Input 0 was not set, so it still shows the walk's normal rate of 1: the inputs are separate
    // for each blended machine.
    EXPECT_TRUE(steered.GetFuncInputValue(2, 0, &rate));
    EXPECT_EQ(rate, 1.0f);
    // In 0.25 s machine 0 gets to 0.25 and machine 1, at rate 2, to 0.5.
    Step(0.25f);
    EXPECT_NEAR(Machine(1)->time, 2.0f * Machine(0)->time, 1e-5f);
    EXPECT_NEAR(Machine(0)->time, 0.25f, 1e-5f);

    const Vec3 lean{0.3f, 0.0f, 0.0f};
    EXPECT_TRUE(steered.SetControllerRotation(3, kBody, lean));
    // The rotation is replaced while the bind place and the unit scale stay, the same as
    // SetLocalBone with a turn alone.
    ExpectSameTransform(TransformFrom(ManagerOf(3), kBody),
                        BoneTransform{skeleton.Joint(kBody).pivot, lean, Vec3{1.0f, 1.0f, 1.0f}});

    // Each operation holds for its kind of function state only; an absent machine or number is refused.
    const struct {
        int32_t machine;
        bool blend;
        bool input;
        bool controller;
    } cases[] = {{0, false, false, false}, {1, false, false, false}, {2, true, true, false},
                 {3, false, false, true},  {9, false, false, false}, {16, false, false, false},
                 {-1, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        EXPECT_EQ(steered.SetBlendWeight(c.machine, 1, 0.5f), c.blend);
        EXPECT_EQ(steered.SetFuncInputValue(c.machine, 0, 1.0f), c.input);
        EXPECT_EQ(steered.SetControllerRotation(c.machine, kArm, lean), c.controller);
    }
    const struct {
        int32_t input;
        const char* why;
    } refusedInputs[] = {{2, "the blend's own machine"}, {9, "no machine 9"}, {16, "past the machines"}, {-1, "negative"}};
    for (const auto& r : refusedInputs) {
        // A marker no rate would have, to show that a refused read leaves the caller's variable as
        // it was.
        float untouched = -7.0f;
        EXPECT_FALSE(steered.GetFuncInputValue(2, r.input, &untouched)) << r.why;
        EXPECT_EQ(untouched, -7.0f) << r.why;
        EXPECT_FALSE(steered.SetFuncInputValue(2, r.input, 3.0f)) << r.why;
    }
    // The input itself is valid, so the refusal is for the missing place to write the rate to.
    EXPECT_FALSE(steered.GetFuncInputValue(2, 0, nullptr));
    EXPECT_FALSE(steered.SetBlendWeight(2, 16, 1.0f));
    EXPECT_FALSE(steered.SetControllerRotation(3, 77, lean)) << "no joint 77";
}

TEST_F(FunctionStatesTest, AFunctionStateLeavesNoManagerBehindToCallIt)
{
    // Entering a state that starts neither a clip nor a function state destroys the entity: its manager
    // goes with it, so the joints it held go back to the walk.
    const int32_t blend = FuncState("st_blend", kWorldOrientBlend, {});
    Walking();
    instance->RequestState(blend, nullptr, 1);
    ASSERT_NE(ManagerOf(1), nullptr);
    // The idle state's action only records, so the machine is left with neither a clip nor a
    // function state.
    instance->RequestState(idle, nullptr, 1);
    EXPECT_EQ(Machine(1)->funcState, nullptr);
    EXPECT_EQ(ManagerOf(1), nullptr);
    ExpectSameTransform(TransformOf(kBody), TransformFrom(ManagerOf(0), kBody));
    // In a new frame the matrix has to be worked out again through the managers still in the
    // chain; one left behind would call into the destroyed entity here.
    NextFrame();
    Matrix m;
    instance->GetBoneMatrix(KeyOf(kHead), &m);

    // A clip started after the function state in one list replaces its manager first: the entity
    // forgets it, and later goes without touching it.
    const int32_t both = FuncState("st_both", kWorldOrientBlend, {}, 10, {});
    // Added behind the action that starts the function state, so on entry the clip's manager is
    // installed second and pushes out the function state's.
    animation->data.stateDefs[both].transitions[0].targets.Add(Graph::Play(walkSeq));
    instance->RequestState(both, nullptr, 1);
    ASSERT_NE(Machine(1)->funcState, nullptr);
    EXPECT_EQ(ManagerOf(1)->GetKind(), AnimFilterMgr::kNormal);
    // The function state still runs on the machine, but its map went with the replaced manager, so
    // code that asks for the map has to expect null.
    EXPECT_EQ(static_cast<vyk::BoneFuncStateEntity*>(Machine(1)->funcState)->GetMap(), nullptr);
    instance->RequestState(idle, nullptr, 1);
    // Destroying the entity must not take the clip's manager along, since that one was never the
    // entity's.
    EXPECT_EQ(ManagerOf(1)->GetKind(), AnimFilterMgr::kNormal);
    // The instance goes with a function state running on a machine: entity, then managers.
    instance->RequestState(blend, nullptr, 3);
    instance.reset();
}

TEST_F(FunctionStatesTest, OrientationTargetsTurnJointsInTheWorldWithinTheirLimits)
{
    const int32_t orient = FuncState("st_orient", kWorldOrient, {});
    Walking();
    instance->RequestState(orient, nullptr, 1);
    auto* map = MapOf<vyk::WorldOrientMatrixMap>(1);
    ASSERT_NE(map, nullptr);
    Quat quarter;
    quarter.SetEuler(Vec3{0.0f, 0.0f, vyk::kHalfPi});
    // The target is an orientation in the world, so what the joint itself turns by depends on its
    // parent.
    map->SetTarget(kBody, quarter);
    // Under a root turned by 0.3 the body turns by the rest; held to 0.5 when its limits say so.
    Matrix turned;
    turned.SetEuler(Vec3{0.0f, 0.0f, 0.3f});
    instance->SetWorldMatrix(&turned);
    NextFrame();
    ExpectNear(TransformOf(kBody).rotation, Vec3{0.0f, 0.0f, vyk::kHalfPi - 0.3f});
    ExpectNear(TransformOf(kBody).translation, skeleton.Joint(kBody).pivot);
    // The limits apply to the joint's own angles, not to the world's: about 1.27 along z is over
    // 0.5 and is held there, while x and y are 0 and inside theirs.
    map->SetLimits(kBody, {Vec3{-1.0f, -1.0f, -0.5f}, Vec3{1.0f, 1.0f, 0.5f}});
    ExpectNear(TransformOf(kBody).rotation, Vec3{0.0f, 0.0f, 0.5f});
    // A joint without a target keeps the identity in the world.
    Matrix head;
    NextFrame();
    instance->GetBoneMatrix(KeyOf(kHead), &head);
    Quat world;
    world.SetFromMatrix(head);
    // The identity has a w of 1 or -1. The root is still turned by 0.3, so this holds only if the
    // joint makes up for its parents.
    EXPECT_NEAR(std::fabs(world.w), 1.0f, 1e-4f);
}

TEST_F(FunctionStatesTest, AnOrientationBlendTurnsRelativeToItsSourceAndAddsCapturedOffsets)
{
    const int32_t blend = FuncState("st_blend", kWorldOrientBlend, {});
    Walking();
    Step(0.5f);
    instance->RequestState(blend, nullptr, 1);
    auto* map = MapOf<vyk::WorldOrientBlendMatrixMap>(1);
    // Kept as a copy while the walk stands still, as the measure for the relative turn and for the
    // return to the source below.
    const BoneTransform source = TransformFrom(ManagerOf(0), kBody);

    // Relative: the source's rotation turned half way further by the target. Asking for the body puts
    // it in the orientation map, where SetAllTargets finds it.
    TransformOf(kBody);
    Quat quarter;
    quarter.SetEuler(Vec3{vyk::kHalfPi, 0.0f, 0.0f});
    map->SetAllTargets(quarter);
    map->SetRelativeMode(true);
    map->SetGlobalWeight(0.5f);
    // The same result worked out by hand: the source followed by the full target turn, then half
    // the way there by spherical interpolation, then back to angles. The order in Multiply
    // matters, as turns do not commute.
    Quat q;
    q.SetEuler(source.rotation);
    Quat turned;
    turned.Multiply(q, quarter);
    Quat half;
    half.Slerp(q, turned, 0.5f);
    Vec3 expected;
    expected.SetEulerFromQuat(half);
    BoneTransform t = TransformOf(kBody);
    ExpectNear(t.rotation, expected);
    // In relative mode the rotation alone changes. Place and scale remain the source's, unlike the
    // pure target, which puts the joint at its bind place.
    ExpectNear(t.translation, source.translation);
    ExpectNear(t.scale, source.scale);

    // Global weight 0: the source, whatever the targets.
    map->SetRelativeMode(false);
    map->SetGlobalWeight(0.0f);
    ExpectSameTransform(TransformOf(kBody), source);

    // Captured under a root turned by 0.4 while the source shows (the wave leaves the body alone), the
    // body's world orientation becomes its offset; added to the identity target's angles at full weight,
    // it keeps the body turned as it was.
    instance = MakeInstance(&skeleton);
    instance->RequestState(Playing("st_wave", wave.Get(), 0.0f, 1.0f), nullptr, 0);
    instance->RequestState(blend, nullptr, 1);
    // The map has to be fetched again, since the old one went with the previous instance.
    map = MapOf<vyk::WorldOrientBlendMatrixMap>(1);
    Matrix turnedRoot;
    turnedRoot.SetEuler(Vec3{0.0f, 0.0f, 0.4f});
    instance->SetWorldMatrix(&turnedRoot);
    // Weight 0 lets the source show while the offsets are captured, so they record the pose
    // beneath and not the blend's own result.
    map->SetGlobalWeight(0.0f);
    NextFrame();
    map->CaptureOffsets(instance.get());
    ASSERT_NE(map->FindBlend(kBody), nullptr);
    Vec3 offset;
    offset.SetEulerFromQuat(map->FindBlend(kBody)->offset);
    ExpectNear(offset, Vec3{0.0f, 0.0f, 0.4f});
    map->SetGlobalWeight(1.0f);
    NextFrame();
    // The identity target plus the offset asks for 0.4 in the world, and the root already gives
    // 0.4, so the body itself has nothing left to turn.
    ExpectNear(TransformOf(kBody).rotation, Vec3{});
    Matrix body;
    instance->GetBoneMatrix(KeyOf(kBody), &body);
    Quat world;
    world.SetFromMatrix(body);
    EXPECT_NEAR(std::fabs(world.Dot(map->FindBlend(kBody)->offset)), 1.0f, 1e-4f);
}

} // namespace
