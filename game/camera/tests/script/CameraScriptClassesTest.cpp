/*
 * Checks the script side of the cameras: listeners on a camera's script object, transition scripts
 * that wrap a native transition, and the camera objects that a creature script creates. The
 * fixture compiles the native declarations together with a small test package, whose scripts
 * record in their data members what they were told. The tests then drive the native objects and
 * read those members back. The script manager must exist before the packages compile and must
 * outlive the creatures that carry scripts.
 */
#include "game/camera/Scamerashake.h"
#include "game/camera/Ssimplecamerashake.h"
#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/exported/ExportedCameraInstance.h"
#include "game/camera/exported/Sexportedcamera.h"
#include "game/camera/tests/CameraScriptFactories.h"
#include "game/camera/tests/exported/ExportedCameraFixture.h"
#include "game/camera/transition/Sinstantcameratransition.h"
#include "game/camera/transition/Srunwaycameratransition.h"
#include "game/script/classes/Screaturescript.h"
#include "game/script/tests/ShippedScriptClasses.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

namespace camerascriptclassestest {

using vyk::RefCountPtr;
using vyk::String;

// A creature script that listens to a camera, and transition classes whose state code marks their start.
const char* const kPackage = R"(
script Watcher : CreatureScript
{
    data Basescript started;
    data int heard;
    data int finished;
    data int stopped;
    data string checkpoint;

    event OnCameraStarted(Basescript camera)
    {
        set started = camera;
        set heard = heard + 1;
    }
    event OnCameraFinished(Basescript camera)
    {
        set finished = finished + 1;
    }
    event OnCameraStopped(Basescript camera)
    {
        set stopped = stopped + 1;
    }
    event OnCameraCheckpoint(Basescript camera, string name)
    {
        set checkpoint = name;
    }
}
script Runway : RunwayCameraTransition
{
    data bool running;
    sequence start()
    {
        set running = true;
    }
}
)";

class CameraScriptClassesTest : public ::testing::Test, public exportedtest::ExportedCameraFixture {
protected:
    // The factories must be known before the compile, and the test package names native as the one
    // it builds on. An empty result means that there were no errors. The log is cleared last, so
    // the tests count only their own lines.
    void SetUp() override
    {
        RegisterCameraScriptFactories(*scripts);
        ASSERT_TRUE(packages.Add("native", CameraNativeDeclarations()));
        ASSERT_TRUE(packages.Add("test", kPackage, {"native"}));
        ASSERT_EQ(packages.Compile(), "");
        log.lines.clear();
    }
    // Clears the creatures while the script manager is still alive. The tick belongs to the base
    // fixture, which is destroyed after the members of this class.
    void TearDown() override { tick->ClearAllCreatures(); }

    // Returns an empty pointer when the object is not an S, so callers check the result before
    // using it.
    template <class S>
    RefCountPtr<S> MakeScript(const char* path)
    {
        return RefCountPtr<S>(dynamic_cast<S*>(scripts->CreateObject(String::FromText(path))));
    }

    // Ties the manager to the fixture's lifetime. It is declared before scripts, whose initializer
    // asks for the instance and would otherwise run before Create.
    struct ManagerScope {
        ManagerScope() { vyk::ScriptManager::Create(); }
        ~ManagerScope() { vyk::ScriptManager::Destroy(); }
    } manager;
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    SourcePackages packages;
};

TEST_F(CameraScriptClassesTest, AListeningScriptHearsItsCameraStartWithTheCamerasScriptObject)
{
    ExportedCamera* camera = MakeCamera("crane", true);
    auto* cameraScript = dynamic_cast<Sexportedcamera*>(camera->GetScript());
    ASSERT_NE(cameraScript, nullptr);
    // The camera's script is a creature script: its creature is the camera creature.
    EXPECT_EQ(cameraScript->GetOwnerCreature(), camera->GetCameraCreature());

    RefCountPtr<Screaturescript> watcher = MakeScript<Screaturescript>("test/watcher");
    ASSERT_TRUE(watcher);
    EXPECT_FALSE(cameraScript->HasListener(watcher.Get()));
    cameraScript->AddListener(watcher.Get());
    // Adding the same listener again is logged and otherwise ignored. The count of 1 after Play
    // shows that it was not entered twice.
    cameraScript->AddListener(watcher.Get());
    EXPECT_TRUE(cameraScript->HasListener(watcher.Get()));
    EXPECT_EQ(log.Count("the camera already has this listener"), 1);
    EXPECT_FALSE(cameraScript->HasListener(nullptr));

    RefCountPtr<ExportedCameraInstance> shot(camera->CreateInstance(String::FromText("swoop")));
    shot->Play();
    EXPECT_EQ(ScriptMember<int32_t>(*watcher, "heard"), 1) << "one entry, heard once";
    const vyk::ScriptHandle* started = ScriptMember<const vyk::ScriptHandle*>(*watcher, "started");
    // The event passes the camera's script object itself, which the watcher stored through a
    // handle.
    EXPECT_EQ(started ? started->Get() : nullptr, cameraScript);
    // Stopped before its end, then played to it; a checkpoint on the way.
    shot->Run(0.5f);
    // Stopping before the end is reported as stopped; running to the end further down is reported
    // as finished.
    shot->Stop();
    EXPECT_EQ(ScriptMember<int32_t>(*watcher, "stopped"), 1);
    shot->Play();
    vyk::AnimCheckpointMsg checkpoint(String::FromText("cut"));
    // The message is sent by hand to the camera creature, and the listener gets it as
    // OnCameraCheckpoint with the name "cut".
    camera->GetCameraCreature()->HandleMsg(checkpoint);
    const vyk::String* heardCheckpoint = ScriptMember<const vyk::String*>(*watcher, "checkpoint");
    EXPECT_STREQ(heardCheckpoint ? heardCheckpoint->CText() : "", "cut");
    shot->Run(1.5f);
    EXPECT_EQ(ScriptMember<int32_t>(*watcher, "finished"), 1);
    shot->Stop();
    // Two calls of Play make two starts, the first of them from before the Stop.
    EXPECT_EQ(ScriptMember<int32_t>(*watcher, "heard"), 2);

    cameraScript->RemoveListener(watcher.Get());
    // Removing a listener that is not there is logged once and changes nothing.
    cameraScript->RemoveListener(watcher.Get());
    EXPECT_EQ(log.Count("the camera has no this listener"), 1);
    EXPECT_FALSE(cameraScript->HasListener(watcher.Get()));

    // A listener that is gone is passed over.
    cameraScript->AddListener(watcher.Get());
    // Drops the test's reference after the listener was added, so that Play meets an entry whose
    // script is gone.
    watcher = nullptr;
    shot->Play();
    shot.Release();
}

TEST_F(CameraScriptClassesTest, ARunwayTransitionHoldsItsDefaultsFromTheStartAndStartsWhenGivenATransition)
{
    RefCountPtr<Srunwaycameratransition> runway = MakeScript<Srunwaycameratransition>("test/runway");
    ASSERT_TRUE(runway);
    // The script already holds a native transition with its defaults, although nobody has set one
    // and its start sequence has not run.
    RunwayCameraTransition* held = runway->GetRunwayTransition();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->acceleration, 8000.0f);
    EXPECT_EQ(held->maxSpeed, -1.0f);
    EXPECT_EQ(held->maxDistance, 400.0f);
    EXPECT_EQ(held->runway, 150.0f);
    runway->SetAcceleration(1.0f);
    runway->SetMaxSpeed(2.0f);
    runway->SetMaxDistance(3.0f);
    runway->SetRunway(4.0f);
    // The script's setters write straight into the held transition, so the native object shows 1 +
    // 2 + 3 + 4 = 10.
    EXPECT_EQ(held->acceleration + held->maxSpeed + held->maxDistance + held->runway, 10.0f);
    // Changing the values does not start the script. Being given a transition does, as checked
    // below.
    EXPECT_FALSE(ScriptMember<bool>(*runway, "running"));

    RefCountPtr<RunwayCameraTransition> other(new RunwayCameraTransition);
    runway->SetRunwayTransition(other.Get());
    EXPECT_EQ(runway->GetRunwayTransition(), other.Get());
    // Both getters give the same object, so code that knows only the general transition sees the
    // runway one.
    EXPECT_EQ(runway->GetTransition(), other.Get());
    EXPECT_TRUE(ScriptMember<bool>(*runway, "running"));
    // Null clears what GetTransition returns, but the runway object stays, so a later SetRunway
    // still has something to write to.
    runway->SetTransition(nullptr);
    EXPECT_EQ(runway->GetTransition(), nullptr);
    EXPECT_EQ(runway->GetRunwayTransition(), other.Get()) << "the setters keep a transition to write into";
}

TEST_F(CameraScriptClassesTest, ACreatureScriptMakesItsCameraObjectsInItsScope)
{
    Creature* creature = Make("director", false);
    RefCountPtr<Screaturescript> director = MakeScript<Screaturescript>("native/creaturescript");
    // The New calls below put what they make into this script's scope.
    creature->AssignScript(director.Get());

    auto* cut = dynamic_cast<Sinstantcameratransition*>(director->NewInstantCameraTransition());
    ASSERT_NE(cut, nullptr);
    // Unlike the runway script, this one starts without a native transition.
    EXPECT_EQ(cut->GetTransition(), nullptr);
    auto* runway = dynamic_cast<Srunwaycameratransition*>(director->NewRunwayCameraTransition());
    ASSERT_NE(runway, nullptr);
    EXPECT_EQ(runway->GetRunwayTransition()->acceleration, 8000.0f);
    auto* shake = dynamic_cast<Ssimplecamerashake*>(director->NewSimpleCameraShake());
    ASSERT_NE(shake, nullptr);
    EXPECT_EQ(shake->kind, 1);
    EXPECT_EQ(shake->amplitude, 50.0f);
    EXPECT_EQ(shake->parameter2, 10.0f);
    EXPECT_EQ(shake->duration, 2.0f);
    // Made by the manager and not by the director, so it must not show up in the scope checked
    // below.
    RefCountPtr<Scamerashake> plain = MakeScript<Scamerashake>("native/camerashake");
    EXPECT_EQ(plain->kind, 0);

    // The scope holds them, newest first.
    const Sbasescript::ScopeList::Node* entry = director->Scope().Head();
    // The order is the reverse of creation: shake, runway, cut. The head being the shake also
    // shows that the plain one, made later, was not added.
    for (Sbasescript* made : {static_cast<Sbasescript*>(shake), static_cast<Sbasescript*>(runway),
                              static_cast<Sbasescript*>(cut)}) {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->value.Get(), made);
        entry = entry->next;
    }
    // The fixture cleared the log after compiling, so an entry here would come from creating these
    // objects.
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

} // namespace camerascriptclassestest
