/*
 * Exercises one exported camera and its instances directly, without a game camera in between. Each
 * test asks a camera from MakeCamera for an instance, moves it with Play, Run and Stop, and then
 * reads the instance's getters, the lines the listener recorded and the captured log. Time
 * advances only by the seconds given to Run, so with ShotAnimation the expected x equals the
 * seconds played, up to the state's length. The smart pointers matter to the results: a camera
 * makes a new instance only after the earlier one has been released.
 */
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/flythrough/FlythroughCameraBehavior.h"
#include "game/camera/tests/exported/ExportedCameraFixture.h"
#include "vykSys/containers/RefCountPtr.h"

#include <gtest/gtest.h>

namespace exportedtest {
namespace {

using Strings = std::vector<std::string>;
using vyk::RefCountPtr;
using vyk::String;

// GoogleTest constructs a new object for each test, so the listener's lines and the creatures
// start afresh, and the fixture's destructor clears the creatures afterwards.
class ExportedCameraTest : public ::testing::Test, public ExportedCameraFixture {};

TEST_F(ExportedCameraTest, AskedTwiceTheCameraShowsItsFirstInstance)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    RefCountPtr<ExportedCameraInstance> first(camera->CreateInstance(String::FromText("swoop")));
    // The first instance is still referenced here, so this request returns it unchanged and
    // "default" is not applied.
    RefCountPtr<ExportedCameraInstance> second(camera->CreateInstance(String::FromText("default")));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->GetStateName(), "swoop") << "the first instance is left as it was";
    EXPECT_TRUE(log.Has({"ExportedCamera: multiple instances are not supported yet; camera 'crane'"}));
    EXPECT_TRUE(camera->HasInstance(first.Get()));

    // The mark stands at the camera under the camera's name.
    ASSERT_NE(first->GetMark(), nullptr);
    EXPECT_EQ(first->GetMark()->Name(), "craneInstanceMark");

    // Both pointers refer to the same instance, so both must let go before the camera has room
    // again.
    first.Release();
    second.Release();
    // With no instance left, a null argument must not count as a match for the empty place.
    EXPECT_FALSE(camera->HasInstance(nullptr));
    RefCountPtr<ExportedCameraInstance> third(camera->CreateInstance(String::FromText("default")));
    // The count is still 1 from the second request above; a further message would make it 2.
    EXPECT_EQ(log.Count("multiple instances"), 1) << "a released instance makes room for a new one";
}

TEST_F(ExportedCameraTest, ACameraWithoutAnimationTakesOnlyDefaultAndEndsAtItsFirstPlayedStep)
{
    ExportedCamera* camera = MakeCamera("still", false);
    const struct {
        const char* state;
        const char* kept;
        bool message;
    } cases[] = {{"default", "default", false}, {"swoop", "", true}, {"", "", false}};
    // The instance is released at the end of each pass; if it lived on, the next case would get
    // the same instance back instead of a new one.
    for (const auto& c : cases) {
        RefCountPtr<ExportedCameraInstance> instance(camera->CreateInstance(String::FromText(c.state)));
        EXPECT_EQ(instance->GetStateName(), c.kept) << c.state;
        EXPECT_EQ(instance->GetAnimStateName(), c.kept) << c.state;
        EXPECT_EQ(log.Has({"cannot change to animation state", c.state, "'still'"}), c.message) << c.state;
        // Without this, the message logged for "swoop" would still be there when the next case is
        // checked.
        log.lines.clear();
    }

    RefCountPtr<ExportedCameraInstance> instance(camera->CreateInstance(String::FromText("default")));
    // Stopped before its first step, the shot is stopped once: restarting its state ends nothing.
    instance->Play();
    instance->Stop();
    EXPECT_EQ(listener.heard, (Strings{"started still", "stopped still"}));
    listener.heard.clear();
    // Time passed to a stopped instance is not played, so the shot cannot reach its end here; the
    // same step after Play ends it.
    instance->Run(0.5f);
    EXPECT_FALSE(instance->HasEnded()) << "stopped: nothing ends";
    instance->Play();
    instance->Run(0.5f);
    EXPECT_TRUE(instance->HasEnded());
    // There is nothing to play, so the end lies at 0 although the step was half a second long.
    EXPECT_EQ(instance->GetEndTime(), 0.0f);
    EXPECT_EQ(listener.heard, (Strings{"started still", "ended still"}));
}

TEST_F(ExportedCameraTest, AShotEndingMidFrameEndsInThatFrameAndCountsTheRest)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    RefCountPtr<ExportedCameraInstance> instance(camera->CreateInstance(String::FromText("swoop")));
    EXPECT_EQ(instance->GetAnimStateName(), "swoop");
    instance->Play();
    // "swoop" lasts 1 s, so 0.75 s leaves it unfinished with the root at x = 0.75.
    instance->Run(0.75f);
    EXPECT_FALSE(instance->HasEnded());
    EXPECT_FLOAT_EQ(X(instance->GetTransform()), 0.75f) << "the creature stands where the animation's root is";
    EXPECT_FLOAT_EQ(X(*instance->GetMark()->GetTransform()), 0.75f);
    // The animation reaches 0.75 + 0.5 = 1.25 s, stops at its length of 1.0 and hands back 0.25 s
    // unused. The end time is therefore 1.25 - 0.25 = 1.0, while the instance's own time keeps the
    // full 1.25.
    instance->Run(0.5f);
    EXPECT_TRUE(instance->HasEnded());
    EXPECT_FLOAT_EQ(instance->GetEndTime(), 1.0f);
    EXPECT_FLOAT_EQ(instance->GetTime(), 1.25f);
    EXPECT_FLOAT_EQ(X(instance->GetTransform()), 1.0f);
    instance->Run(1.0f);
    EXPECT_FLOAT_EQ(X(instance->GetTransform()), 1.0f) << "nothing moves after the end";
    EXPECT_EQ(listener.heard, (Strings{"started crane", "ended crane"}));
}

TEST_F(ExportedCameraTest, StopTellsEndedAfterTheEndAndStoppedBefore)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    const struct {
        float played;
        const char* heard;
    } cases[] = {{0.5f, "stopped crane"}, {1.5f, "ended crane"}};
    // The state is 1 s long, so 0.5 s stops it midway and 1.5 s takes it past its end.
    for (const auto& c : cases) {
        RefCountPtr<ExportedCameraInstance> instance(camera->CreateInstance(String::FromText("swoop")));
        instance->Play();
        instance->Run(c.played);
        // Clearing after Run leaves only what Stop itself reports. For the 1.5 s case, Run has
        // already told of the end, and Stop is expected to say "ended" once more rather than
        // "stopped".
        listener.heard.clear();
        instance->Stop();
        ASSERT_FALSE(listener.heard.empty());
        EXPECT_EQ(listener.heard.back(), c.heard);
        EXPECT_EQ(listener.heard.size(), 1u) << c.played;
        EXPECT_TRUE(instance->IsStopped());
        EXPECT_EQ(instance->GetTime(), 0.0f);
        // An end time of -1 marks a shot that has not ended; 0 would not do, since a shot without
        // animation ends at 0.
        EXPECT_EQ(instance->GetEndTime(), -1.0f);
        EXPECT_EQ(instance->GetStateName(), "swoop") << "the state starts over";
        EXPECT_EQ(animation->played, 0.0f);
        instance->Stop();
        EXPECT_EQ(listener.heard.size(), 1u) << "a stopped instance stops once";
    }
}

TEST_F(ExportedCameraTest, AnExternalAnimationPlaysOrIsReported)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    RefCountPtr<vyk::ExtAnim> refused(new vyk::ExtAnim);
    {
        RefCountPtr<ExportedCameraInstance> instance(camera->CreateExternalInstance(refused.Get()));
        EXPECT_EQ(instance->GetExternalAnimation(), nullptr);
        EXPECT_TRUE(log.Has({"cannot change to external animation state for exported camera 'crane'"}));
    }
    // A count of 1 is the test's own pointer alone: neither the request nor the instance still
    // holds the animation.
    EXPECT_EQ(refused->GetRefCount(), 1) << "the refused request gave back its reference";
    animation->externalLength = 0.5f;
    RefCountPtr<vyk::ExtAnim> taken(new vyk::ExtAnim);
    RefCountPtr<ExportedCameraInstance> instance(camera->CreateExternalInstance(taken.Get()));
    EXPECT_EQ(instance->GetExternalAnimation(), taken.Get());
    EXPECT_EQ(instance->GetAnimStateName(), "external");
    instance->Play();
    instance->Run(0.6f);
    EXPECT_FLOAT_EQ(instance->GetEndTime(), 0.5f);
}

TEST_F(ExportedCameraTest, AnInstanceWhoseCameraCreatureIsGoneEndsAndHoldsItsLastTransform)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    Creature* creature = camera->GetCameraCreature();
    RefCountPtr<ExportedCameraInstance> instance(camera->CreateInstance(String::FromText("default")));
    instance->Play();
    instance->Run(0.5f);
    // This is a copy taken while the creature still exists, to compare with what the instance
    // reports once it is gone.
    const vyk::Matrix last = instance->GetTransform();
    // The end is announced during the deletion itself, with no further Run. The instance outlives
    // its camera because the test holds a reference, and from then on its camera and creature read
    // as null.
    delete creature;
    EXPECT_EQ(listener.heard, (Strings{"started crane", "ended crane"}));
    EXPECT_EQ(instance->GetCamera(), nullptr);
    EXPECT_EQ(instance->GetCameraCreature(), nullptr);
    EXPECT_TRUE(instance->HasEnded()) << "whoever shows it sees the shot over";
    EXPECT_FLOAT_EQ(X(instance->GetTransform()), X(last));

    // Everything else does nothing.
    instance->Run(1.0f);
    instance->ChangeAnimState(String::FromText("swoop"), false);
    instance->Play();
    instance->Stop();
    instance->SetLookAtBone(3);
    EXPECT_FLOAT_EQ(X(instance->GetTransform()), X(last));
    // Still the two lines from before: neither Play nor Stop notifies anyone once the camera is
    // gone.
    EXPECT_EQ(listener.heard.size(), 2u);
}

TEST_F(ExportedCameraTest, ListenersHearTheCameraCreaturesCheckpoints)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    vyk::AnimCheckpointMsg checkpoint(String::FromText("cut"));
    // No instance has been created, so checkpoints travel from the creature through the camera to
    // its listeners whether or not a shot exists.
    EXPECT_TRUE(camera->GetCameraCreature()->HandleMsg(checkpoint));
    EXPECT_EQ(listener.heard, (Strings{"checkpoint crane cut"}));
}

TEST_F(ExportedCameraTest, APlayingShotRunsUntilFinishedOrDestroyed)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    RefCountPtr<ExportedCameraInstance> instance(camera->CreateInstance(String::FromText("swoop")));
    RefCountPtr<PlayingExportedCamera> playing(new PlayingExportedCamera(instance.Get()));
    EXPECT_TRUE(playing->IsRunning());
    EXPECT_EQ(playing->GetInstance(), instance.Get());
    auto* wait = new PlayingExportedCamera::Wait(playing.Get());
    // Only the wait is left to keep the object alive, so asking it whether it runs would fail if
    // it held a bare pointer.
    playing.Release();
    EXPECT_TRUE(wait->IsRunning()) << "the wait keeps the shot's object";
    wait->Stop();
}

} // namespace
} // namespace exportedtest
