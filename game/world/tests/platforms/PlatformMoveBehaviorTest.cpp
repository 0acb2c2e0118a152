/*
 * Runs a platform behavior against a scripted animation and checks where the platform goes, which
 * velocity it reports and when it ends. The fixture makes the platform creature and keeps a
 * pointer to its animation, so a test can set the motion per second before it starts the behavior
 * and steps it with process messages. Each step then flows from the animation's advance through
 * the behavior to the creature's placement. Script events land in a list shared by the whole
 * namespace, and log lines in a capture owned by the fixture.
 */
#include "game/world/platforms/PlatformMoveBehavior.h"

#include "game/messages/GameMsgTypes.h"
#include "game/world/WorldBehaviors.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/AnimatedBehavior.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/math/Matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace platformmovetest {

using vyk::Vec3;

// Angles are in radians, so half of this value is the quarter turn used for headings below.
constexpr float kHalfTurn = 3.14159265f;

// An animation with the one state "glide" whose every advance uses the whole step and moves its owner by
// the step's share of a motion per second (local translation, rotation); the advance of the given number
// reports the clip's end.
class RootMotionAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    // A name other than "glide" gives a negative index, which RequestState then answers with 0.
    int32_t FindState(const vyk::Symbol& name) override { return name == vyk::Symbol::FromText("glide") ? 3 : -2; }
    int32_t RequestState(int32_t index, vyk::AnimOwner*, int32_t machine) override
    {
        // Packs both arguments into one number: state 3 on machine 0 is stored as 300.
        requests.push_back(index * 100 + machine);
        return index >= 0 ? 1 : 0;
    }
    uint32_t Advance(float& dt, vyk::AnimMotion* motion, vyk::AnimOwner*) override
    {
        // A caller may pass no motion; the advance still uses up the time and counts.
        if (motion) {
            motion->translation = translation * dt;
            motion->rotation = rotation * dt;
        }
        // Cleared after the motion is worked out, since the motion is scaled by dt. Zero tells the
        // caller that no time is left over.
        dt = 0.0f;
        // The count goes up before the comparison, so the first advance is number 1 and the
        // default endsOn of 0 leaves the clip running.
        return ++advances == endsOn ? vyk::AnimatedBehavior::kClipEnded : 0u;
    }

    // Both vectors are rates per second in the platform's own axes; a test may change them at any
    // time before a step.
    Vec3 translation;
    Vec3 rotation;
    int32_t endsOn = 0;
    int32_t advances = 0;
    std::vector<int32_t> requests;
};

class RootMotionSource final : public vyk::AnimationSource {
public:
    // The source remembers the instance but does not delete it. The pointer lets the fixture reach
    // the animation that the creature plays.
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return made = new RootMotionAnimation; }
    RootMotionAnimation* made = nullptr;
};

// The events its script raised, by number.
std::vector<int32_t> raised;

// The event number is a template argument, so each event gets a function of its own that knows
// which number to record; the call's arguments are ignored.
template <int32_t kEvent>
vyk::ScriptWord RecordEvent(void*, int32_t, const vyk::ScriptWord*, void*)
{
    raised.push_back(kEvent);
    return 0;
}

// The tolerance absorbs the rounding of turns by a float half turn. The text names the case, as
// many callers sit in loops.
void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

class PlatformMoveBehaviorTest : public ::testing::Test {
protected:
    // The script manager is created in the initializer list, after the symbol and message type
    // scopes declared above it, because members are initialised in declaration order.
    PlatformMoveBehaviorTest() : scripts(vyk::ScriptManager::Create())
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
        // The list outlives a fixture, so events of an earlier test have to be dropped here.
        raised.clear();
        glide.animationName = vyk::String::FromText("glide");
    }
    ~PlatformMoveBehaviorTest() override
    {
        // Creatures go first, while the script manager and the render device still exist, and each
        // gives up its top behavior before it is deleted.
        for (Creature* creature : made) {
            creature->SetTopBehavior(nullptr);
            delete creature;
        }
        vyk::ScriptManager::Destroy();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // A platform at the placement, played by a RootMotionAnimation unless it is to have none.
    Creature* MakePlatform(const Vec3& position, const Vec3& rotation, bool animated = true)
    {
        // The source lives only for this call, so the instance it made is copied to the fixture
        // before returning. Without animation nothing is made and the fixture's pointer becomes
        // null.
        RootMotionSource source;
        // The log messages expected further down quote this name.
        const vyk::String name = vyk::String::FromText("lift");
        CreatureCreateInfo info;
        info.name = &name;
        info.animation = animated ? &source : nullptr;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        creature->SetPosition(position);
        creature->SetRotation(rotation);
        // Refers to the latest platform only; a test that makes several has to set the motion
        // after each call.
        animation = source.made;
        made.push_back(creature);
        return creature;
    }
    PlatformMoveBehavior* Start(Creature* creature, const void* initData)
    {
        // The record is passed on untyped and may be null, which is one of the cases tested. The
        // cast holds because the creator is the one for this class.
        return static_cast<PlatformMoveBehavior*>(vyk::CreateBehavior(
            creature, vyk::CreateBehaviorOf<PlatformMoveBehavior>, initData, nullptr));
    }
    static void Step(PlatformMoveBehavior* behavior, float dt)
    {
        vyk::ProcessMsg process(dt, 1.0f);
        behavior->HandleMsg(process);
    }
    // A script class with recording bodies at the two platform events, and nothing before them.
    static vyk::RefCountPtr<vyk::ScriptType> EventScript(const char* name)
    {
        ScriptTypeBuilder builder(name);
        // The events are told apart by method number, so plain methods fill the numbers below
        // them. The bound includes kReplacedEvent, the last method needed.
        for (int32_t index = 1; index <= PlatformMoveBehavior::kReplacedEvent; ++index) {
            const std::string method = Cat("m", index);
            builder.Function(method);
            if (index == PlatformMoveBehavior::kDisplacedEvent)
                builder.NativeBody(method, "", RecordEvent<PlatformMoveBehavior::kDisplacedEvent>);
            else if (index == PlatformMoveBehavior::kReplacedEvent)
                builder.NativeBody(method, "", RecordEvent<PlatformMoveBehavior::kReplacedEvent>);
            else
                builder.Body(method, "", "END");
        }
        vyk::RefCountPtr<vyk::ScriptType> type = builder.Build();
        // An ASSERT cannot be used in a function that returns a value, so a failed build is
        // recorded and the null type is returned.
        EXPECT_TRUE(type) << builder.Error();
        return type;
    }

    // The scopes are declared first so that they are destroyed last, after the members that
    // follow.
    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    LogCapture messages;
    vyk::RecordingRenderDevice device;
    vyk::ScriptManager* scripts;
    // The record most tests start with, naming the one state the fake animation knows.
    PlatformMoveInitData glide;
    RootMotionAnimation* animation = nullptr;
    std::vector<Creature*> made;
};

// Each half-second step covers 60 * 0.5 = 30 units along the platform's heading, so the three
// frames end at y = 30, 60 and 90.
TEST_F(PlatformMoveBehaviorTest, MovesAlongTheRootMotionFromItsStartUntilTheClipEnds)
{
    Creature* platform = MakePlatform({100.0f, 0.0f, 50.0f}, {0.0f, 0.0f, kHalfTurn / 2.0f});
    ASSERT_NE(animation, nullptr);
    animation->translation = {60.0f, 0.0f, 0.0f};
    // The advance that reports the end still carries motion, so the third frame has to move the
    // platform as well as finish the behavior.
    animation->endsOn = 3;
    PlatformMoveBehavior* behavior = Start(platform, &glide);
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(animation->requests, std::vector<int32_t>{300}) << "the named state on machine 0";
    for (int32_t frame = 1; frame <= 3; ++frame) {
        // Checked before the step, so a behavior that ends a frame early fails here.
        ASSERT_FALSE(behavior->IsFinished()) << frame;
        Step(behavior, 0.5f);
        // Local x is world y at a quarter turn.
        ExpectNear(platform->Position(), {100.0f, 30.0f * float(frame), 50.0f}, Cat("frame ", frame));
        // Velocity is per second, not per step: 30 units in 0.5 seconds give 60.
        ExpectNear(behavior->Velocity(), {0.0f, 60.0f, 0.0f}, Cat("velocity, frame ", frame));
    }
    EXPECT_TRUE(behavior->IsFinished());
    EXPECT_FALSE(behavior->Displaced());
}

// The first step leaves the track at x = 10. The push to y = 3 must not be carried along: the
// second step ends at (20, 0, 0), not (20, 3, 0).
TEST_F(PlatformMoveBehaviorTest, PutsThePlatformBackOnItsTrackWhenSomethingMovedIt)
{
    Creature* platform = MakePlatform({0.0f, 0.0f, 0.0f}, {});
    animation->translation = {10.0f, 0.0f, 0.0f};
    PlatformMoveBehavior* behavior = Start(platform, &glide);
    Step(behavior, 1.0f);
    platform->SetPosition({10.0f, 3.0f, 0.0f});
    Step(behavior, 1.0f);
    ExpectNear(platform->Position(), {20.0f, 0.0f, 0.0f}, "after the push");
    // Measured along the track. Taken from the pushed position, the velocity would show -3 on y.
    ExpectNear(behavior->Velocity(), {10.0f, 0.0f, 0.0f}, "the track's speed");
}

// Each case still yields a behavior, but one that is finished before its first step and leaves the
// platform where it was placed.
TEST_F(PlatformMoveBehaviorTest, FinishesAtOnceWithoutSomethingToPlay)
{
    PlatformMoveInitData missing;
    missing.animationName = vyk::String::FromText("sway");
    const struct {
        const char* what;
        bool animated;
        const PlatformMoveInitData* record;
        // Null where the case expects no particular log line; the log is then not checked.
        const char* message;
    } cases[] = {
        {"no record", true, nullptr, "PlatformMoveBehavior::Init: platform 'lift' was given no animation"},
        {"no animation", false, &glide, "PlatformMoveBehavior::Init: platform 'lift' has no animation to play 'glide'"},
        {"no such state", true, &missing, nullptr},
    };
    for (const auto& test : cases) {
        Creature* platform = MakePlatform({5.0f, 6.0f, 7.0f}, {}, test.animated);
        PlatformMoveBehavior* behavior = Start(platform, test.record);
        ASSERT_NE(behavior, nullptr) << test.what;
        EXPECT_TRUE(behavior->IsFinished()) << test.what;
        if (test.message) {
            EXPECT_TRUE(messages.Has({test.message})) << test.what << messages.All();
        }
        // A step after the end must be harmless, also when there is no animation to advance.
        Step(behavior, 0.5f);
        ExpectNear(platform->Position(), {5.0f, 6.0f, 7.0f}, test.what);
    }
}

TEST_F(PlatformMoveBehaviorTest, TellsItsScriptWhenPushedBeyondSixUnitsAndWhenBackWithin)
{
    vyk::RefCountPtr<vyk::ScriptType> platformScript = EventScript("platformscript");
    // Adds no methods of its own, so the events must be found through its parent class.
    vyk::RefCountPtr<vyk::ScriptType> liftScript = ScriptTypeBuilder("liftscript", platformScript.Get()).Build();
    // Has recording bodies at the same numbers but is unrelated to the platform class, so a
    // behavior that went by number alone would be caught.
    vyk::RefCountPtr<vyk::ScriptType> doorScript = EventScript("doorscript");
    // The offset from the placement of the step before, put on the platform before each step, and the
    // events that step raises.
    const struct {
        float offset;
        std::vector<int32_t> events;
    } steps[] = {
        {7.0f, {22}}, {7.0f, {}}, {6.5f, {}}, {6.0f, {23}}, {6.0f, {}}, {6.01f, {22}}, {0.0f, {23}}, {0.0f, {}},
    };
    const struct {
        const char* what;
        vyk::ScriptType* script;
        bool raises;
    } scripted[] = {
        {"platform script", platformScript.Get(), true},
        {"derived script", liftScript.Get(), true},
        {"other script", doorScript.Get(), false},
        {"no script", nullptr, false},
    };
    for (const auto& test : scripted) {
        Creature* platform = MakePlatform({0.0f, 0.0f, 0.0f}, {});
        if (test.script)
            platform->AssignScript(new vyk::ScriptObject(test.script));
        // The track runs along y, 4 * 0.25 = 1 unit a step, while the pushes go along z, so the
        // two do not mix.
        animation->translation = {0.0f, 4.0f, 0.0f};
        PlatformMoveBehavior* behavior = Start(platform, &glide);
        Vec3 placed = platform->Position();
        for (size_t i = 0; i < std::size(steps); ++i) {
            raised.clear();
            platform->SetPosition(placed + Vec3{0.0f, 0.0f, steps[i].offset});
            Step(behavior, 0.25f);
            // The step has put the platform back on its track, so the next offset is measured from
            // there and pushes do not add up.
            placed = platform->Position();
            const std::string what = Cat(test.what, ", step ", i + 1);
            EXPECT_EQ(raised, test.raises ? steps[i].events : std::vector<int32_t>{}) << what;
            // The displaced state is kept whether or not a script is there to be told.
            EXPECT_EQ(behavior->Displaced(), steps[i].offset > 6.0f) << what;
        }
    }
}

// Checks the answers a rider gets through the creature's message handling, then applies them to a
// rider to see that it is carried as if fixed to the platform.
TEST_F(PlatformMoveBehaviorTest, AnswersItsRidersWithTheStepsChangeAndItsVelocity)
{
    Creature* platform = MakePlatform({0.0f, 0.0f, 0.0f}, {});
    animation->translation = {10.0f, 0.0f, 0.0f};
    animation->rotation = {0.0f, 0.0f, kHalfTurn};
    IsPlatformMsg question;
    EXPECT_FALSE(platform->HandleMsg(question)) << "a platform that is not moving";
    PlatformMoveBehavior* behavior = Start(platform, &glide);
    // Answered as soon as the behavior exists, before any step.
    EXPECT_TRUE(platform->HandleMsg(question));

    // Half a second gives 5 units along x and a quarter turn about z, the change that the rider is
    // asked to follow.
    Step(behavior, 0.5f);
    // A rider standing off the platform's centre, a quarter turn from its heading.
    Vec3 riderRotation{0.0f, 0.0f, kHalfTurn / 2.0f};
    Vec3 riderPosition{5.0f, 20.0f, 3.0f};
    GetPlatformMotionMsg motion;
    // The message holds pointers to the rider's placement, so both locals have to outlive its
    // handling.
    motion.riderRotation = &riderRotation;
    motion.riderPosition = &riderPosition;
    motion.dt = 0.5f;
    ASSERT_TRUE(platform->HandleMsg(motion));
    EXPECT_EQ(motion.answerKind, 0);
    ExpectNear(motion.velocity, {10.0f, 0.0f, 0.0f}, "the platform's velocity");

    vyk::Matrix change;
    vyk::ComposeTransform({1.0f, 1.0f, 1.0f}, motion.rotationChange, motion.translationChange, &change);
    vyk::Matrix rider;
    vyk::ComposeTransform({1.0f, 1.0f, 1.0f}, riderRotation, riderPosition, &rider);
    vyk::Matrix carried;
    // The rider's placement is applied first and the platform's change second. The quarter turn
    // takes (5, 20, 3) to (-20, 5, 3), and the 5 units along x make it (-15, 5, 3).
    carried.Multiply(change, rider);
    Vec3 scale;
    Vec3 rotation;
    Vec3 position;
    vyk::DecomposeTransform(carried, &scale, &rotation, &position);
    // The platform moved 5 along x and turned a quarter: the rider keeps its place and its heading
    // relative to the platform.
    ExpectNear(position, {5.0f - 20.0f, 5.0f, 3.0f}, "the rider carried");
    // A quarter turn on top of a quarter turn is a half turn, which may come back as plus or minus
    // pi; the remainder treats both as the same heading.
    EXPECT_NEAR(std::remainder(rotation.z - kHalfTurn, 2.0f * kHalfTurn), 0.0f, 1e-3f);
}

TEST_F(PlatformMoveBehaviorTest, IsRegisteredUnderItsName)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    // Fills the behavior manager, so the scoped service above has to exist first.
    RegisterWorldBehaviors();
    vyk::BehaviorCreator creator = behaviors->FindName("platformmove");
    ASSERT_NE(creator, nullptr);
    Creature* platform = MakePlatform({}, {});
    vyk::Behavior* behavior = vyk::CreateBehavior(platform, creator, &glide, nullptr);
    // A checked cast, since the type that the looked-up creator makes is what is being tested.
    ASSERT_NE(dynamic_cast<PlatformMoveBehavior*>(behavior), nullptr);
    EXPECT_EQ(behavior->Name(), "platformmove");
}

} // namespace platformmovetest
