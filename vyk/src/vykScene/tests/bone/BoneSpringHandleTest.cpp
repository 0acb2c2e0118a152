#include "vykScene/bone/BoneSpringHandle.h"

#include "vykScene/tests/bone/BoneTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace bonetest;

class BoneSpringHandleTest : public BoneHandleTest {
protected:
    std::unique_ptr<BoneSpringHandle> Make(std::vector<BoneSpringParticleRecord> particles,
                                           std::vector<BoneSpringSpringRecord> springs = {},
                                           std::vector<BoneSpringSphereRecord> spheres = {})
    {
        particleRecords = std::move(particles);
        springRecords = std::move(springs);
        sphereRecords = std::move(spheres);
        return std::make_unique<BoneSpringHandle>(1, instance.get(), Everywhere(), SpringSetup());
    }
    BoneSpringSetup SpringSetup() const
    {
        return {int32_t(particleRecords.size()), particleRecords.data(), int32_t(springRecords.size()),
                springRecords.data(),         int32_t(sphereRecords.size()),   sphereRecords.data()};
    }

    std::vector<BoneSpringParticleRecord> particleRecords;
    std::vector<BoneSpringSpringRecord> springRecords;
    std::vector<BoneSpringSphereRecord> sphereRecords;
};

TEST_F(BoneSpringHandleTest, OneStepOfASpringBetweenTwoFreeParticlesUnderGravity)
{
    auto handle = Make({{0, 2.0f, kHead}, {0, 0.5f, kArm}});
    ASSERT_EQ(handle->Particles().Count(), 2);
    const Vec3 head = handle->Particles()[0].position;
    const Vec3 arm = handle->Particles()[1].position;
    ExpectNear(head, PivotOf(kHead));
    ExpectNear(arm, PivotOf(kArm));
    // Stretched from rest length 1 to the joints' distance L, stiffness 3 pushes the ends apart with
    // f = -3 (L - 1) along n; the damping has no relative velocity to resist yet.
    handle->AddSpring(kHead, kArm, 3.0f, 0.5f, 1.0f);
    handle->gravity = Vec3{0, 0, -10};
    const float length = (arm - head).Length();
    const Vec3 n = (arm - head) * (1.0f / length);
    const float f = -3.0f * (length - 1.0f);
    const float dt = 0.1f;
    const Vec3 headVelocity = (n * f + Vec3{0, 0, -20}) * (dt / 2.0f);
    const Vec3 armVelocity = (n * -f + Vec3{0, 0, -5}) * (dt / 0.5f);
    Step(dt);
    ExpectNear(handle->Particles()[0].velocity, headVelocity);
    ExpectNear(handle->Particles()[1].velocity, armVelocity);
    ExpectNear(handle->Particles()[0].position, head + headVelocity * dt);
    ExpectNear(handle->Particles()[1].position, arm + armVelocity * dt);
    ExpectNear(handle->Particles()[0].force, Vec3{});

    // The bones are placed so that their pivots land on the particles.
    NextFrame(dt);
    ExpectNear(PivotOf(kHead), handle->Particles()[0].position);
    ExpectNear(PivotOf(kArm), handle->Particles()[1].position);

    // The red force and green velocity lines of each free particle, from before its integration.
    const auto& lines = device.DebugLines().Lines();
    ASSERT_EQ(lines.Count(), 4);
    ExpectNear(lines[0].pointA, head);
    ExpectNear(lines[0].pointB, head + n * f + Vec3{0, 0, -20});
    EXPECT_EQ(lines[0].colorA, (vyk::Vec4{1, 0, 0, 1}));
    ExpectNear(lines[1].pointB, head);
    EXPECT_EQ(lines[1].colorA, (vyk::Vec4{0, 1, 0, 1}));

    // The next step: the damping resists the ends drifting apart.
    const Vec3 dv = armVelocity - headVelocity;
    const Vec3 d = handle->Particles()[1].position - handle->Particles()[0].position;
    const Vec3 n2 = d * (1.0f / d.Length());
    const float f2 = 0.5f * dv.Dot(n2) - 3.0f * (d.Length() - 1.0f);
    const Vec3 expected = headVelocity + (n2 * f2 + Vec3{0, 0, -20}) * (dt / 2.0f);
    Step(dt);
    ExpectNear(handle->Particles()[0].velocity, expected);
}

TEST_F(BoneSpringHandleTest, UpdateParamsMatchesJointsWithoutTheirKindAndSpringsInTheirOrder)
{
    const Vec3 headOverBody = PivotOf(kHead) - PivotOf(kBody);
    auto handle = Make({{0, 1.0f, kHead}, {0, 1.0f, kArm}}, {{kHead, kArm, 0.25f, 4.0f}});
    ASSERT_EQ(handle->Springs().Count(), 1);
    const float rest = (handle->Particles()[1].position - handle->Particles()[0].position).Length();
    EXPECT_NEAR(handle->Springs()[0].restLength, rest, 1e-5f) << "rest -1 takes the current length";
    EXPECT_EQ(handle->Springs()[0].stiffness, 4.0f);
    EXPECT_EQ(handle->Springs()[0].damping, 0.25f);

    handle->gravity = Vec3{0, 0, -1};
    Step(0.1f);
    ASSERT_NE(handle->Particles()[0].velocity, Vec3{});
    // The head's record with a node kind in bits 12 to 14 is still the head's; the body is new. A spring
    // from arm to head is not the one from head to arm.
    particleRecords = {{1, 3.0f, kHead | 0x3000}, {0, 2.0f, kBody}};
    springRecords = {{kArm, kHead, 0.5f, 5.0f}, {kHead | 0x1000, kArm, 0.75f, 6.0f}};
    handle->UpdateParams(SpringSetup());
    ASSERT_EQ(handle->Particles().Count(), 3);
    const BoneSpringHandle::Particle& head = handle->Particles()[0];
    EXPECT_EQ(head.fixed, 1);
    EXPECT_EQ(head.mass, 3.0f);
    EXPECT_NEAR(head.inverseMass, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(head.velocity, Vec3{});
    EXPECT_EQ(vyk::BoneKeyId(handle->Particles()[2].jointKey), kBody);
    ASSERT_EQ(handle->Springs().Count(), 2);
    EXPECT_EQ(handle->Springs()[0].stiffness, 6.0f);
    EXPECT_EQ(handle->Springs()[0].damping, 0.75f);
    EXPECT_EQ(handle->Springs()[1].a, 1);
    EXPECT_EQ(handle->Springs()[1].b, 0);
    EXPECT_EQ(handle->Springs()[1].stiffness, 5.0f);

    // Fixed now, the head goes back to the animation, and follows the falling body.
    Step(0.1f);
    NextFrame(0.1f);
    ExpectNear(PivotOf(kBody), handle->Particles()[2].position);
    ExpectNear(PivotOf(kHead) - PivotOf(kBody), headOverBody);
}

TEST_F(BoneSpringHandleTest, ASpherePushesAFreeParticleOutAlongTheWayFromItsCentre)
{
    // A sphere of radius 2 and strength 3 on the body, its centre 0.5 below the arm's pivot.
    const Vec3 arm = PivotOf(kArm);
    Vec3 below;
    Matrix inverse;
    Matrix::InvertGeneral(BoneMatrix(kBody), &inverse);
    inverse.Transform(&below, arm - Vec3{0, 0, 0.5f});
    auto handle = Make({{0, 1.0f, kArm}}, {}, {{kBody, below.x, below.y, below.z, 2.0f, 3.0f}});
    Step(0.25f);
    ExpectNear(handle->Spheres()[0].centre, arm - Vec3{0, 0, 0.5f});
    // force = d (r^2 - d.d) strength / |d| = (0, 0, 0.5) x 3.75 x 3 / 0.5.
    ExpectNear(handle->Particles()[0].velocity, Vec3{0, 0, 11.25f} * 0.25f);
}

TEST_F(BoneSpringHandleTest, AFixedParticleFollowsTheAnimationWithTheVelocityOfItsMove)
{
    auto handle = Make({{1, 1.0f, kBody}});
    const Vec3 start = handle->Particles()[0].position;
    const Matrix moved = bonetest::At(Vec3{1, 0, 0});
    instance->SetWorldMatrix(&moved);
    Step(0.5f);
    ExpectNear(handle->Particles()[0].position, start + Vec3{1, 0, 0});
    ExpectNear(handle->Particles()[0].velocity, Vec3{2, 0, 0});
    EXPECT_TRUE(device.DebugLines().Lines().IsEmpty()) << "fixed particles draw no lines";
}

TEST_F(BoneSpringHandleTest, NoStepNoMassNoLengthAndNoDistanceMoveNothingAndMakeNoNumbersUp)
{
    // Two particles of the head: a spring between them has no length. The arm has no mass.
    auto handle = Make({{0, 1.0f, kHead}, {0, 1.0f, kHead}, {0, 0.0f, kArm}});
    EXPECT_TRUE(messages.Has({"BoneSpringHandle", "mass 0", "stays fixed"}));
    EXPECT_EQ(handle->Particles()[2].fixed, 1);
    handle->AddSpring(kHead, kHead, 1.0f, 1.0f, 0.5f);
    ASSERT_EQ(handle->Springs().Count(), 1);
    // A sphere whose centre is the head's pivot.
    Vec3 pivot;
    instance->GetBonePivot(bonetest::KeyOf(kHead), &pivot);
    handle->AddSphere({kHead, pivot.x, pivot.y, pivot.z, 1.0f, 1.0f});
    const Vec3 head = handle->Particles()[0].position;

    for (float dt : {0.0f, -0.1f}) {
        float step = dt;
        handle->Update(&step, nullptr);
        EXPECT_EQ(step, 0.0f);
        EXPECT_EQ(handle->Particles()[0].position, head) << dt;
        for (const BoneSpringHandle::Particle& particle : handle->Particles())
            EXPECT_EQ(particle.velocity, Vec3{}) << dt;
    }
    Step(0.1f);
    for (const BoneSpringHandle::Particle& particle : handle->Particles()) {
        EXPECT_EQ(particle.velocity, Vec3{});
        EXPECT_EQ(particle.position, particle.fixed ? PivotOf(kArm) : head);
    }

    // A spring to a joint without a particle, and particles and spheres of joints the skeleton lacks,
    // are refused.
    handle->AddSpring(kHead, kBody, 1.0f, 1.0f, 1.0f);
    handle->AddParticle(77, 1.0f, false);
    handle->AddSphere({77, 0, 0, 0, 1.0f, 1.0f});
    EXPECT_TRUE(messages.Has({"AddSpring", "joint 1 has no particle"}));
    EXPECT_TRUE(messages.Has({"AddParticle", "no joint 77"}));
    EXPECT_EQ(handle->Springs().Count(), 1);
    EXPECT_EQ(handle->Particles().Count(), 3);
    EXPECT_EQ(handle->Spheres().Count(), 1);

    // The first particle of the head, fixed now, gives the bone back; the second, still free, takes it
    // again.
    handle->UpdateParticle({1, 1.0f, kHead});
    handle->gravity = Vec3{0, 0, -1};
    Step(0.1f);
    NextFrame(0.1f);
    EXPECT_EQ(handle->Particles()[0].fixed, 1);
    ExpectNear(PivotOf(kHead), handle->Particles()[1].position);
    EXPECT_LT(handle->Particles()[1].position.z, head.z);
}

TEST_F(BoneSpringHandleTest, DeletingTheHandleTakesItsFunctionStateOffTheMachine)
{
    const Vec3 animated = PivotOf(kHead);
    auto handle = Make({{0, 1.0f, kHead}});
    handle->gravity = Vec3{0, 0, -10};
    Step(0.1f);
    NextFrame(0.1f);
    ASSERT_GT((PivotOf(kHead) - animated).Length(), 0.01f);
    ASSERT_EQ(Machine(1)->funcState, handle->GetEntity());
    handle.reset();
    EXPECT_EQ(Machine(1)->funcState, nullptr);
    EXPECT_EQ(ManagerOf(1), nullptr);
    Step(0.1f);
    // The head follows its body again.
    ExpectNear(PivotOf(kHead), animated);

    // Without an instance the handle says so and stays out of the way.
    BoneSpringHandle none(1, nullptr, Everywhere(), SpringSetup());
    EXPECT_TRUE(messages.Has({"BoneSpringHandle: no animation instance"}));
    EXPECT_EQ(none.GetEntity(), nullptr);
    none.UpdateParams(SpringSetup());
    EXPECT_EQ(none.Particles().Count(), 0);
}

} // namespace
