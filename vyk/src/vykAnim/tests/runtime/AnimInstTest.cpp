/*
 * Exercises AnimInst, the state-machine animation instance, on a small animation that the fixture
 * builds in memory. SetUp writes clips, sequences and states into the animation's tables; a test
 * then makes an instance, requests states on numbered machines, steps them with Advance and reads
 * back poses, status bits, root motion or filter managers. Bone matrices are cached per game time,
 * so a test that changes a flag or a clip time by hand calls NextFrame before it looks for the
 * effect. Advance takes its time step by reference and writes back the time left over, so dt has
 * to be set again before a step that should move anything.
 */
#include "tests/support/RecordingRenderDevice.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykAnim/runtime/ExternalAnim.h"
#include "vykAnim/tests/RuntimeTestSupport.h"
#include "vykSys/text/String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

using posetest::kArm;
using posetest::kBody;
using posetest::kHead;
using posetest::kRoot;
using posetest::KeyOf;
using runtimetest::Graph;
using vyk::AnimInst;
using vyk::Matrix;
using vyk::Vec3;

// The creature's animation: it stands (a still walk frame), walks (the walk reel) and waves (the wave
// reel, on another machine); st_end is a state whose name is too short to shorten.
class AnimInstTest : public runtimetest::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Graph graph(animation->data);
        // Both bounds of this clip are 0, so it is a single frame that ends as soon as it is
        // stepped; the walk below runs over the same reel from 0 to 1.
        const int32_t standSeq = graph.Sequence("sq_stand", {graph.Clip(0, 0, 1, walk.Get())});
        const int32_t walkSeq = graph.Sequence("sq_walk", {graph.Clip(0, 1, 1, walk.Get())});
        const int32_t waveClip = graph.Clip(0, 1, 1, wave.Get());
        // The wave claims only the joints it has channels for, above the others' 0.
        animation->data.clips[waveClip].priority = &wavePriority;
        const int32_t waveSeq = graph.Sequence("sq_wave", {waveClip});
        stand = graph.State("st_stand");
        walking = graph.State("st_walk");
        waving = graph.State("st_wave");
        shortName = graph.State("st");
        graph.Test(stand, 1, {Graph::Play(standSeq)});
        // This is the one state that blends in. The first 0.5 s after a normal request go to the
        // blend and the clip starts after it: a step of 0.75 s ends 0.25 s into the walk.
        graph.Test(walking, 1, {Graph::Play(walkSeq, graph.Transition(0.5f))});
        graph.Test(waving, 1, {Graph::Play(waveSeq)});
        graph.Test(shortName, 1, {Graph::Play(standSeq)});
        // The lookup names are lower case and lack the "st_" prefix. "st" gets no entry, so that
        // state can be reached by index but not by name.
        for (const auto& [name, index] : {std::pair{"stand", stand}, {"walk", walking}, {"wave", waving}})
            animation->data.SetStateId(reeltest::S(name), index);
        // The bands are squared distances, 100, 200 and so on, so the first one ends 10 units away
        // and the fourth 20 units away.
        for (int32_t i = 0; i < vyk::AnimTables::kLodCount; ++i)
            animation->data.LODTests[i] = float(i + 1) * 100.0f;
        animation->data.CheapLinkDistSqr = 400.0f;
    }

    // An instance made as the animation makes it: standing on machine 0.
    std::unique_ptr<AnimInst> Standing()
    {
        // A fresh instance has no machine at all; this request makes machine 0. Tests that need
        // the bare condition call MakeInstance themselves.
        auto instance = MakeInstance(&skeleton);
        instance->RequestState(stand, nullptr, 0);
        return instance;
    }
    // Gives the place of a joint's bind pivot after its world matrix has moved it, so an unposed
    // joint under the identity answers the pivot itself. The query also fills the matrix cache,
    // which fixes the pose until the game time moves on or the pose is marked dirty.
    Vec3 Position(AnimInst& instance, posetest::JointId joint)
    {
        Matrix world;
        instance.GetBoneMatrix(KeyOf(joint), &world);
        Vec3 position;
        world.Transform(&position, skeleton.Joint(joint).pivot);
        return position;
    }

    // The clip keeps this object's address, so it is a member and not a local of SetUp, whose
    // frame is gone when the tests run.
    const vyk::AnimPriority wavePriority{1, 1, 0, nullptr};
    // Indices into the animation's stateDefs, filled in by SetUp; RequestState takes them as they
    // are.
    int32_t stand = 0;
    int32_t walking = 0;
    int32_t waving = 0;
    int32_t shortName = 0;
};

TEST_F(AnimInstTest, TheLevelOfDetailIsTheFirstBandTheDistanceLiesBelow)
{
    vyk::RecordingRenderDevice device;
    auto instance = Standing();
    // The squared distance is compared with the bands: 9.99 gives 99.8, below 100, so level 0; 10
    // gives exactly 100, which is no longer below it, so level 1. 28.28 gives 799.8 and level 7,
    // while 28.29 gives 800.3, past the last band. 30 would reach a ninth band if there were one,
    // but stays at 8.
    const struct {
        float x;
        uint16_t level;
    } cases[] = {{0, 0}, {9.99f, 0}, {10, 1}, {20, 4}, {28.28f, 7}, {28.29f, 8}, {30, 8}};
    for (const auto& c : cases) {
        Matrix world;
        world.SetTranslation({c.x, 0, 0});
        instance->SetWorldMatrix(&world);
        instance->UpdateLod(&device);
        EXPECT_EQ(instance->GetLodLevel(), c.level) << c.x;
    }
    // The instance still stands 30 units out from the last case, so level 0 here shows that the
    // new matrix replaced the old place.
    Matrix turned;
    turned.SetEuler({0, 1, 0});
    instance->SetWorldMatrix(&turned);
    instance->UpdateLod(&device);
    EXPECT_EQ(instance->GetLodLevel(), 0) << "a matrix without a translation stands at the origin";
}

TEST_F(AnimInstTest, DistantJointsFollowTheirParents)
{
    // No stand comes first: the walk is entered on a new instance, and the full second of the step
    // is split into 0.5 s of blend and 0.5 s of the clip, its middle.
    auto instance = MakeInstance(&skeleton);
    instance->RequestState(walking, nullptr, 0);
    float dt = 1.0f;
    instance->Advance(dt, nullptr, nullptr);
    // A null matrix acts as the identity, which is why the still arm further down can be compared
    // with its bind pivot directly.
    instance->SetWorldMatrix(nullptr);
    // Half way through the walk the arm is lifted 1, the body squashed and turned by 0.5 about z.
    const Vec3 arm = Position(*instance, kArm);
    EXPECT_NEAR(arm.x, 0.4838f, 1e-4f);
    EXPECT_NEAR(arm.y, 1.1248f, 1e-4f);

    // With detail bit 0 every joint follows its parent: the arm stays at its bind place on the root.
    *instance->GetDetailFlagsAddress() = 1;
    // The flag alone would not show, since the arm's matrix for this game time is already cached.
    NextFrame();
    const Vec3 still = Position(*instance, kArm);
    EXPECT_EQ(still, skeleton.Joint(kArm).pivot);
    EXPECT_EQ(instance->GetDetailFlags(), 1);
}

TEST_F(AnimInstTest, BoneMatricesAreComputedOncePerGameTime)
{
    auto instance = MakeInstance(&skeleton);
    instance->RequestState(walking, nullptr, 0);
    float dt = 0.75f;
    instance->Advance(dt, nullptr, nullptr);
    // The mark is what makes the next query compute a new pose even though the game time has not
    // changed since the request.
    EXPECT_TRUE(instance->GetInstFlags() & AnimInst::kDirty) << "Advance marks the pose dirty";
    instance->SetWorldMatrix(nullptr);
    const Vec3 first = Position(*instance, kArm);
    // Writing the time directly goes round Advance, so nothing marks the pose dirty and the cached
    // matrix must still be answered.
    instance->GetMachine(0)->time = 1.0f;
    EXPECT_EQ(Position(*instance, kArm), first) << "the same game time answers from the cache";
    NextFrame();
    EXPECT_NE(Position(*instance, kArm), first) << "a later game time computes again";
    EXPECT_FALSE(instance->GetInstFlags() & AnimInst::kDirty) << "clearing the cache clears the mark";

    Matrix root, beyond;
    instance->GetBoneMatrix(0, &root);
    // The joints have indices 0 to kJointCount - 1, so this index is the first one past them. The
    // id part, 9, does not matter to the answer.
    instance->GetBoneMatrix(vyk::MakeBoneKey(posetest::kJointCount, 9), &beyond);
    EXPECT_EQ(beyond, root) << "a key past the joints answers the root's world matrix";

    Matrix moved;
    moved.SetTranslation({0, 0, 5});
    // TransformBones changes the cached matrices in place and returns how many there are. No frame
    // passes before the next query, otherwise the poses would be computed again and the shift
    // lost. The earlier z can still be compared although the clip time differs, because the walk
    // does not move the arm along z.
    EXPECT_EQ(instance->TransformBones(moved), posetest::kJointCount);
    EXPECT_NEAR(Position(*instance, kArm).z, first.z + 5.0f, 1e-5f);
}

TEST_F(AnimInstTest, RequestsEnterStatesMakeMachinesAndRefuseToEndMachineZero)
{
    auto instance = Standing();
    LogCapture log;
    // State -1 asks a machine to end. Machine 0 must keep a state, so the request returns 0, logs
    // a message and leaves the stand in place.
    EXPECT_EQ(instance->RequestState(-1, nullptr, 0), 0);
    EXPECT_TRUE(log.Has({"Animation StateMachine 0 not allowed to end"})) << log.All();
    EXPECT_STREQ(instance->GetStateName(0), "stand");

    // Machine 1 does not exist yet; the request makes it. As the wave's clip has a priority above
    // the stand's, the manager on top becomes one that chooses a machine joint by joint, which the
    // two bone queries below confirm.
    EXPECT_EQ(instance->RequestStateByName(reeltest::S("wave"), nullptr, 1), 1);
    EXPECT_STREQ(instance->GetStateName(1), "wave");
    EXPECT_EQ(instance->GetFilterHolder()->GetTopManager()->GetKind(), vyk::AnimFilterMgr::kPriority);
    EXPECT_EQ(instance->GetMachineOfBone(KeyOf(kHead)), 1) << "only the wave animates the head";
    EXPECT_EQ(instance->GetMachineOfBone(KeyOf(kBody)), 0);
    // Unlike machine 0, a higher machine may end. It stays in existence with a null state, so
    // GetStateMachine can still be dereferenced, and its filters leave the holder.
    EXPECT_EQ(instance->RequestState(-1, nullptr, 1), 1);
    EXPECT_EQ(instance->GetStateMachine(1)->state, nullptr);
    EXPECT_EQ(instance->GetFilterHolder()->GetTopManager()->GetKind(), vyk::AnimFilterMgr::kNormal)
        << "machine 1's managers left";

    log.lines.clear();
    EXPECT_EQ(instance->RequestStateByName(reeltest::S("fly"), nullptr, 3), 0);
    EXPECT_TRUE(log.Has({"Animation fly requested but could not be found"})) << log.All();
    EXPECT_NE(instance->GetStateMachine(3), nullptr) << "the unknown name still makes the machine";
    // Machine numbers run from 0 to 15, so 16 is the first one refused.
    EXPECT_EQ(instance->RequestState(stand, nullptr, 16), 0);
    EXPECT_TRUE(log.Has({"machine 16 is not one of the 16"})) << log.All();
    // This has to come before the next request, which makes machine 2. The name is empty both
    // times, first for want of a machine and then because "st" is shorter than the three-character
    // prefix that is cut off.
    EXPECT_STREQ(instance->GetStateName(2), "") << "no machine";

    instance->RequestState(shortName, nullptr, 2);
    EXPECT_STREQ(instance->GetStateName(2), "") << "a name under three characters";
}

TEST_F(AnimInstTest, HandlesNameStatesInLowerCaseAndAreReleasedByTheirRequests)
{
    auto instance = Standing();
    EXPECT_EQ(instance->GetStateHandle("FLY"), nullptr);
    // The name is put into lower case before the lookup, so mixed case finds "wave". The handle
    // comes with one reference that belongs to the caller.
    vyk::ExternalAnim* handle = instance->GetStateHandle("WaVe");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetKind(), vyk::ExternalAnim::kFullState);
    EXPECT_EQ(static_cast<vyk::ExtAnim*>(handle)->state, &animation->data.stateDefs[waving]);
    // RequestHandle uses up one reference. Taking a second one first, 1 + 1 - 1 = 1, keeps the
    // handle alive for the count check and the final ReleaseRef.
    handle->AddRef();
    EXPECT_EQ(instance->RequestHandle(handle, nullptr, 2), 1);
    EXPECT_EQ(handle->GetRefCount(), 1) << "the request released the caller's reference";
    EXPECT_STREQ(instance->GetStateName(2), "wave");
    handle->ReleaseRef();
}

TEST_F(AnimInstTest, ABareReelHandleIsRefusedWithAMessageAndReleased)
{
    auto instance = Standing();
    LogCapture log;
    vyk::ExtLiteAnim* handle = vyk::ExtLiteAnim::Held(wave.Get());
    // As above, the extra reference is the one the request gives back. A refused request releases
    // it too, so a caller must not release it again on failure.
    handle->AddRef();
    EXPECT_EQ(instance->RequestHandle(handle, nullptr, 0), 0);
    EXPECT_TRUE(log.Has({"the handle names no state of a state-machine animation"})) << log.All();
    EXPECT_EQ(handle->GetRefCount(), 1) << "the request released the caller's reference";
    EXPECT_STREQ(instance->GetStateName(0), "stand");
    handle->ReleaseRef();
}

TEST_F(AnimInstTest, QuietRequestsStartTheirClipsWithoutBlending)
{
    auto instance = Standing();
    // The walk has a 0.5 s transition, yet the top manager stays normal: blending is switched off
    // in the shared system during the request and must be on again afterwards, or later requests
    // on other instances would not blend either.
    instance->RequestStateQuiet(walking, nullptr, 0);
    EXPECT_EQ(instance->GetFilterHolder()->GetTopManager()->GetKind(), vyk::AnimFilterMgr::kNormal);
    EXPECT_TRUE(system->IsBlendingEnabled()) << "the switch is back on";
    // Going back to the stand lets the same walk be entered again, this time by a normal request,
    // so the two ways of entering it can be compared.
    instance->RequestState(stand, nullptr, 0);
    instance->RequestState(walking, nullptr, 0);
    EXPECT_EQ(instance->GetFilterHolder()->GetTopManager()->GetKind(), vyk::AnimFilterMgr::kTransition);
}

TEST_F(AnimInstTest, AdvancePacksTheMachinesResultsAndGivesTheRootMotion)
{
    auto bare = MakeInstance(&skeleton);
    float dt = 0.1f;
    // With nothing to step, the status is 0 and the whole step is handed back.
    EXPECT_EQ(bare->Advance(dt, nullptr, nullptr), 0u) << "no machine";
    EXPECT_EQ(dt, 0.1f);

    auto instance = MakeInstance(&skeleton);
    instance->RequestState(walking, nullptr, 0);
    instance->RequestState(stand, nullptr, 2);
    // Machine 0 blends in for 0.5 s; machine 2's one-frame stand ends at once and uses no time.
    vyk::AnimMotion motion;
    dt = 0.5f;
    // The status holds three bits per machine, machine n's starting at bit 3 * n, so machine 2's
    // are bits 6 to 8. Machine 0 is still busy and reports 0. It uses the full 0.5 s for its blend
    // while machine 2 leaves all of it, and the smaller remainder, 0, is written to dt.
    const uint32_t status = instance->Advance(dt, &motion, nullptr);
    EXPECT_EQ(status & 7u, 0u);
    EXPECT_EQ(status >> 6 & 7u, 7u) << "machine 2: its sequence finished, and so has its state";
    EXPECT_EQ(dt, 0.0f) << "the least time any machine left";
    EXPECT_EQ(motion.translation, Vec3{}) << "a blend without a motion moves nothing";
    // The blend is over, so the whole step now goes to the walk: 0.25 s at 3 per second is 0.75.
    dt = 0.25f;
    instance->Advance(dt, &motion, nullptr);
    EXPECT_NEAR(motion.translation.x, 0.75f, 1e-4f) << "the root channel moves by 3 per second";

    instance->SetRootMotionMachine(2);
    dt = 0.1f;
    instance->Advance(dt, &motion, nullptr);
    EXPECT_EQ(instance->GetRootMotionMachine(), 2);
    EXPECT_EQ(motion.translation, Vec3{}) << "the standing machine's motion";
    // Ending the machine does not itself have to change the choice; it is read after the next
    // Advance, which reports machine 0 and its motion, 0.1 s at 3 per second. Machine 0 kept
    // stepping while machine 2 supplied the motion.
    instance->RequestState(-1, nullptr, 2);
    dt = 0.1f;
    instance->Advance(dt, &motion, nullptr);
    EXPECT_EQ(instance->GetRootMotionMachine(), 0) << "a root-motion machine without a state gives way";
    EXPECT_NEAR(motion.translation.x, 0.3f, 1e-4f);
}

TEST_F(AnimInstTest, TheAttributeMaskCountsTheRootMotionChannelOfTheRootMotionMachineOnly)
{
    // Declared before the instance, so the reel is released after the instance that plays it.
    const vyk::RefCountPtr<vyk::AnimReel> rooted = reeltest::PackedReel(posetest::kFrames)
                                                        .Constant(kRoot, 0, 8, 1)
                                                        .Constant(kRoot, 20, 0, 1)
                                                        .Reel("rooted");
    Graph graph(animation->data);
    const int32_t seq = graph.Sequence("sq_rooted", {graph.Clip(0, 1, 1, rooted.Get())});
    const int32_t s = graph.State("st_rooted");
    graph.Test(s, 1, {Graph::Play(seq)});
    auto instance = Standing();
    instance->RequestState(s, nullptr, 1);
    EXPECT_EQ(instance->GetAttributeMask()[vyk::AnimationInst::kAttributeGroup0], 0u);
    EXPECT_EQ(instance->GetAttributeMask()[vyk::AnimationInst::kAttributeFlags], 1u);
    instance->SetRootMotionMachine(1);
    // The state is entered again with machine 1 now supplying the root motion, and the mask is
    // read after that. Before the switch, the same state on the same machine added the flags bit
    // but not the group 0 bit.
    instance->RequestState(s, nullptr, 1);
    EXPECT_EQ(instance->GetAttributeMask()[vyk::AnimationInst::kAttributeGroup0], 1u);
}

TEST_F(AnimInstTest, ALinkedInstanceHandsItsRootToItsOwnerOnceItsStepIsUsedUp)
{
    auto parent = Standing();
    // Made after the parent and so destroyed before it, which matters because a link refers to the
    // parent.
    auto child = MakeInstance(&skeleton);
    child->RequestStateQuiet(walking, nullptr, 0);
    // The third argument, the child's own joint, exists; the missing parent joint alone makes Link
    // return 0. The ids then read -1, the sign of no link.
    EXPECT_EQ(child->Link(parent.get(), 77, kArm, nullptr, nullptr), 0) << "the parent lacks the joint";
    EXPECT_FALSE(child->IsLinked());
    int32_t parentId = 0, ownId = 0;
    child->GetLinkBones(&parentId, &ownId);
    EXPECT_EQ(parentId, -1);
    // A joint id that is not found gives a key with all bits set, not 0, because 0 is the root's
    // key.
    EXPECT_EQ(child->FindBone(77), 0xFFFFFFFFu);
    EXPECT_EQ(child->FindBone(kHead), KeyOf(kHead));

    runtimetest::RecordingOwner owner;
    float dt = 0.1f;
    child->Advance(dt, nullptr, &owner);
    EXPECT_TRUE(owner.transforms.empty()) << "not linked";
    ASSERT_EQ(child->Link(parent.get(), kArm, kHead, nullptr, nullptr), 1);
    child->GetLinkBones(&parentId, &ownId);
    EXPECT_EQ(parentId, kArm);
    EXPECT_EQ(ownId, kHead);
    Matrix world;
    world.SetTranslation({1, 2, 3});
    child->SetWorldMatrix(&world);
    // dt is not set again: the first step left 0, so this one has nothing to play and goes
    // straight on to handing over the root. The child's own world matrix was set just before, but
    // the link decides the final place, so the owner receives something other than that matrix.
    child->Advance(dt, nullptr, &owner);
    ASSERT_EQ(owner.transforms.size(), 1u);
    Matrix root;
    child->GetBoneMatrix(0, &root);
    EXPECT_EQ(owner.transforms[0], root) << "the root's world matrix, where the link puts it";
    EXPECT_FALSE(owner.transforms[0] == world);
    child->Advance(dt, nullptr, nullptr);
    EXPECT_EQ(owner.transforms.size(), 1u) << "no owner, no transform";
    EXPECT_EQ(child->Unlink(), parent.get());
}

TEST_F(AnimInstTest, TheNearestBoneIsTheOneWhosePivotLiesNearestTheLine)
{
    auto instance = Standing();
    instance->SetWorldMatrix(nullptr);
    // b goes in as the line's second point and comes back as the pivot found. The line runs at
    // height 3, so the body's pivot, at 2, is 1 away and the head's, at 1, is 2 away. Adding up
    // the chain would put the head at 3, right on the line, and change the answer.
    Vec3 b{10, 3, 0};
    // Pivots are relative to the parents: the body's lies 2 up, the head's 1 up, the arm's along x.
    const vyk::BoneKey nearest = instance->FindNearestBone({-10, 3, 0}, &b);
    EXPECT_EQ(nearest, KeyOf(kBody));
    EXPECT_EQ(b, (Vec3{0, 2, 0}));

    auto bare = MakeInstance(nullptr);
    Vec3 untouched{1, 1, 1};
    // Without a skeleton the search returns 0 and leaves the point alone, so a caller cannot tell
    // this from finding the root by the key alone.
    EXPECT_EQ(bare->FindNearestBone({}, &untouched), 0u);
    EXPECT_EQ(untouched, (Vec3{1, 1, 1}));
    EXPECT_EQ(bare->FindBone(5), 5u) << "without a skeleton: the id at index 0";
}

TEST_F(AnimInstTest, ASkeletonWithoutJointsPosesOneRootAtTheWorldMatrix)
{
    const vyk::Skeleton empty;
    auto instance = MakeInstance(&empty);
    Matrix world;
    world.SetTranslation(Vec3{1.0f, 2.0f, 3.0f});
    instance->SetWorldMatrixAndReset(world);
    // The arm's index lies past the single root matrix, so its query falls back on the root as
    // well.
    for (const vyk::BoneKey key : {vyk::BoneKey(0), KeyOf(kArm)}) {
        Matrix m;
        instance->GetBoneMatrix(key, &m);
        EXPECT_EQ(m, world) << vyk::BoneKeyIndex(key);
    }
    EXPECT_EQ(instance->TransformBones(Matrix()), 1);
}

TEST_F(AnimInstTest, TheStateDescriptionHasALinePerNameAndEmptyLinesForWhatIsMissing)
{
    auto instance = Standing();
    vyk::String text;
    instance->DescribeState(&text);
    // The lines are the state, the sequence, an empty one and the reel. State names keep their
    // prefix here, unlike in GetStateName.
    EXPECT_STREQ(text.CText(), "st_stand\nsq_stand\n\nwalk\n");
    auto bare = MakeInstance(&skeleton);
    // The same string is passed again: the description replaces the text and does not add to it.
    bare->DescribeState(&text);
    EXPECT_STREQ(text.CText(), "\n\n\n\n");
}

} // namespace

TEST_F(AnimInstTest, ADrawOrSheathRunsUntilItsMachineHasPlayedItOrIsGivenAnythingElse)
{
    Graph graph(animation->data);
    const vyk::AnimSeq* draw = &animation->data.seqs[graph.Sequence("sq_draw", {graph.Clip(0, 1, 1, wave.Get())})];
    const vyk::AnimSeq* other = &animation->data.seqs[graph.Sequence("sq_other", {graph.Clip(0, 1, 1, walk.Get())})];
    const vyk::AnimSeq* empty = &animation->data.seqs[graph.Sequence("sq_empty", {})];
    constexpr int32_t kLayer = 6;
    auto instance = Standing();
    EXPECT_FALSE(instance->IsDrawSheathRunning()) << "nothing played";

    // Each way of ending it, after the draw was started again.
    struct Case {
        const char* name;
        // Run right after the draw has been started; running tells whether the draw should still
        // count as active afterwards.
        std::function<void(AnimInst&)> then;
        bool running;
    };
    const Case cases[] = {
        {"just played", [](AnimInst&) {}, true},
        {"a request on another machine leaves it", [&](AnimInst& i) { i.RequestState(waving, nullptr, 1); }, true},
        {"another sequence on its machine",
         [&](AnimInst& i) { i.PlayMachineSequence(kLayer, other, nullptr, nullptr); }, false},
        {"a state on its machine", [&](AnimInst& i) { i.RequestState(waving, nullptr, kLayer); }, false},
        {"its machine ended", [&](AnimInst& i) { i.RequestState(-1, nullptr, kLayer); }, false},
        {"its machine stepped past the last clip",
         [&](AnimInst& i) {
             // The wave lasts 1 s, so 2 s carry the machine past its only clip. The machine is
             // stepped directly, which shows that the check looks at the machine and does not
             // depend on the instance's Advance.
             float dt = 2.0f;
             i.GetStateMachine(kLayer)->AdvanceSequence(dt, nullptr, nullptr);
         },
         false},
    };
    for (const Case& c : cases) {
        // One instance serves all the cases, so starting the draw must also work on a machine that
        // the case before has ended or given a state. The assertion makes sure it did, before the
        // ending is judged.
        instance->PlayDrawSheathSequence(kLayer, draw, nullptr, nullptr);
        ASSERT_EQ(instance->GetStateMachine(kLayer)->sequence, draw) << c.name;
        c.then(*instance);
        EXPECT_EQ(instance->IsDrawSheathRunning(), c.running) << c.name;
    }
    instance->PlayDrawSheathSequence(kLayer, empty, nullptr, nullptr);
    EXPECT_FALSE(instance->IsDrawSheathRunning()) << "a sequence without a clip is over at once";
    instance->PlayDrawSheathSequence(kLayer, nullptr, nullptr, nullptr);
    EXPECT_FALSE(instance->IsDrawSheathRunning());
}

// A sequence played on a machine outside any state (machine 0 or a layer) steps to its end, then leaves the
// machine idle. A sequence of another loaded animation (a weapon's, played by its holder) plays that
// animation's clips; one of no loaded animation is refused.
TEST_F(AnimInstTest, ASequenceOutsideAStatePlaysToItsEndAndAnotherAnimationsSequenceItsOwnClips)
{
    Graph graph(animation->data);
    const vyk::AnimSeq* once = &animation->data.seqs[graph.Sequence("sq_once", {graph.Clip(0, 1, 1, wave.Get())})];
    for (const int32_t machine : {0, 6}) {
        // A new instance for each machine keeps the first pass's idle machine out of the second.
        // When machine 6 plays, machine 0 stands beside it, and the shift by 3 * 6 = 18 picks out
        // machine 6's bits.
        auto instance = Standing();
        ASSERT_EQ(instance->PlayMachineSequence(machine, once, nullptr, nullptr), 1);
        float dt = 0.5f;
        uint32_t status = instance->Advance(dt, nullptr, nullptr) >> (3 * machine);
        EXPECT_EQ(status & 7u, 0u) << "half way: " << machine;
        EXPECT_FLOAT_EQ(instance->GetStateMachine(machine)->time, 0.5f) << machine;
        // Only 0.5 s of the clip is left, so this step runs past its end. All three bits are set
        // in the step that ends it; the following step reports 4, the bit that remains while the
        // machine is idle.
        dt = 1.0f;
        status = instance->Advance(dt, nullptr, nullptr) >> (3 * machine);
        EXPECT_EQ(status & 7u, 7u) << "its last clip ended and the machine is idle: " << machine;
        dt = 0.5f;
        status = instance->Advance(dt, nullptr, nullptr) >> (3 * machine);
        EXPECT_EQ(status & 7u, 4u) << "idle after: " << machine;
    }

    vyk::RefCountPtr<runtimetest::TablesAnimation> other(new runtimetest::TablesAnimation);
    Graph otherGraph(other->data);
    // This clip takes the first place in the other table, so the held one has a later index. The
    // check below then fails if the index is looked up in the wrong animation or the first clip is
    // taken by default.
    otherGraph.Clip(0, 1, 1, walk.Get());
    const int32_t held = otherGraph.Clip(0, 2, 1, wave.Get());
    const vyk::AnimSeq* weapons = &other->data.seqs[otherGraph.Sequence("sq_held", {held})];
    system->RegisterAnimation(other.Get(), reeltest::S("weapon"));
    auto instance = Standing();
    EXPECT_EQ(instance->PlayMachineSequence(0, weapons, nullptr, nullptr), 1);
    EXPECT_EQ(instance->GetStateMachine(0)->clip, &other->data.clips[held]);
    // The tables stay alive through the other pointer, so the refusal that follows comes from the
    // missing registration and not from a dead sequence. Registering is what lets a sequence be
    // traced to its animation.
    system->UnregisterAnimation(other.Get());

    // Capturing starts after the successful play, so the count covers the refused request alone.
    LogCapture log;
    EXPECT_EQ(instance->PlayMachineSequence(0, weapons, nullptr, nullptr), 0);
    EXPECT_EQ(log.Count("belongs to no loaded animation"), 1) << log.All();
}

TEST_F(AnimInstTest, TheFlagChannelIsAskedOfTheMachinesThatExist)
{
    auto instance = Standing();
    instance->RequestState(waving, nullptr, 2);
    // The flag is set on the machine directly, without a reel that has such a channel. Machine 0
    // exists with the flag off, 3 was not made, and 16 and -1 lie outside the range; all of these
    // answer false without making a machine necessary.
    instance->GetStateMachine(2)->flagChannelOn = 1;
    EXPECT_TRUE(instance->FlagChannelOn(2));
    EXPECT_FALSE(instance->FlagChannelOn(0));
    EXPECT_FALSE(instance->FlagChannelOn(3)) << "no machine";
    EXPECT_FALSE(instance->FlagChannelOn(16));
    EXPECT_FALSE(instance->FlagChannelOn(-1));
}
