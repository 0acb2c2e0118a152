#include "vykScene/utility/UtilityBehaviors.h"

#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/utility/TestBehaviors.h"
#include "vykScene/utility/TrackCreatureBehavior.h"
#include "vykScene/utility/TurnToFaceBehavior.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using vyk::Behavior;
using vyk::Vec3;

// A target whose bones are all placed at (10, 0, 0) with the joint's pivot at (0, 0, 1).
class BoneTarget final : public Creature {
public:
    explicit BoneTarget(const CreatureCreateInfo& info) : Creature(info) {}
    void GetTransform(vyk::Matrix* out, int16_t jointId) override
    {
        joints.push_back(jointId);
        out->SetIdentity();
        out->SetTranslation({10.0f, 0.0f, 0.0f});
    }
    Vec3 GetBonePosition(int16_t jointId, bool local) override
    {
        joints.push_back(jointId);
        return local ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{10.0f, 0.0f, 1.0f};
    }

    std::vector<int16_t> joints;
};

class UtilityBehaviorsTest : public creaturetest::CreatureFixture {
protected:
    // What one case sets up and looks at: the creature the behaviour runs on and the records it reads.
    struct Scene {
        Creature* creature = nullptr;
        BoneTarget* target = nullptr;
        Behavior* behavior = nullptr;
        float seconds = 0.0f;
        vyk::TurnToFaceInitData turn;
        int16_t spinRate = 0;
        vyk::TrackCreatureInitData track;
    };

    // One behaviour run over frames of the given lengths: the frame it finishes on (1 for the first, 0 for
    // never), then a look at the scene after the last frame; frames stop once it finishes.
    struct EdgeCase {
        const char* name;
        vyk::BehaviorCreator creator;
        std::function<const void*(UtilityBehaviorsTest&, Scene&)> setUp;
        std::vector<float> frames;
        int32_t finishesOn;
        std::function<void(Scene&)> check;
        // Run between the frames, before the frame of that number (1-based).
        std::function<void(Scene&)> between = nullptr;
        int32_t betweenBefore = 0;
    };

    void Run(const EdgeCase& c)
    {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.creature = Make({}, c.name);
        const void* initData = c.setUp(*this, scene);
        scene.behavior = vyk::CreateBehavior(scene.creature, c.creator, initData, nullptr);
        ASSERT_NE(scene.behavior, nullptr);
        int32_t finishedOn = scene.behavior->IsFinished() ? -1 : 0;
        for (size_t i = 0; i < c.frames.size() && finishedOn == 0; ++i) {
            if (c.between && c.betweenBefore == int32_t(i + 1))
                c.between(scene);
            vyk::ProcessMsg process(c.frames[i], 1.0f);
            scene.behavior->HandleMsg(process);
            vyk::EndOfTickProcessMsg endOfTick(c.frames[i], 1.0f);
            scene.behavior->HandleMsg(endOfTick);
            if (scene.behavior->IsFinished())
                finishedOn = int32_t(i + 1);
        }
        EXPECT_EQ(finishedOn, c.finishesOn);
        if (c.check)
            c.check(scene);
    }

    static std::vector<float> Frames(int32_t count, float dt) { return std::vector<float>(size_t(count), dt); }
};

TEST_F(UtilityBehaviorsTest, EachBehaviourFinishesWhenItsWorkIsDoneAndMovesItsCreatureOnTheWay)
{
    const float twoPi = vyk::kTwoPi;
    const EdgeCase cases[] = {
        {"wait nothing", vyk::CreateWaitBehavior,
         [](auto&, Scene& s) {
             s.seconds = 0.0f;
             return &s.seconds;
         },
         Frames(3, 0.03f), 1, nullptr},
        {"wait 0.05 in frames of 0.03", vyk::CreateWaitBehavior,
         [](auto&, Scene& s) {
             s.seconds = 0.05f;
             return &s.seconds;
         },
         Frames(3, 0.03f), 2, nullptr},
        {"wait one frame", vyk::CreateWaitOneFrameBehavior, [](auto&, Scene&) { return nullptr; }, Frames(3, 0.03f), 1,
         nullptr},
        {"turn the short way", vyk::CreateTurnToFaceBehavior,
         [=](auto&, Scene& s) {
             s.creature->SetRotation({0.0f, 0.0f, 0.1f});
             s.turn.targetHeading = twoPi - 0.1f;
             s.turn.turnRate = 1.0f;
             return &s.turn;
         },
         // Steps of at most 0.05: -0.05, -0.05, -0.05, -0.05, then 0 on target.
         Frames(8, 0.05f), 5,
         [=](Scene& s) {
             EXPECT_NEAR(s.creature->Rotation().z, -0.1f, 1e-5f);
             EXPECT_NEAR(s.creature->Rotation().z - 0.1f, -0.2f, 1e-5f);
         }},
        {"turn to a target straight ahead", vyk::CreateTurnToFaceBehavior,
         [](auto&, Scene& s) {
             s.creature->SetPosition({1.0f, 2.0f, 0.0f});
             s.creature->SetRotation({0.0f, 0.0f, -0.5f});
             s.turn.targetHeading = 3.0f;
             s.turn.turnRate = 10.0f;
             s.turn.targetX = 40.0f;
             s.turn.targetY = 2.0f;
             s.turn.faceTarget = 1;
             return &s.turn;
         },
         Frames(3, 0.1f), 2,
         [](Scene& s) {
             EXPECT_EQ(static_cast<vyk::TurnToFaceBehavior*>(s.behavior)->TargetHeading(), 0.0f);
             EXPECT_NEAR(s.creature->Rotation().z, vyk::kTwoPi, 1e-5f) << "wrapped into [0, 2pi) first";
         }},
        {"teapot", vyk::CreateTeapotBehavior,
         [](auto&, Scene& s) {
             s.creature->SetPosition({5.0f, 6.0f, 1000.0f});
             s.spinRate = -3;
             return &s.spinRate;
         },
         Frames(30, 1.0f / 30.0f), 0,
         [](Scene& s) {
             EXPECT_NEAR(1000.0f - s.creature->Position().z, 405.0667f, 1e-2f);
             EXPECT_EQ(s.creature->Position().x, 5.0f);
             EXPECT_EQ(s.creature->Position().y, 6.0f);
             EXPECT_NEAR(s.creature->Rotation().z, -3.0f, 1e-4f);
         }},
        {"track a creature that goes", vyk::CreateTrackCreatureBehavior,
         [](auto&, Scene& s) {
             const vyk::String name = vyk::String::FromText("carrier");
             CreatureCreateInfo info;
             info.name = &name;
             s.target = ::new (vyk::AllocKind::Creature) BoneTarget(info);
             s.track.target = s.target;
             s.track.offset = {0.0f, 0.0f, 2.0f};
             s.track.boneId = 7;
             return &s.track;
         },
         Frames(3, 0.03f), 0,
         [](Scene& s) {
             EXPECT_EQ(static_cast<vyk::TrackCreatureBehavior*>(s.behavior)->Target(), nullptr);
             const Vec3& placed = s.creature->Position();
             EXPECT_NEAR(placed.x, 10.0f, 1e-5f);
             EXPECT_NEAR(placed.z, 3.0f, 1e-5f);
         },
         [](Scene& s) {
             EXPECT_EQ(s.target->joints, (std::vector<int16_t>{7, 7}));
             delete s.target;
         },
         2},
    };
    for (const EdgeCase& c : cases)
        Run(c);
}

TEST_F(UtilityBehaviorsTest, TrackCreatureIsRegisteredAtStartAsAKindOfItsOwn)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    EXPECT_EQ(behaviors->FindName("TrackCreature"), &vyk::CreateRegisteredTrackCreatureBehavior);
    EXPECT_NE(&vyk::CreateRegisteredTrackCreatureBehavior, &vyk::CreateTrackCreatureBehavior);
    Creature* creature = Make();
    Behavior* registered = vyk::CreateBehavior(creature, behaviors->FindName("trackcreature"), nullptr, nullptr);
    EXPECT_TRUE(registered->IsFinished()) << "nothing to track";
    EXPECT_EQ(registered->Kind(), &vyk::CreateRegisteredTrackCreatureBehavior);
    EXPECT_EQ(registered->Name(), "NO NAME");
    EXPECT_TRUE(creature->HasFlags(Creature::kEndOfTickSubscriber));
}

} // namespace
