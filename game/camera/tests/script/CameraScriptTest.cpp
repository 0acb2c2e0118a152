// The cameras' script classes through the script runtime: the shipped native package and camera script
// compiled from the data folder, and a test camera script whose Setup calls every "gamecamera" native,
// first with every object argument Null and then with real ones.

#include "game/camera/tests/CameraScriptFactories.h"
#include "game/camera/GameCamera.h"
#include "game/camera/Scamerashake.h"
#include "game/camera/exported/PlayingExportedCamera.h"
#include "game/camera/exported/Splayingexportedcamera.h"
#include "game/camera/setup/CameraSetup.h"
#include "game/camera/view/CamView.h"
#include "game/camera/tests/exported/ExportedCameraFixture.h"
#include "game/script/binding/ScriptWords.h"
#include "tests/support/SourcePackages.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptFactory.h"
#include "vykScript/runtime/ScriptMethod.h"
#include "vykScript/runtime/ScriptType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace camerascripttest {
namespace {

using exportedtest::ExportedCameraFixture;
using vyk::RefCountPtr;
using vyk::String;

// Calls every native of the game camera with the data members as its object arguments, and keeps what
// the natives answer.
const char* const kProbeCamera = R"(
script GameCameraImpl : GameCamera
{
    data BaseCreatureScript creature;
    data ExportedCamera exported;
    data CameraShake shake;
    data CameraSetup source;
    data BaseCreatureScript focus;
    data PlayingExportedCamera playing;
    data PlayingExportedCamera playingExternal;
    data CameraSetup made;
    data CameraSetup copy;
    data CameraSetup created;
    data CameraSetup addedCopy;
    data CameraSetup got;
    data CameraSetup current;
    data CameraSetup defaultSetup;
    data CameraSetup own;
    data bool has;
    data float looks;
    data string name;
    data SimpleCameraShake simple;
    data ExportedCameraInstance instance;
    data BaseCreatureScript lookAt;
    data float setupValues;

    event Setup()
    {
        AttachFollowCamera(creature);
        set focus = GetFocusCreature();
        Refollow(true);
        LookAtFocusBone();
        set playing = PlayExportedCamera(exported);
        set playingExternal = PlayExternalExportedCamera(exported, creature);
        SetShake(shake);
        SetLookPitchDeadZone(0.7);
        SetLookPitchMin(-0.5);
        SetLookPitchMax(0.5);
        SetLookPitchVAbsMax(1.0);
        SetLookHeadingDeadZone(0.25);
        SetLookHeadingAbsMax(1.0);
        SetLookHeadingVAbsMax(2.0);
        SetCollidedRangeNormalAAbsHint(3.0);
        SetCollidedRangeEmergencyAAbsHint(4.0);
        SetCollisionZoomOutDelay(5.0);
        SetFitCursorRatioFromFocusMax(0.75);
        SetFitCursorPitchAAbsHint(6.0);
        set looks = GetLookPitchDeadZone() + GetLookPitchMin() + GetLookPitchMax() + GetLookPitchVAbsMax()
            + GetLookHeadingDeadZone() + GetLookHeadingAbsMax() + GetLookHeadingVAbsMax()
            + GetCollidedRangeNormalAAbsHint() + GetCollidedRangeEmergencyAAbsHint() + GetCollisionZoomOutDelay()
            + GetFitCursorRatioFromFocusMax() + GetFitCursorPitchAAbsHint();
        set made = CreateCameraSetup("made");
        set copy = CameraSetupCopy("copy", source);
        AddSetup(source);
        set created = CreateSetup("created");
        set addedCopy = AddSetupCopy("addedCopy", source);
        set got = GetSetup("created");
        set has = HasSetup("addedCopy");
        RemoveSetup("created");
        SetCurrentSetup(source);
        UseSetup("addedCopy");
        set current = GetCurrentSetup();
        set defaultSetup = GetDefaultSetup();
        set own = OwnSetupLike(source);
        set name = own.GetName();
        AddBoneCameraSet("speed_attack", "0,1");
        made.SetFocusHeight(1.0);
        made.SetFocusHeightDelay(-2.0);
        made.SetFocusHeightCatchUpDuration(3.0);
        made.SetRange(4.0);
        made.SetPitch(2.0);
        made.SetTilt(-0.5);
        made.SetRangeAAbsMax(6.0);
        made.SetPitchAAbsMax(7.0);
        made.SetTiltAAbsMax(8.0);
        made.SetFocusHeadingAAbsHint(9.0);
        set setupValues = made.GetFocusHeight() + made.GetFocusHeightDelay() + made.GetFocusHeightCatchUpDuration()
            + made.GetRange() + made.GetPitch() + made.GetTilt() + made.GetRangeAAbsMax() + made.GetPitchAAbsMax()
            + made.GetTiltAAbsMax() + made.GetFocusHeadingAAbsHint();
        simple.SetShakeStrength(5.0);
        simple.SetShakeSecondValue(6.0);
        simple.SetShakeBlendTime(0.0);
        set instance = playing.GetInstance();
        instance.SetCreature(creature);
        set lookAt = instance.GetCreature();
    }
}
)";

// Gives each test its own script manager and the means to compile camera packages, make a camera,
// and read or write script members by name. A test calls Compile first and MakeGameCamera second,
// because making the camera also creates its script object and runs the script's Setup event.
// ExportedCameraFixture supplies the log, the tick and the makers of creatures and exported
// cameras used here.
class CameraScriptTest : public ::testing::Test, public ExportedCameraFixture {
protected:
    // The manager is reached through a global instance, so it is created for each test and
    // destroyed in the destructor; otherwise classes and names would carry over into the next
    // test. The factories are registered before a test body can compile a package.
    CameraScriptTest()
    {
        vyk::ScriptManager::Create();
        scripts = vyk::ScriptManager::Instance();
        RegisterCameraScriptFactories(*scripts);
    }
    ~CameraScriptTest() override
    {
        // Things go in order of dependence: creatures first, since their behaviors hold script
        // objects, then the compiled packages, and the manager last.
        tick->ClearAllCreatures();
        packages.reset();
        vyk::ScriptManager::Destroy();
    }

    // The shipped native package and the given camera package, compiled.
    std::string Compile(const std::string& cameraPackage)
    {
        // The camera package names native as its dependency because its script extends a class
        // declared there. The result is what the package compiler returns, and each test asserts
        // on it before making a camera.
        packages = std::make_unique<SourcePackages>();
        EXPECT_TRUE(packages->Add("native", CameraNativeDeclarations()));
        EXPECT_TRUE(packages->Add("camera", cameraPackage, {"native"}));
        return packages->Compile();
    }

    // The cast relies on CreateGameCamera making a GameCamera. When this returns, the script's
    // Setup has already run once, so a test can check its effects at once, and whatever Setup
    // logged is in the log by then.
    GameCamera* MakeGameCamera()
    {
        Creature* creature = Make("camera", false);
        return static_cast<GameCamera*>(vyk::CreateBehavior(creature, CreateGameCamera, nullptr, nullptr));
    }

    // A new object of the class, started, held by the test.
    vyk::ScriptObject* NewObject(const char* className)
    {
        // The raw pointer handed back stays valid for the whole test because held keeps a counted
        // reference. If the object cannot be created the result is null and nothing is held.
        vyk::ScriptObject* object = scripts->CreateObject(String::FromText(className));
        if (object)
            held.emplace_back(object);
        return object;
    }

    // Member names are kept in lower case.
    uint16_t Key(const char* name)
    {
        // The interned id is the same for spellings that differ only in case: RemoveAll and
        // removeall give one key. It is cut to 16 bits, the key width used by all lookups here.
        String lowered = String::FromText(name);
        lowered.ToLower();
        return uint16_t(scripts->Names().Intern(lowered));
    }
    // Reads an object-typed data member. The slot holds a pointer to a handle, not the object
    // itself, so it takes two steps to get from the slot to the object. Null comes back for a name
    // the class does not have as well as for a member holding Null.
    vyk::ScriptObject* Member(vyk::ScriptObject* object, const char* name)
    {
        uint32_t offset = 0;
        const uint16_t key = Key(name);
        if (!object->FindDataOffset(key, offset))
            return nullptr;
        const vyk::ScriptHandle* handle = vyk::LoadScriptPointer<vyk::ScriptHandle>(object->Data() + offset);
        return handle ? handle->Get() : nullptr;
    }
    // Writes an object-typed member; a null value stores Null. A name that is not found fails the
    // test here, but a gtest assertion leaves only this helper, so the calling test runs on.
    void SetMember(vyk::ScriptObject* object, const char* name, vyk::ScriptObject* value)
    {
        uint32_t offset = 0;
        const uint16_t key = Key(name);
        ASSERT_TRUE(object->FindDataOffset(key, offset)) << name;
        scriptwords::StoreObject(object->Data() + offset, value);
    }
    // Copies the bytes of a member out of the object's data block, whatever their alignment. T
    // must match how the member is stored: a string member is a pointer to a String, so it is read
    // as vyk::String*. An unknown name gives a zero value.
    template <typename T>
    T Value(vyk::ScriptObject* object, const char* name)
    {
        uint32_t offset = 0;
        const uint16_t key = Key(name);
        T value{};
        if (object->FindDataOffset(key, offset))
            std::memcpy(&value, object->Data() + offset, sizeof value);
        return value;
    }
    // Goes from a script member to the engine's CameraSetup behind it. The result is null for an
    // empty member, since dynamic_cast passes null through, for an object of another class, and
    // for a script object whose setup is gone.
    CameraSetup* SetupMember(vyk::ScriptObject* object, const char* name)
    {
        const auto* script = dynamic_cast<const Scamerasetup*>(Member(object, name));
        return script ? script->GetOwner() : nullptr;
    }

    // Borrowed from the manager's global instance; Destroy ends its life, not this pointer.
    vyk::ScriptManager* scripts = nullptr;
    std::unique_ptr<SourcePackages> packages;
    // One counted reference for each object NewObject has made.
    std::vector<RefCountPtr<vyk::ScriptObject>> held;
};

TEST_F(CameraScriptTest, TheShippedCameraScriptMakesTheSetupsAndStartsWithNormalWithoutAMessage)
{
    ASSERT_EQ(Compile(ReadGameDataFile(VYK_GAME_DATA, "assets/scripts/camera/gamecameraimpl.vys")), "");
    // Drops whatever compiling logged, so the count below covers just the camera's creation and
    // its Setup.
    log.lines.clear();
    GameCamera* camera = MakeGameCamera();
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
    for (const char* name : {"normal", "combat", "fall", "glide", "jump", "pull_up", "hit_react", "select",
                             "no_bone_cameras"})
        EXPECT_TRUE(camera->HasSetup(String::FromText(name))) << name;
    ASSERT_NE(camera->GetCurrentSetup(), nullptr);
    EXPECT_EQ(camera->GetCurrentSetup()->name, "normal");
    // The follow camera must point at the very setup object the game camera calls current, not at
    // an equal copy.
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), camera->GetCurrentSetup());
    EXPECT_FLOAT_EQ(camera->GetFollowCamera().GetLookPitchMax(), 0.9f);
    ASSERT_TRUE(camera->HasBoneCameraSet(String::FromText("speed_attack")));
    EXPECT_EQ(camera->GetBoneCameraSet(String::FromText("speed_attack"))->indices.Count(), 2);
}

// Walls may pull the follow camera in to its smallest range from the focus point. Every shipped setup looks
// at a point far enough over the player's head (the player stands about 70 tall) that a camera pulled in
// that far still stands over the head, its near plane clear of it, rather than in the body.
TEST_F(CameraScriptTest, EveryShippedSetupKeepsThePulledInCameraOverThePlayersHead)
{
    ASSERT_EQ(Compile(ReadGameDataFile(VYK_GAME_DATA, "assets/scripts/camera/gamecameraimpl.vys")), "");
    GameCamera* camera = MakeGameCamera();
    constexpr float kPlayerHeight = 70.0f;
    const float nearest = camera->GetFollowCamera().minCollidedRange;
    for (const char* name : {"normal", "combat", "fall", "glide", "jump", "pull_up", "hit_react", "select",
                             "no_bone_cameras"}) {
        const CameraSetup* setup = camera->GetSetup(String::FromText(name));
        ASSERT_NE(setup, nullptr) << name;
        // The pulled-in camera stands nearest units from the focus point, raised by the sine of
        // the pitch. With a focus height of 80, a range of 40 and a pitch of 30 degrees that makes
        // 80 + 40 * 0.5 = 100; a negative pitch would put it below the focus point.
        const float lowest = setup->FocusHeight + nearest * std::sin(setup->Pitch);
        EXPECT_GT(lowest, kPlayerHeight + CamView::kNear) << name;
    }
}

// Runs the probe's Setup twice on one camera: once while MakeGameCamera makes it, with the data
// members still Null, and again through InvokeSetup after they are filled in. The second run
// starts from what the first one left in the camera and in the script's members.
TEST_F(CameraScriptTest, EveryGameCameraNativeTakesNullAndRealArguments)
{
    ASSERT_EQ(Compile(kProbeCamera), "");
    log.lines.clear();
    GameCamera* camera = MakeGameCamera();
    Sgamecamera* script = camera->GetScript();
    ASSERT_NE(script, nullptr);

    // Null everywhere: each Null check says so, and the natives with a result answer Null.
    for (const char* message :
         {"GameCamera.PlayExportedCamera(ExportedCamera exportedCamera): exportedCamera == Null",
          "GameCamera.SetShake(CameraShake value): value == Null",
          "GameCamera.CameraSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null",
          "GameCamera.AddSetup(CameraSetup newSetup): newSetup == Null",
          "GameCamera.AddSetupCopy(string name, CameraSetup sourceSetup): sourceSetup == Null",
          "GameCamera.SetCurrentSetup(CameraSetup setup): setup == Null",
          "GameCamera.SetLookPitchDeadZone(0.700000): must be [0..0.5]; cropping"})
        EXPECT_TRUE(log.Has({message})) << message << "\n" << log.All();
    EXPECT_EQ(log.Count("exportedCamera == Null"), 2) << "both exported camera natives check it";
    // A native that refuses a Null argument still answers, so the member it is assigned to ends up
    // Null and Setup goes on to its next statement.
    for (const char* member : {"focus", "playing", "playingExternal", "copy", "addedCopy"})
        EXPECT_EQ(Member(script, member), nullptr) << member;
    EXPECT_NE(SetupMember(script, "made"), nullptr) << "made, not added";
    EXPECT_FALSE(camera->HasSetup(String::FromText("made")));
    EXPECT_EQ(SetupMember(script, "got"), SetupMember(script, "created"));
    EXPECT_FALSE(camera->HasSetup(String::FromText("created"))) << "removed again";
    EXPECT_EQ(SetupMember(script, "defaultSetup"), camera->GetDefaultSetup());
    EXPECT_TRUE(camera->HasBoneCameraSet(String::FromText("speed_attack")));
    EXPECT_TRUE(log.Has({"CameraSetup.SetPitch(2.000000): must be [-PI/2..PI/2]; cropping"}));
    EXPECT_TRUE(log.Has({"CameraSetup.SetFocusHeightDelay(-2.000000): must be [0..); cropping"}));
    // The terms stand in the order of the getters in the script. Two setters were given values out
    // of range: the delay of -2 is stored as 0 and the pitch of 2 as half pi. The sum is therefore
    // 1 + 0 + 3 + 4 + 1.5708 - 0.5 + 6 + 7 + 8 + 9, about 39.07.
    EXPECT_FLOAT_EQ(Value<float>(script, "setupValues"), 1.0f + 0.0f + 3.0f + 4.0f + 1.5707964f - 0.5f + 6.0f + 7.0f +
                                                          8.0f + 9.0f);
    // In this run playing is Null, so the call through it, and then the one through instance,
    // leave both members Null.
    EXPECT_EQ(Member(script, "instance"), nullptr);
    EXPECT_EQ(Member(script, "lookAt"), nullptr);
    EXPECT_FLOAT_EQ(camera->GetFollowCamera().GetLookPitchDeadZone(), 0.5f);
    // Again one term for each getter: the pitch dead zone of 0.7 was cropped to 0.5 and the other
    // values are kept as given, which makes 23.5.
    EXPECT_FLOAT_EQ(Value<float>(script, "looks"), 0.5f - 0.5f + 0.5f + 1.0f + 0.25f + 1.0f + 2.0f + 3.0f + 4.0f +
                                                     5.0f + 0.75f + 6.0f);

    // Real arguments.
    Creature* followed = Make("followed", false, {10.0f, 0.0f, 0.0f});
    vyk::ScriptObject* creatureScript = NewObject("native/basecreaturescript");
    ASSERT_NE(creatureScript, nullptr);
    // Ties the script object to the engine creature, so that natives can get from the script
    // argument to followed, and GetFocusCreature can answer with this same script object.
    followed->AssignScript(creatureScript);
    ExportedCamera* crane = MakeCamera("crane", true);
    vyk::ScriptObject* shake = NewObject("native/simplecamerashake");
    RefCountPtr<CameraSetup> source(new CameraSetup(String::FromText("source")));
    // A new setup has a range of 0, so a range of 123 found later shows that the value was copied
    // from this one.
    source->SetRange(123.0f);
    ASSERT_NE(crane->GetScript(), nullptr);
    // Setup passes these data members to the natives. Scripts deal in script objects, so each
    // engine object is handed over by its script side.
    SetMember(script, "creature", creatureScript);
    SetMember(script, "exported", crane->GetScript());
    SetMember(script, "shake", shake);
    SetMember(script, "source", source->GetScript());
    // A second shake, apart from the one given to SetShake. Setup changes the strength, second
    // value and blend time of this one alone.
    vyk::ScriptObject* simple = NewObject("native/simplecamerashake");
    SetMember(script, "simple", simple);
    log.lines.clear();
    // Runs the event again on the same script object. The log was emptied just before, so messages
    // from the Null run cannot satisfy the checks below.
    script->InvokeSetup();

    EXPECT_EQ(camera->GetFocusCreature(), followed);
    EXPECT_EQ(Member(script, "focus"), creatureScript);
    const auto* playingScript = dynamic_cast<const Splayingexportedcamera*>(Member(script, "playing"));
    PlayingExportedCamera* playing = playingScript ? playingScript->GetOwner() : nullptr;
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(playing->IsRunning()) << "the refused external request left the shot alone";
    EXPECT_EQ(Member(script, "playingExternal"), nullptr);
    EXPECT_TRUE(log.Has({"GameCamera.PlayExternalExportedCamera(ExportedCamera crane, Creature followed): unable to "
                         "get extAnim crane"}))
        << log.All();
    // The script never alters the shake it passes to SetShake, so the camera's target must show
    // the class defaults and not the 5 and 0 written to simple.
    EXPECT_EQ(camera->GetShake().target.amplitude, Ssimplecamerashake::kDefaultStrength);
    EXPECT_EQ(camera->GetShake().target.duration, Ssimplecamerashake::kDefaultBlendTime);
    CameraSetup* copy = SetupMember(script, "copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Range, 123.0f);
    EXPECT_FALSE(camera->HasSetup(String::FromText("copy"))) << "a copy is not added";
    EXPECT_TRUE(camera->HasSetup(String::FromText("source")));
    EXPECT_TRUE(Value<bool>(script, "has"));
    EXPECT_EQ(camera->GetSetup(String::FromText("addedCopy"))->Range, 123.0f);
    // SetCurrentSetup(source) ran just before UseSetup in the script, so this also shows that the
    // later choice by name replaces the earlier one.
    EXPECT_EQ(camera->GetCurrentSetup()->name, "addedCopy") << "the script-written UseSetup";
    EXPECT_EQ(SetupMember(script, "current"), camera->GetCurrentSetup());
    // AddSetup put source itself among the camera's setups, so OwnSetupLike must give back that
    // object and not a copy.
    EXPECT_EQ(SetupMember(script, "own"), source.Get());
    const auto* plain = dynamic_cast<const Scamerashake*>(NewObject("native/camerashake"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->kind, 0) << "a plain shake is off";
    const auto* simpleShake = dynamic_cast<const Ssimplecamerashake*>(simple);
    ASSERT_NE(simpleShake, nullptr);
    // The setters store the script's numbers as given, and a blend time of 0 stays 0.
    EXPECT_EQ(simpleShake->amplitude, 5.0f);
    EXPECT_EQ(simpleShake->parameter2, 6.0f);
    EXPECT_EQ(simpleShake->duration, 0.0f);
    EXPECT_EQ(simpleShake->kind, 1);
    ASSERT_NE(camera->GetExportedInstance(), nullptr);
    // GetInstance must answer with the existing script object of the camera's instance, not a new
    // one. The next two checks follow the creature through it: SetCreature reaches the engine's
    // look-at creature, and GetCreature gives back the script object that was passed in.
    EXPECT_EQ(Member(script, "instance"), camera->GetExportedInstance()->GetScript());
    EXPECT_EQ(camera->GetExportedInstance()->GetLookAtCreature(), followed);
    EXPECT_EQ(Member(script, "lookAt"), creatureScript);
    // The member is a pointer to a String. A null pointer is compared as an empty String, so a
    // missing name is reported as a failure and not read through.
    EXPECT_EQ(Value<vyk::String*>(script, "name") ? *Value<vyk::String*>(script, "name") : String(), "source");
}

TEST_F(CameraScriptTest, RemoveAllLeavesTheFollowCameraWithoutASetup)
{
    ASSERT_EQ(Compile(ReadGameDataFile(VYK_GAME_DATA, "assets/scripts/camera/gamecameraimpl.vys")), "");
    GameCamera* camera = MakeGameCamera();
    // Done before RemoveAll, so the checks below cover a camera on which LendSetup has been used,
    // not just one fresh from Setup.
    camera->LendSetup(camera->GetSetup(String::FromText("combat")), String::FromText("normal"));
    const vyk::ScriptMethod* removeAll = nullptr;
    // The camera's script is a class derived from the one that declares the native, so the search
    // climbs through the base types until a match is found. Methods without a declaration have no
    // name to compare and are passed over.
    for (const vyk::ScriptType* type = camera->GetScript()->Type(); type && !removeAll; type = type->Super())
        for (const vyk::ScriptMethod& method : type->Methods())
            if (method.declaration && method.declaration->name.canonical == Key("RemoveAll"))
                removeAll = &method;
    ASSERT_TRUE(removeAll && removeAll->nativeFunction);
    // Calls the native directly through its function pointer, as no script is needed for it: no
    // arguments, and no place for a result because none is expected.
    removeAll->nativeFunction(camera->GetScript(), 0, nullptr, nullptr);
    // The follow camera keeps its own pointer to a setup, so RemoveAll has to clear that one as
    // well as the game camera's; otherwise it would go on using a setup that was removed.
    EXPECT_EQ(camera->GetFollowCamera().GetSetup(), nullptr);
    EXPECT_EQ(camera->GetCurrentSetup(), nullptr);
    EXPECT_FALSE(camera->HasSetup(String::FromText("normal")));
    EXPECT_FALSE(camera->HasBoneCameraSet(String::FromText("speed_attack")));
}

TEST_F(CameraScriptTest, NativesOfAnObjectWhoseEngineObjectIsGoneDoNothing)
{
    ASSERT_EQ(Compile(kProbeCamera), "");
    GameCamera* camera = MakeGameCamera();
    // This reference keeps the script object alive after its camera is gone.
    RefCountPtr<Sgamecamera> script(camera->GetScript());
    // Deleting the creature takes its camera behavior with it, so the camera pointer must not be
    // used from here on; the test works on the script object alone.
    delete static_cast<Creature*>(camera->GetCreature());
    EXPECT_EQ(script->GetOwner(), nullptr);
    SetMember(script.Get(), "source", nullptr);
    log.lines.clear();
    script->InvokeSetup();
    // The first Setup run, with the camera still there, filled these members: made held a setup
    // and looks was 23.5. Null and 0 therefore show that the natives answered and their empty
    // results were assigned, not that the members were left untouched.
    EXPECT_EQ(Member(script.Get(), "made"), nullptr) << "made nothing without a camera";
    EXPECT_EQ(Member(script.Get(), "defaultSetup"), nullptr);
    EXPECT_EQ(Value<float>(script.Get(), "looks"), 0.0f);
}

TEST_F(CameraScriptTest, APlayingShotGivesItsInstanceAndAWaitEndingWithTheShot)
{
    ASSERT_EQ(Compile(ReadGameDataFile(VYK_GAME_DATA, "assets/scripts/camera/gamecameraimpl.vys")), "");
    GameCamera* camera = MakeGameCamera();
    ExportedCamera* crane = MakeCamera("crane", true);
    RefCountPtr<PlayingExportedCamera> playing = camera->PlayExportedCamera(crane);
    Splayingexportedcamera* script = playing->GetScript();
    ASSERT_NE(script, nullptr);
    const vyk::ScriptType* type = script->Type();
    const vyk::ScriptMethod* getSequence = nullptr;
    const vyk::ScriptMethod* getInstance = nullptr;
    // Picks the methods by kind, not by name: the last one with a sequence native and the last one
    // with a plain native. The test therefore depends on the class having a single method of each
    // kind.
    for (const vyk::ScriptMethod& method : type->Methods()) {
        getSequence = method.nativeSequence ? &method : getSequence;
        getInstance = method.nativeFunction ? &method : getInstance;
    }
    ASSERT_TRUE(getSequence && getInstance);

    vyk::ScriptWord slot = 0;
    getInstance->nativeFunction(script, 0, nullptr, &slot);
    auto* handle = reinterpret_cast<vyk::ScriptHandle*>(slot);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Get(), camera->GetExportedInstance()->GetScript());
    // The native's result came with a reference of its own, which the caller has to give back.
    // Script code would do this when it drops the value.
    handle->ReleaseRef();

    // A sequence native returns an object that runs over time, here for as long as the shot plays.
    vyk::Sequence* wait = getSequence->nativeSequence(script, nullptr, 0, nullptr);
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->IsRunning());
    playing.Release();
    // One step of 3.0 carries the camera past the end of the shot. The test does not update the
    // wait itself, so the wait has to learn of the end from the shot.
    camera->Update(3.0f);
    EXPECT_FALSE(wait->IsRunning()) << "the shot ended";
    // The slot still holds the handle released above, so it is cleared before it is used again; 0
    // stands for Null.
    slot = 0;
    getInstance->nativeFunction(script, 0, nullptr, &slot);
    EXPECT_EQ(slot, 0u) << "the instance went with the shot";
    wait->Stop();
}

} // namespace
} // namespace camerascripttest
