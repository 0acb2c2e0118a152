#include "vykAnim/runtime/AnimLink.h"

#include "tests/support/LogCapture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/SkeletonRecords.h"
#include "vykAnim/runtime/AnimLiteInst.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using reeltest::ExpectNear;
using vyk::AnimLiteInst;
using vyk::BoneKey;
using vyk::MakeBoneKey;
using vyk::Matrix;
using vyk::Vec3;

Matrix Translation(float x, float y, float z)
{
    Matrix m;
    m.SetTranslation(Vec3{x, y, z});
    return m;
}

Vec3 Moved(const Matrix& m, const Vec3& p)
{
    Vec3 out;
    m.Transform(&out, p);
    return out;
}

// Points moved through the links' matrices keep a thousandth's rounding.
constexpr float kMovedTolerance = 1e-3f;

// A parent that answers one world matrix for every joint and counts the asking.
class CountingParent : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    void GetBoneMatrix(BoneKey, Matrix* out) override
    {
        ++queries;
        *out = world;
    }

    Matrix world;
    int queries = 0;
};

// Light instances on a two-joint skeleton (root id 0 at the origin, joint id 1 at (0, 0, 10)) in their
// bind pose, with the animation system's clock for the game time.
class AnimLinkTest : public reeltest::ReelTest {
protected:
    static constexpr BoneKey kJoint1 = MakeBoneKey(1, 1);

    AnimLinkTest() { services = {EngineService::Animation}; }

    void SetUp() override
    {
        ReelTest::SetUp();
        records = skeletontest::JointRecords({{0}, {1, 0, {0.0f, 0.0f, 10.0f}}});
        skeleton = std::make_unique<vyk::Skeleton>(&records);
        vyk::AnimLite::ReelList reels(vyk::AllocKind::Animation);
        lite = new vyk::AnimLite(reels);
    }
    void TearDown() override
    {
        instances.clear();
        lite = nullptr;
        skeleton.reset();
        ReelTest::TearDown();
    }

    AnimLiteInst* Instance(const Matrix& world = Matrix())
    {
        instances.emplace_back(static_cast<AnimLiteInst*>(lite->CreateInstance(skeleton.get())));
        instances.back()->SetWorldMatrix(&world);
        return instances.back().get();
    }
    static void NextFrame() { vyk::AnimationSystem::Instance()->Update(1.0f / 30.0f); }

    vyk::Array<vyk::BoneData> records{vyk::AllocKind::Model};
    std::unique_ptr<vyk::Skeleton> skeleton;
    vyk::RefCountPtr<vyk::AnimLite> lite;
    std::vector<std::unique_ptr<AnimLiteInst>> instances;
};

TEST_F(AnimLinkTest, TheChildsJointIsKeptAtTheParentsJointWithItsOffsets)
{
    AnimLiteInst* parent = Instance(Translation(50.0f, 0.0f, 0.0f));
    AnimLiteInst* child = Instance(Translation(-300.0f, 7.0f, 0.0f));
    int32_t parentId = 0;
    int32_t childId = 0;
    child->GetLinkBones(&parentId, &childId);
    EXPECT_EQ(parentId, -1);
    EXPECT_EQ(childId, -1);

    const Vec3 offset{1.0f, 0.0f, 0.0f};
    const Vec3 turn{0.0f, 0.0f, vyk::kHalfPi};
    ASSERT_EQ(child->Link(parent, 1, 1, &offset, &turn), 1);
    EXPECT_TRUE(child->IsLinked());
    child->GetLinkBones(&parentId, &childId);
    EXPECT_EQ(parentId, 1);
    EXPECT_EQ(childId, 1);

    NextFrame();
    Matrix joint;
    child->GetBoneMatrix(kJoint1, &joint);
    // The child's joint sits at the parent's, (50, 0, 10), moved by the offset and turned a quarter
    // about z: its own x axis points along the parent's y.
    ExpectNear(Moved(joint, Vec3{0.0f, 0.0f, 10.0f}), Vec3{51.0f, 0.0f, 10.0f}, kMovedTolerance);
    ExpectNear(Moved(joint, Vec3{1.0f, 0.0f, 10.0f}), Vec3{51.0f, 1.0f, 10.0f}, kMovedTolerance);
    // The rest of the child goes with it.
    Matrix root;
    child->GetBoneMatrix(0, &root);
    ExpectNear(Moved(root, Vec3{}), Vec3{51.0f, 0.0f, 0.0f}, kMovedTolerance);

    EXPECT_EQ(child->Unlink(), parent);
    EXPECT_FALSE(child->IsLinked());
}

TEST_F(AnimLinkTest, TheLinkIsSolvedOncePerGameTimeUnlessThePoseIsAppliedAgain)
{
    CountingParent parent;
    parent.world = Translation(0.0f, 20.0f, 0.0f);
    AnimLiteInst* child = Instance();
    ASSERT_EQ(child->Link(&parent, 0, 0, nullptr, nullptr), 1);
    NextFrame();
    Matrix m;
    child->GetBoneMatrix(0, &m);
    child->GetBoneMatrix(kJoint1, &m);
    EXPECT_EQ(parent.queries, 1);
    ExpectNear(Moved(m, Vec3{0.0f, 0.0f, 10.0f}), Vec3{0.0f, 20.0f, 10.0f}, kMovedTolerance);

    // The parent moves within the frame: the child stays where this frame put it.
    parent.world = Translation(0.0f, 40.0f, 0.0f);
    child->GetBoneMatrix(kJoint1, &m);
    EXPECT_EQ(parent.queries, 1);
    NextFrame();
    child->GetBoneMatrix(kJoint1, &m);
    EXPECT_EQ(parent.queries, 2);
    ExpectNear(Moved(m, Vec3{0.0f, 0.0f, 10.0f}), Vec3{0.0f, 40.0f, 10.0f}, kMovedTolerance);

    // Its pose applied again, the child follows a parent that moved within the frame at once, and is
    // then kept for the frame again.
    parent.world = Translation(0.0f, 60.0f, 0.0f);
    EXPECT_EQ(child->ReapplyPose(), 0);
    child->GetBoneMatrix(kJoint1, &m);
    EXPECT_EQ(parent.queries, 3);
    ExpectNear(Moved(m, Vec3{0.0f, 0.0f, 10.0f}), Vec3{0.0f, 60.0f, 10.0f}, kMovedTolerance);
    child->GetBoneMatrix(0, &m);
    EXPECT_EQ(parent.queries, 3);
    ExpectNear(Moved(m, Vec3{}), Vec3{0.0f, 60.0f, 0.0f}, kMovedTolerance);
}

TEST_F(AnimLinkTest, TheCheapModeCarriesTheChildByTheParentsRootWithin120Units)
{
    struct Case {
        float distance;
        bool locks;
    };
    for (const Case& c : {Case{119.0f, true}, Case{121.0f, false}}) {
        AnimLiteInst* parent = Instance();
        AnimLiteInst* child = Instance();
        NextFrame();
        const Vec3 offset{c.distance, 0.0f, 0.0f};
        vyk::AnimLink link;
        link.Init(parent, 0, 0, &offset, nullptr);
        link.SetLocked(true, child);
        EXPECT_EQ(link.IsLocked(), c.locks) << c.distance;
        if (!c.locks)
            continue;
        // Locked, the child follows the parent's root and nothing else.
        const Matrix moved = Translation(0.0f, 0.0f, 500.0f);
        parent->SetWorldMatrixAndReset(moved);
        NextFrame();
        link.Update(child, vyk::AnimationSystem::Instance()->GameTime());
        Matrix root;
        child->GetBoneMatrix(0, &root);
        ExpectNear(Moved(root, Vec3{}), Vec3{c.distance, 0.0f, 500.0f}, kMovedTolerance);
        link.SetLocked(false, child);
        EXPECT_FALSE(link.IsLocked());
    }
    // An unlinked child does not lock.
    vyk::AnimLink unlinked;
    unlinked.SetLocked(true, Instance());
    EXPECT_FALSE(unlinked.IsLocked());
}

TEST_F(AnimLinkTest, LinkRefusesAParentThatFollowsTheChildAndAJointThatIsNotThere)
{
    AnimLiteInst* a = Instance();
    AnimLiteInst* b = Instance();
    AnimLiteInst* c = Instance();
    ASSERT_EQ(b->Link(a, 1, 0, nullptr, nullptr), 1);
    ASSERT_EQ(c->Link(b, 1, 0, nullptr, nullptr), 1);
    LogCapture log;
    EXPECT_EQ(a->Link(c, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(a->Link(a, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(log.Count("AnimInst::Link: the parent follows this instance already"), 2);
    EXPECT_FALSE(a->IsLinked());
    // Still, every bone query ends.
    NextFrame();
    Matrix m;
    c->GetBoneMatrix(kJoint1, &m);

    // The parent lacks joint 7: nothing is linked.
    EXPECT_EQ(c->Link(a, 7, 0, nullptr, nullptr), 0);
    EXPECT_FALSE(c->IsLinked());
}

} // namespace
