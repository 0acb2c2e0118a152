/*
 * Drives single behaviours frame by frame on creatures made for the purpose and checks on which
 * frame each one finishes and what it did to its creature, script, sound or region queue. Most
 * cases are rows of one table: Run builds a Scene, lets the row fill it and return the init data,
 * creates the behaviour, sends it two tick messages a frame and then runs the row's checks. The
 * test doubles for animations, scripts, sounds and track targets record what they are asked, and
 * the checks read it from them. The region loader and registration tests create their behaviours
 * directly.
 */
#include "vykScene/utility/UtilityBehaviors.h"

#include "vykAnim/lookup/AnimTables.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykRender/model/Model.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/utility/AnimatedBehavior.h"
#include "vykRender/font/PixmapFontManager.h"
#include "vykRender/tests/pc/TinyFont.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/utility/PlayAnimBehavior.h"
#include "vykScene/utility/RegionBehaviors.h"
#include "vykScene/utility/WaitForSoundBehavior.h"
#include "vykSound/core/SoundInst.h"
#include "vykScene/tests/creature/CreatureFixtures.h"
#include "vykScene/utility/TestBehaviors.h"
#include "vykScene/utility/TrackCreatureBehavior.h"
#include "vykScene/utility/TurnToFaceBehavior.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykSys/math/MathUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace {

using vyk::Behavior;
using vyk::Vec3;

// A target whose bones are all placed at (10, 0, 0) with the joint's pivot at (0, 0, 1).
class BoneTarget final : public Creature {
public:
    explicit BoneTarget(const CreatureCreateInfo& info) : Creature(info) {}
    // Each query of a bone, here and in GetBonePosition, appends its joint to joints, so a case
    // can tell which bone was asked for and how often.
    void GetTransform(vyk::Matrix* out, int16_t jointId) override
    {
        joints.push_back(jointId);
        out->SetIdentity();
        out->SetTranslation({10.0f, 0.0f, 0.0f});
    }
    // The two answers agree: the local pivot (0, 0, 1) moved by the bone's (10, 0, 0) is (10, 0,
    // 1). If they differed, the expected place would depend on which way the caller asks.
    Vec3 GetBonePosition(int16_t jointId, bool local) override
    {
        joints.push_back(jointId);
        return local ? Vec3{0.0f, 0.0f, 1.0f} : Vec3{10.0f, 0.0f, 1.0f};
    }

    std::vector<int16_t> joints;
};

// An animation with the one state "walk" (index 3) whose passes each use up to the time given for the
// pass (the last one given for all later passes), move the creature by (1, 0, 0) and answer the result
// bits given for the pass (the last one again for later ones). After kMaxAdvances passes it holds the
// script's animation, so that a loop that would never end does.
class PlayedAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    // Far above the 7 advances that a row expects at most, so a runaway loop ends in a failed
    // count and not in a hang. It acts only when hold is set, which Run does for rows that are
    // both animated and scripted.
    static constexpr int32_t kMaxAdvances = 60;

    int32_t FindState(const vyk::Symbol& name) override { return name == vyk::Symbol::FromText("walk") ? 3 : -2; }
    // Packs state and machine into one number so that one list can be compared: state 3 on machine
    // 0 is recorded as 300. Refused requests, such as the -2 FindState gives for an unknown name,
    // would be recorded too.
    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t machine) override
    {
        requests.push_back(index * 100 + machine);
        return index >= 0 ? 1 : 0;
    }
    uint32_t Advance(float& dt, vyk::AnimMotion* motion, vyk::AnimOwner*) override;
    int32_t Link(vyk::AnimationInst* parent, int32_t parentId, int32_t ownId, const vyk::Vec3*,
                 const vyk::Vec3*) override
    {
        linkedTo = parent;
        linkIds = {parentId, ownId};
        return 1;
    }

    // Neither this list nor results may be empty, because Advance falls back to the entry at
    // size() - 1.
    std::vector<float> used{1.0f};
    std::vector<uint32_t> results{0};
    std::vector<int32_t> requests;
    int32_t advances = 0;
    vyk::AnimationInst* linkedTo = nullptr;
    std::vector<int32_t> linkIds;
    // Set by the test: the hold switch set after kMaxAdvances passes.
    uint8_t* hold = nullptr;
};

// Takes this pass's share out of dt and leaves the rest to the caller, which is why a frame can
// need several passes. With used = {0.2} a frame of 0.5 goes to 0.3, 0.1 and 0 in three passes. A
// share of 0 leaves dt as it was, which is how the stalled rows are made.
uint32_t PlayedAnimation::Advance(float& dt, vyk::AnimMotion* motion, vyk::AnimOwner*)
{
    const size_t pass = size_t(advances++);
    const float most = used[pass < used.size() ? pass : used.size() - 1];
    dt -= dt < most ? dt : most;
    // The motion is overwritten, not added to, so a caller that wants the whole frame's motion has
    // to use it after each pass.
    if (motion)
        motion->translation = {1.0f, 0.0f, 0.0f};
    if (hold && advances >= kMaxAdvances)
        *hold = 1;
    return results[pass < results.size() ? pass : results.size() - 1];
}

class PlayedAnimationSource final : public vyk::AnimationSource {
public:
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new PlayedAnimation; }
    PlayedAnimation* made = nullptr;
};

// A creature script whose animation switches the test sets, counting the calls told of an ended animation.
class AnimScript final : public vyk::ScriptObject, public CreatureScript {
public:
    AnimScript() : ScriptObject(nullptr) {}
    void SetOwnerCreature(Creature* creature) override { owner = creature; }
    Creature* GetOwnerCreature() const override { return owner; }
    bool HandleMsg(vyk::Msg&) override { return false; }
    void ForgetBehavior(vyk::Behavior*) override {}
    bool AnimSwitchSet(AnimSwitch which) const override { return switches[which] != 0; }
    void AnimationEnded() override { ++ended; }

    Creature* owner = nullptr;
    // Plain bytes, so that PlayedAnimation::hold can point at one of them and raise it in the
    // middle of a frame.
    uint8_t switches[4] = {};
    int32_t ended = 0;
};

// A playing instance the test stops.
class TestSound final : public vyk::SoundInst {
public:
    TestSound() : SoundInst(false) {}
    void OnChange(vyk::SoundChange, const vyk::SoundParams&) override {}
    // The instance frees itself, so it must come from new, and pointers to it are dead once
    // TestSoundValue's destructor has run.
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return nullptr; }
    void Start() override { playing = true; }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }

    bool playing = true;
};

// A script's sound value: it releases its instance when it goes, and says so.
class TestSoundValue final : public vyk::ScriptSoundValue {
public:
    explicit TestSoundValue(bool* gone) : m_gone(gone) {}
    // The flag is written through a pointer into the Scene, so the Scene has to outlive each
    // holder of the value, the behaviour included.
    ~TestSoundValue() override
    {
        if (instance)
            instance->Destroy();
        *m_gone = true;
    }
    vyk::SoundInst* PlayingInstance() const override { return instance; }

    TestSound* instance = new TestSound;

private:
    bool* m_gone;
};

class UtilityBehaviorsTest : public creaturetest::CreatureFixture {
protected:
    // What one case sets up and looks at: the creature the behaviour runs on and the records it reads.
    struct Scene {
        Creature* creature = nullptr;
        BoneTarget* target = nullptr;
        Behavior* behavior = nullptr;
        float seconds = 0.0f;
        // The init data records are kept here and not in the set-up lambdas, because the pointer a
        // lambda returns is used after the lambda has ended.
        vyk::TurnToFaceInitData turn;
        int16_t spinRate = 0;
        vyk::TrackCreatureInitData track;
        // Made when the case asks for them.
        PlayedAnimation* animation = nullptr;
        AnimScript* script = nullptr;
        vyk::PlayAnimInitData play;
        vyk::RefCountPtr<TestSoundValue> sound;
        bool soundGone = false;
    };

    // Combined with |. Without its flag Scene::animation or Scene::script stays null, so a row
    // that leaves one out must not touch that pointer.
    enum Needs : uint32_t { kAnimated = 1, kScripted = 2 };

    // One behaviour run over frames of the given lengths: the frame it finishes on (1 for the first, 0 for
    // never), then a look at the scene after the last frame; frames stop once it finishes.
    struct EdgeCase {
        const char* name;
        vyk::BehaviorCreator creator;
        // Returns the init data for the behaviour: a pointer into the Scene or to an object it
        // holds, or null for a behaviour created without data.
        std::function<const void*(UtilityBehaviorsTest&, Scene&)> setUp;
        std::vector<float> frames;
        // -1 stands for a behaviour that is already finished when CreateBehavior returns, before a
        // frame is sent.
        int32_t finishesOn;
        std::function<void(Scene&)> check;
        // Run between the frames, before the frame of that number (1-based).
        std::function<void(Scene&)> between = nullptr;
        // With 3, the step runs after frame 2 and before frame 3. In a row that finishes it must
        // not be larger than finishesOn, or the loop has stopped by then and the step is skipped
        // without a failure.
        int32_t betweenBefore = 0;
        uint32_t needs = 0;
    };

    // A creature with a model, played by a PlayedAnimation.
    Creature* MakeAnimated(const char* name)
    {
        vyk::RefCountPtr<vyk::Model> model(
            new vyk::RigidModel(vyk::Symbol::FromText("crate"), nullptr, nullptr, nullptr, vyk::KeywordTable()));
        // The source is gone when this method returns, so the instance has to be made while Make
        // runs; the check on made confirms that it was.
        PlayedAnimationSource source;
        CreatureCreateInfo info;
        info.model = model.Get();
        info.animation = &source;
        Creature* creature = Make(info, name);
        EXPECT_NE(source.made, nullptr);
        return creature;
    }

    // The order is fixed: creature, animation and script come first because setUp writes to them,
    // and setUp comes before CreateBehavior because it supplies the init data. The Scene lives
    // until the behaviour has been taken off the creature.
    void Run(const EdgeCase& c)
    {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.creature = (c.needs & kAnimated) ? MakeAnimated(c.name) : Make({}, c.name);
        // The cast holds because MakeAnimated takes its instance from PlayedAnimationSource, which
        // makes no other type.
        if (c.needs & kAnimated)
            scene.animation = static_cast<PlayedAnimation*>(scene.creature->GetAnimationInst());
        if (c.needs & kScripted) {
            scene.script = new AnimScript;
            scene.creature->AssignScript(scene.script);
            // Lets the animation end a runaway loop through the script's own hold switch, the one
            // that the row "play held" shows to stop the passes.
            if (scene.animation)
                scene.animation->hold = &scene.script->switches[CreatureScript::kHoldAnimation];
        }
        const void* initData = c.setUp(*this, scene);
        scene.behavior = vyk::CreateBehavior(scene.creature, c.creator, initData, nullptr);
        ASSERT_NE(scene.behavior, nullptr);
        // A value of -1 also fails the loop's test for 0, so a behaviour that is finished from the
        // start gets no frame at all.
        int32_t finishedOn = scene.behavior->IsFinished() ? -1 : 0;
        for (size_t i = 0; i < c.frames.size() && finishedOn == 0; ++i) {
            if (c.between && c.betweenBefore == int32_t(i + 1))
                c.between(scene);
            vyk::ProcessMsg process(c.frames[i], 1.0f);
            // Both tick messages go out each frame, so a row need not say on which of them its
            // behaviour works. Whether it finished is asked after the pair.
            scene.behavior->HandleMsg(process);
            vyk::EndOfTickProcessMsg endOfTick(c.frames[i], 1.0f);
            scene.behavior->HandleMsg(endOfTick);
            if (scene.behavior->IsFinished())
                finishedOn = int32_t(i + 1);
        }
        EXPECT_EQ(finishedOn, c.finishesOn);
        if (c.check)
            c.check(scene);
        // Only the address is compared, as a check may already have let the behaviour go, which
        // the sound row does. Otherwise it is let go here, while the Scene and its init data still
        // exist.
        Behavior* top = scene.behavior;
        if (scene.creature->TopBehavior() == top)
            scene.creature->SetTopBehavior(nullptr);
    }

    static std::vector<float> Frames(int32_t count, float dt) { return std::vector<float>(size_t(count), dt); }
};

// The rows share one fixture and one region manager, so the counts of drawn text and the flush
// flag belong to the whole table. A new row that draws text or asks for a flush ahead of the
// region row would upset its numbers.
TEST_F(UtilityBehaviorsTest, EachBehaviourFinishesWhenItsWorkIsDoneAndMovesItsCreatureOnTheWay)
{
    vyktest::ScopedService<vyk::RegionManager> regions;
    vyktest::ScopedService<vyk::PixmapFontManager> fonts(vyk::Symbol::FromText("debug"));
    vyk::RefCountPtr<vyk::PixmapFont> font = texttest::TinyFont();
    fonts->Add(vyk::Symbol::FromText(vyk::WaitForRegionLoad::kFont), font.Get());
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
             // One frame brings 0.03, still short of 0.05; the second brings 0.06, so the wait
             // ends on frame 2.
             s.seconds = 0.05f;
             return &s.seconds;
         },
         Frames(3, 0.03f), 2, nullptr},
        {"wait one frame", vyk::CreateWaitOneFrameBehavior, [](auto&, Scene&) { return nullptr; }, Frames(3, 0.03f), 1,
         nullptr},
        {"turn the short way", vyk::CreateTurnToFaceBehavior,
         [=](auto&, Scene& s) {
             // From 0.1 to 2pi - 0.1 is 0.2 backwards through zero or almost a full turn forwards.
             // Four steps of 0.05 cover the short way, and the fifth frame finds nothing left to
             // turn and finishes.
             s.creature->SetRotation({0.0f, 0.0f, 0.1f});
             s.turn.targetHeading = twoPi - 0.1f;
             s.turn.turnRate = 1.0f;
             return &s.turn;
         },
         // Steps of at most 0.05: -0.05, -0.05, -0.05, -0.05, then 0 on target.
         Frames(8, 0.05f), 5,
         [=](Scene& s) {
             // The heading ends at -0.1, not at 2pi - 0.1: it is carried through zero and not
             // wrapped again at the end.
             EXPECT_NEAR(s.creature->Rotation().z, -0.1f, 1e-5f);
             EXPECT_NEAR(s.creature->Rotation().z - 0.1f, -0.2f, 1e-5f);
         }},
        {"turn to a target straight ahead", vyk::CreateTurnToFaceBehavior,
         [](auto&, Scene& s) {
             s.creature->SetPosition({1.0f, 2.0f, 0.0f});
             s.creature->SetRotation({0.0f, 0.0f, -0.5f});
             s.turn.targetHeading = 3.0f;
             s.turn.turnRate = 10.0f;
             // With faceTarget set, the heading comes from the positions and the 3.0 stored above
             // is not used: from (1, 2) to (40, 2) points along +x, which is heading 0.
             s.turn.targetX = 40.0f;
             s.turn.targetY = 2.0f;
             s.turn.faceTarget = 1;
             return &s.turn;
         },
         Frames(3, 0.1f), 2,
         [](Scene& s) {
             EXPECT_EQ(static_cast<vyk::TurnToFaceBehavior*>(s.behavior)->TargetHeading(), 0.0f);
             // The start of -0.5 becomes 2pi - 0.5, and a step of up to 10.0 * 0.1 = 1.0 covers
             // the missing 0.5 in frame 1; frame 2 finds no turn left. The creature ends at 2pi
             // while the target heading reads 0, the same direction.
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
             // Thirty frames of 1/30 make one second, so the turn equals the rate itself, -3, and
             // is left negative.
             EXPECT_NEAR(s.creature->Rotation().z, -3.0f, 1e-4f);
         }},
        {"track a creature that goes", vyk::CreateTrackCreatureBehavior,
         [](auto&, Scene& s) {
             const vyk::String name = vyk::String::FromText("carrier");
             CreatureCreateInfo info;
             info.name = &name;
             // The row deletes this target itself before frame 2, so the check after the last
             // frame must not touch s.target and looks only at the behaviour and its creature.
             s.target = ::new (vyk::AllocKind::Creature) BoneTarget(info);
             s.track.target = s.target;
             s.track.offset = {0.0f, 0.0f, 2.0f};
             s.track.boneId = 7;
             return &s.track;
         },
         Frames(3, 0.03f), 0,
         [](Scene& s) {
             // Losing the target neither finishes the behaviour nor moves the creature. It stays
             // where it was last put: bone (10, 0, 0) plus pivot (0, 0, 1) plus offset (0, 0, 2)
             // gives (10, 0, 3).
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
        {"play twice", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // Every pass reports an ended clip, and used keeps its default of 1.0, so a frame of
             // 0.5 is one pass and one ended clip. The count of 2 is therefore used up on frame 2.
             s.animation->results = {vyk::AnimatedBehavior::kClipEnded};
             s.play.animationName = vyk::String::FromText("walk");
             s.play.repeatCount = 2;
             return &s.play;
         },
         Frames(4, 0.5f), 2,
         [](Scene& s) {
             // A single request for state 3 on machine 0 serves both runs; a repeat does not ask
             // for the state again.
             EXPECT_EQ(s.animation->requests, (std::vector<int32_t>{300}));
             EXPECT_EQ(s.script->ended, 2);
             EXPECT_FALSE(s.script->AnimationPlaying());
         },
         nullptr, 0, kAnimated | kScripted},
        {"play for ever", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             s.animation->results = {vyk::AnimatedBehavior::kClipEnded};
             s.play.animationName = vyk::String::FromText("walk");
             // A negative count is turned into 0, which plays without end, and the check reads
             // that 0 back.
             s.play.repeatCount = -4;
             return &s.play;
         },
         Frames(5, 0.5f), 0,
         [](Scene& s) {
             EXPECT_EQ(s.script->ended, 5);
             EXPECT_TRUE(s.script->AnimationPlaying());
             EXPECT_EQ(static_cast<vyk::PlayAnimBehavior*>(s.behavior)->RepeatCount(), 0);
         },
         nullptr, 0, kAnimated | kScripted},
        {"play in passes, applying root motion", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // The results keep their default of 0, so no pass reports an ended clip and the row
             // never finishes. The motion of each pass is applied: three passes a frame over two
             // frames, 1 unit each, give x = 6.
             s.animation->used = {0.2f};
             s.script->switches[CreatureScript::kApplyRootMotion] = 1;
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), 0,
         [](Scene& s) {
             EXPECT_EQ(s.animation->advances, 6) << "0.2, 0.2 and 0.1 a frame";
             EXPECT_NEAR(s.creature->Position().x, 6.0f, 1e-5f);
         },
         nullptr, 0, kAnimated | kScripted},
        {"play without motion", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             s.creature->SetPosition({4.0f, 0.0f, 0.0f});
             s.script->switches[CreatureScript::kApplyRootMotion] = 1;
             // With both switches on, suppressing wins and the creature keeps its x of 4.
             s.script->switches[CreatureScript::kSuppressMotion] = 1;
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), 0, [](Scene& s) { EXPECT_EQ(s.creature->Position().x, 4.0f); }, nullptr, 0,
         kAnimated | kScripted},
        {"play back at the start", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // Neither motion switch is on here, and the creature does not stay at 4 as in the row
             // before but goes back to 0.
             s.creature->SetPosition({4.0f, 0.0f, 0.0f});
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), 0, [](Scene& s) { EXPECT_EQ(s.creature->Position().x, 0.0f) << "ResetToStart"; },
         nullptr, 0, kAnimated | kScripted},
        {"play held", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // Set before the behaviour is created, so not even a first pass runs. A held
             // behaviour waits and does not finish.
             s.script->switches[CreatureScript::kHoldAnimation] = 1;
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(3, 0.5f), 0, [](Scene& s) { EXPECT_EQ(s.animation->advances, 0); }, nullptr, 0,
         kAnimated | kScripted},
        {"play stalled", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // A pass that uses no time leaves the whole 0.5 to be played, so without a limit the
             // frame would not end. The behaviour gives the frame up after three such passes.
             s.animation->used = {0.0f};
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), 0, [](Scene& s) { EXPECT_EQ(s.animation->advances, 6) << "three stalled passes a frame"; },
         nullptr, 0, kAnimated | kScripted},
        {"play stalled after some time", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // The first pass uses 0.1 and the later ones nothing, so frame 1 takes 1 + 3 passes
             // and frame 2 takes 3.
             s.animation->used = {0.1f, 0.0f};
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), 0,
         [](Scene& s) {
             EXPECT_EQ(s.animation->advances, 1 + 3 + 3) << "stalled passes count once time was used";
             EXPECT_FALSE(s.script->switches[CreatureScript::kHoldAnimation]) << "the frame ended by itself";
         },
         nullptr, 0, kAnimated | kScripted},
        {"play an unknown state", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // FindState answers -2 for this name. The behaviour is still created unfinished and
             // gives up on frame 1, unlike the row without a script, which is finished before its
             // first frame.
             s.play.animationName = vyk::String::FromText("fly");
             return &s.play;
         },
         Frames(2, 0.5f), 1, [](Scene& s) { EXPECT_EQ(s.animation->advances, 0); }, nullptr, 0,
         kAnimated | kScripted},
        {"play linked", vyk::CreatePlayAnimBehavior,
         [this](auto&, Scene& s) {
             s.play.animationName = vyk::String::FromText("walk");
             s.play.linkTarget = MakeAnimated("horse");
             s.play.linkArgument1 = 5;
             s.play.linkArgument2 = 6;
             return &s.play;
         },
         Frames(1, 0.5f), 0,
         [](Scene& s) {
             EXPECT_EQ(s.animation->linkedTo, s.play.linkTarget->GetAnimationInst());
             EXPECT_EQ(s.animation->linkIds, (std::vector<int32_t>{5, 6}));
         },
         nullptr, 0, kAnimated | kScripted},
        {"play linked to a creature without animations", vyk::CreatePlayAnimBehavior,
         [this](auto&, Scene& s) {
             s.play.animationName = vyk::String::FromText("walk");
             // Make without a model or an animation source gives a creature that has no instance
             // to link to, so the behaviour ends on frame 1 and Link is not called.
             s.play.linkTarget = Make({}, "ghost");
             return &s.play;
         },
         Frames(2, 0.5f), 1, [](Scene& s) { EXPECT_EQ(s.animation->linkedTo, nullptr); }, nullptr, 0,
         kAnimated | kScripted},
        {"play on a creature without animations", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), 1, nullptr, nullptr, 0, kScripted},
        {"play on a creature without a script", vyk::CreatePlayAnimBehavior,
         [](auto&, Scene& s) {
             // Init reports the missing script and leaves the behaviour finished, so neither of
             // the two frames is sent. The message is counted once, after the whole table has run.
             s.play.animationName = vyk::String::FromText("walk");
             return &s.play;
         },
         Frames(2, 0.5f), -1, [](Scene& s) { EXPECT_EQ(s.animation->advances, 0); }, nullptr, 0, kAnimated},
        {"wait for region load", vyk::CreateWaitForRegionLoad, [](auto&, Scene&) { return nullptr; },
         Frames(4, 0.03f), 3,
         [this](Scene&) {
             // Seven letters give seven quads. This row does not clear them, so a count that is
             // still 7 at the end shows that frames 2 and 3 drew nothing more.
             EXPECT_EQ(device.RecordedText().Quads().Count(), 7) << "\"loading\" drawn once";
             EXPECT_TRUE(vyk::RegionManager::Instance()->FlushRequested());
         },
         [this](Scene&) {
             EXPECT_EQ(device.RecordedText().Quads().Count(), 7) << "drawn on the first frame";
             EXPECT_FALSE(vyk::RegionManager::Instance()->FlushRequested()) << "flushed on the second";
         },
         2},
        {"wait for a sound the script lets go", vyk::CreateWaitForSoundBehavior,
         [](auto&, Scene& s) {
             s.sound = vyk::RefCountPtr<TestSoundValue>(new TestSoundValue(&s.soundGone));
             return s.sound.Get();
         },
         Frames(4, 0.03f), 3,
         [](Scene& s) {
             EXPECT_FALSE(s.soundGone) << "held while the behaviour lives";
             // The row gave up its own reference before frame 3, so the behaviour holds the last
             // one and the value's destructor runs inside this call.
             s.creature->SetTopBehavior(nullptr);
             EXPECT_TRUE(s.soundGone) << "let go with the behaviour";
         },
         [](Scene& s) {
             // Taken first, because s.sound is null after the next line. The pointer stays valid
             // only through the reference the behaviour holds.
             TestSound* instance = s.sound->instance;
             s.sound = vyk::RefCountPtr<TestSoundValue>();
             EXPECT_FALSE(s.soundGone) << "the behaviour holds the value, and with it the instance";
             instance->playing = false;
         },
         3},
        {"wait for no sound", vyk::CreateWaitForSoundBehavior, [](auto&, Scene&) { return nullptr; }, Frames(2, 0.03f),
         -1, nullptr},
        {"animated", vyk::CreateAnimatedBehavior,
         [](auto&, Scene& s) {
             // Shares of 0.25 make two passes a frame, six in all. Only one motion a frame reaches
             // the creature, so x ends at 3 and not at 6, and an ended clip does not finish this
             // behaviour.
             s.animation->used = {0.25f};
             s.animation->results = {vyk::AnimatedBehavior::kClipEnded};
             return nullptr;
         },
         Frames(3, 0.5f), 0,
         [](Scene& s) {
             EXPECT_EQ(s.animation->requests, (std::vector<int32_t>{0}));
             EXPECT_EQ(s.animation->advances, 6);
             EXPECT_EQ(static_cast<vyk::AnimatedBehavior*>(s.behavior)->LastEndedMask(),
                       int32_t(vyk::AnimatedBehavior::kClipEnded));
             EXPECT_NEAR(s.creature->Position().x, 3.0f, 1e-5f) << "the last pass's motion each frame";
         },
         nullptr, 0, kAnimated},
        {"dumb animated", vyk::CreateDumbAnimatedBehavior, [](auto&, Scene&) { return nullptr; }, Frames(3, 0.5f), 0,
         [](Scene& s) {
             // State 0 is requested as in the row before, but one pass covers each frame of 0.5,
             // and the creature does not move.
             EXPECT_EQ(s.animation->requests, (std::vector<int32_t>{0}));
             EXPECT_EQ(s.animation->advances, 3);
             EXPECT_EQ(s.creature->Position().x, 0.0f);
         },
         nullptr, 0, kAnimated},
    };
    for (const EdgeCase& c : cases)
        Run(c);
    EXPECT_EQ(messages.Count("PlayAnimBehavior::Init: creature 'play on a creature without a script' has no script"), 1)
        << messages.All();
}

// A region loader's record as a class template builds it: the three slots, then the texts they name.
std::vector<uint8_t> LoaderRecord(const char* load, const char* dump, const char* filter)
{
    // A null text leaves its slot at 0. An empty text is still stored, as a lone terminator with
    // an offset of its own, so "no filter" and "empty filter" are different records.
    std::vector<uint8_t> record(sizeof(vyk::RegionLoaderInitData), 0);
    const char* texts[] = {load, dump, filter};
    for (int32_t i = 0; i < 3; ++i) {
        if (!texts[i])
            continue;
        // The slot holds the distance from the record's start, not a pointer, so it stays right
        // when the vector grows or its bytes are copied. With H bytes of slots, "crypt", "nave"
        // and "box" land at H, H + 6 and H + 11. It has to be taken before insert changes the
        // size.
        const auto at = int32_t(record.size());
        std::memcpy(record.data() + 4 * i, &at, 4);
        record.insert(record.end(), texts[i], texts[i] + std::strlen(texts[i]) + 1);
    }
    return record;
}

TEST_F(UtilityBehaviorsTest, ARegionLoaderRequestsItsRegionsForEachCreatureItsFilterMatches)
{
    vyktest::ScopedService<vyk::RegionManager> regions;
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {"both", LoaderRecord("crypt", "nave", "box"), {"dump nave", "load crypt"}},
        {"load only", LoaderRecord("crypt", nullptr, "box"), {"load crypt"}},
        {"no filter", LoaderRecord("crypt", "nave", nullptr), {}},
        {"empty filter", LoaderRecord("crypt", "nave", ""), {}},
        {"no region", LoaderRecord(nullptr, nullptr, "box"), {}},
        {"another name", LoaderRecord("crypt", "nave", "guard"), {}},
    };
    // The filter is looked for inside the name: "box" matches "big_box" and "guard" does not.
    Creature* box = Make({}, "big_box");
    Creature* nothing = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        regions->ClearQueue();
        // The nave's queued load makes it a region that will be loaded, whose dump the manager takes.
        regions->RequestLoad(vyk::String::FromText("nave"));
        Creature* detector = Make({}, "detector");
        void* record = operator new(c.record.size());
        std::memcpy(record, c.record.data(), c.record.size());
        // CreateBehavior is handed just the record's address, so its length is given to the
        // creature, and this is done before the behaviour is created.
        detector->SetInitDataSize(int32_t(c.record.size()));
        detector->SetInitData(record);
        Behavior* loader = vyk::CreateBehavior(detector, vyk::CreateRegionLoaderBehavior, record, nullptr);
        vyk::ContactReport contacts[2];
        contacts[0].other.collideable = box;
        // A contact without a creature goes along in each case. It must not stop the other contact
        // from being handled or add anything to the queue.
        contacts[1].other.collideable = nothing;
        vyk::DetectorResultsMsg results(2, contacts);
        // The message counts as handled even in the cases that queue nothing.
        EXPECT_TRUE(loader->HandleMsg(results));
        std::vector<std::string> queued;
        bool first = true;
        for (const vyk::ScheduledOperation& operation : regions->Queue()) {
            // Skips the first operation, the nave's load that the test queued itself; what follows
            // comes from the loader, and its order is compared too, the dump ahead of the load.
            if (!std::exchange(first, false))
                queued.push_back(std::string(operation.kind == vyk::ScheduledOperationKind::LoadRegion ? "load " : "dump ") +
                                 operation.name.CText());
        }
        EXPECT_EQ(queued, c.queued);
        EXPECT_FALSE(loader->IsFinished());
    }
}

TEST_F(UtilityBehaviorsTest, ARegionLoaderRefusesATextBeyondItsRecord)
{
    std::vector<uint8_t> bytes = LoaderRecord("crypt", "nave", "box");
    // An offset 40 bytes past the end goes into the first slot, the region to load. Only that text
    // is refused and left empty; the dump region is still read, and one message is logged.
    const int32_t beyond = int32_t(bytes.size()) + 40;
    std::memcpy(bytes.data(), &beyond, 4);
    Creature* detector = Make({}, "detector");
    void* record = operator new(bytes.size());
    std::memcpy(record, bytes.data(), bytes.size());
    detector->SetInitDataSize(int32_t(bytes.size()));
    detector->SetInitData(record);
    auto* loader =
        static_cast<vyk::RegionLoaderBehavior*>(vyk::CreateBehavior(detector, vyk::CreateRegionLoaderBehavior, record, nullptr));
    EXPECT_TRUE(loader->LoadRegion().IsEmpty());
    EXPECT_EQ(loader->DumpRegion(), "nave");
    EXPECT_EQ(messages.Count("RegionLoaderBehavior::Init: creature 'detector' has a text at"), 1) << messages.All();
}

TEST_F(UtilityBehaviorsTest, TrackCreatureIsRegisteredAtStartAsAKindOfItsOwn)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    // The test registers nothing itself, yet the manager finds the name, and the lookup below with
    // "trackcreature" shows that case does not matter.
    EXPECT_EQ(behaviors->FindName("TrackCreature"), &vyk::CreateRegisteredTrackCreatureBehavior);
    EXPECT_NE(&vyk::CreateRegisteredTrackCreatureBehavior, &vyk::CreateTrackCreatureBehavior);
    Creature* creature = Make();
    Behavior* registered = vyk::CreateBehavior(creature, behaviors->FindName("trackcreature"), nullptr, nullptr);
    EXPECT_TRUE(registered->IsFinished()) << "nothing to track";
    // The kind is the creator's address, so the registered creator has to be a function of its own
    // to be told apart from CreateTrackCreatureBehavior.
    EXPECT_EQ(registered->Kind(), &vyk::CreateRegisteredTrackCreatureBehavior);
    EXPECT_EQ(registered->Name(), "NO NAME");
    EXPECT_TRUE(creature->HasFlags(Creature::kEndOfTickSubscriber));
}

} // namespace
