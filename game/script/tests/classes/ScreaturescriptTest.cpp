/*
 * Drives the C++ side of creature scripts by calling Screaturescript methods directly on the
 * script object of a live creature. The fixture loads a two-class package for each test, and
 * creatures made with a script path start running their class at once. Results are read back from
 * the log, the script's list of behaviours, creature flags, a recording render device, or a
 * behaviour that copies the messages it receives. Script time moves when a test steps a creature
 * by hand. Creatures have to be cleared before the loaded package goes, since their scripts run
 * its classes.
 */
#include "game/script/classes/Screaturescript.h"
#include "game/script/tests/ShippedScriptClasses.h"

#include "tests/support/CreatureServices.h"

#include "tests/support/NeutralAnimationInst.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScene/utility/WaitBehavior.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace screaturescripttest {

using scriptwords::NativeSlot;

// Creature scripts over the shipped classes.
const char* const kPackage = R"(
script Walker : CreatureScript
{
    data bool walked;
    data int ends;

    sequence start()
    {
        PlayAnimation("st_missing", 1);
        set walked = true;
    }
    event OnAnimationEnd()
    {
        set ends = ends + 1;
    }
}
script Idler : CreatureScript
{
Other:
}
)";

// An animation with the states the test names.
class StateAnimation final : public NeutralAnimationInst<vyk::AnimationInst> {
public:
    // A name outside the map gives -2, so st_walk is found as state 0 while st_missing counts as
    // unknown.
    int32_t FindState(const vyk::Symbol& name) override
    {
        auto found = states.find(name.CText());
        return found == states.end() ? -2 : found->second;
    }
    std::map<std::string, int32_t> states{{"st_walk", 0}};
};

class StateSource final : public vyk::AnimationSource {
public:
    // The skeleton is ignored and a fresh instance is made on each call; nothing here keeps the
    // pointer, so it passes to the caller.
    vyk::AnimationInst* CreateSkeletonInstance(const vyk::Skeleton*) override { return new StateAnimation; }
};

// A top-level behaviour that keeps the screen cuts and fades its creature is sent.
class CutRecorder final : public vyk::CreatureBehavior {
public:
    // Keeps copies of the keys, so a test can read them after the send is over. Both kinds of
    // message fill the same vectors, so these show the latest one only, while the counters tell
    // which kind came. The message then goes on to the base class, recorded or not.
    bool HandleMsg(vyk::Msg& msg) override
    {
        if (auto* cut = dynamic_cast<vyk::StartScreenCutMsg*>(&msg)) {
            durations.assign(cut->durations.begin(), cut->durations.end());
            colours.assign(cut->colours.begin(), cut->colours.end());
            flag = cut->flag;
            ++cuts;
        } else if (auto* fade = dynamic_cast<vyk::StartFadeMsg*>(&msg)) {
            durations.assign(fade->durations.begin(), fade->durations.end());
            colours.assign(fade->colours.begin(), fade->colours.end());
            // A fade's mode lands in the same field as a cut's flag, so a check on it is about
            // whichever message came last.
            flag = uint8_t(fade->mode);
            ++fades;
        }
        return CreatureBehavior::HandleMsg(msg);
    }
    vyk::String Name() override { return vyk::String::FromText("cutrecorder"); }

    std::vector<float> durations;
    std::vector<vyk::Vec4> colours;
    // Starts at a value the tests don't expect, since cuts are checked for 1 and fades for 0, so a
    // flag check can't pass before a message has arrived.
    uint8_t flag = 9;
    int32_t cuts = 0;
    int32_t fades = 0;

    // The recorder made last. This is a bare pointer that owns nothing and is not reset, so use it
    // only while the behaviour it names is alive.
    static inline CutRecorder* made = nullptr;
};

// Has the plain function form that StartBehavior and CreateBehavior take, and leaves the typed
// pointer in made, so a test needs no cast to reach the recorded values.
vyk::Behavior* CreateCutRecorder()
{
    return CutRecorder::made = new (vyk::AllocKind::Behaviors) CutRecorder;
}

class ScreaturescriptTest : public ::testing::Test, public vyktest::CreatureServices {
protected:
    void SetUp() override
    {
        // Load answers with an error text, empty on success, so a script that fails to compile
        // shows its message here. The first argument is the package name, which is why the scripts
        // are asked for as test/walker and test/idler.
        ASSERT_EQ(shipped.Load("test", kPackage), "");
    }
    // The creatures go while their scripts' classes are there.
    void TearDown() override { tick->ClearAllCreatures(); }

    // A creature of the name, animated when asked, running the script of the path when one is given.
    Creature* Make(const char* name, bool animated, const char* script = nullptr)
    {
        // The create info holds the addresses of these two strings, so they are named locals that
        // last until the constructor has returned.
        const vyk::String text = vyk::String::FromText(name);
        const vyk::String path = vyk::String::FromText(script ? script : "");
        CreatureCreateInfo info;
        info.name = &text;
        info.animation = animated ? &source : nullptr;
        info.scriptName = script ? &path : nullptr;
        // A new creature is active: its script has started.
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    // Null both when the creature has no script and when its script is of another class, so tests
    // assert on it before relying on it.
    static Screaturescript* ScriptOf(Creature* creature) { return dynamic_cast<Screaturescript*>(creature->Script()); }
    // One frame: a creature takes one per-frame message a frame.
    static void Step(Creature* creature, float dt)
    {
        ++FrameNumber;
        vyk::ProcessMsg process(dt, 1.0f);
        creature->HandleMsg(process);
    }
    // A member, so it is destroyed before the CreatureServices base. Creatures left for that base
    // to clean up would outlive their script classes, which is why TearDown clears them first.
    ShippedScriptPackages shipped;
    vyk::ScriptManager* scripts = shipped.scripts;
    StateSource source;
};

TEST_F(ScreaturescriptTest, AScriptLightsItsCreatureAndKeepsItsBehavioursNewestFirst)
{
    Creature* creature = Make("walker", false, "test/idler");
    Screaturescript* script = ScriptOf(creature);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->GetOwnerCreature(), creature);
    EXPECT_TRUE(creature->HasFlags(Creature::kLightingOn));

    // The wait's length is passed by address. It is long enough that the single one-second step
    // leaves both behaviours running with 99 seconds to go, which shows that each of them received
    // the frame.
    const float long_wait = 100.0f;
    vyk::Behavior* first = script->StartBehavior(vyk::CreateWaitBehavior, &long_wait);
    vyk::Behavior* second = script->StartBehavior(vyk::CreateWaitBehavior, &long_wait);
    ASSERT_TRUE(first && second);
    ASSERT_NE(script->Behaviors().Head(), nullptr);
    EXPECT_EQ(script->Behaviors().Head()->value, second);
    Step(creature, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<vyk::WaitBehavior*>(first)->Remaining(), 99.0f);
    EXPECT_FLOAT_EQ(static_cast<vyk::WaitBehavior*>(second)->Remaining(), 99.0f);
    // Forgetting leaves the behaviour alone; the test stops both.
    script->ForgetBehavior(second);
    EXPECT_EQ(script->Behaviors().Head()->value, first);
    EXPECT_EQ(script->Behaviors().Head()->next, nullptr);
    // The first wait is still listed, so stopping it also empties the list. The forgotten one is
    // no longer reachable from the script and has to be deleted separately.
    first->Stop();
    EXPECT_TRUE(script->Behaviors().IsEmpty());
    vyk::DeleteBehaviorChain(second);
}

// A recording device whose view puts every point at one place of the screen.
class ProjectingDevice final : public vyk::RecordingRenderDevice {
public:
    // Reports success for any point, even when the place lies outside the screen, so the caller
    // has to judge the coordinates themselves.
    bool ProjectToScreen(const vyk::Vec3&, vyk::Vec3* out) const override
    {
        *out = at;
        return true;
    }
    vyk::Vec3 at{0.25f, -0.5f, 0.5f};
};

// The thread lines rise from the projected point, 150 of 1280 pixels left of it and 14 of 960 pixels apart:
// the given behaviour's chain, then each listed behaviour's under its number when there are several; none
// when the point is off the screen.
TEST_F(ScreaturescriptTest, TheScriptThreadsAreWrittenAboveTheCreaturesPlaceOnTheScreen)
{
    Creature* creature = Make("walker", false, "test/idler");
    Screaturescript* script = ScriptOf(creature);
    ASSERT_NE(script, nullptr);
    const float wait = 100.0f;
    // This behaviour is both on the script's list and handed to the first draw as the given chain,
    // so its name is expected twice there, told apart by colour.
    vyk::Behavior* given = script->StartBehavior(CreateCutRecorder, nullptr);
    ASSERT_NE(given, nullptr);
    ProjectingDevice projecting;
    // The projecting device is a local, so the fixture's device has to be put back before this
    // test returns. The checks in between are EXPECTs, which don't leave the function early.
    vyk::RenderDevice* const fixtureDevice = vyk::RenderDevice::Instance();
    vyk::RenderDevice::SetInstance(&projecting);
    // Turns the recorded prints into text, rounding away float noise, and then clears them, so
    // each expectation sees only the draw just before it.
    const auto printed = [&] {
        std::vector<std::string> lines;
        for (const vyk::RenderCall* call : projecting.CallsOf(vyk::RenderOp::PrintAtColor)) {
            char line[128];
            std::snprintf(line, sizeof line, "%s %.4f %.4f %.1f %.1f %.1f", call->text.CText(), call->values[0],
                          call->values[1], call->values[2], call->values[3], call->values[4]);
            lines.push_back(line);
        }
        projecting.ClearCalls();
        return lines;
    };
    // The screen is 2 units across in both directions. 150 of 1280 pixels is 0.2344, so x is 0.25
    // - 0.2344 = 0.0156; 14 of 960 pixels is 0.0292, so the lines go from -0.5 to -0.4708, -0.4417
    // and -0.4125.
    script->DrawScriptThreads(creature->Position(), given);
    EXPECT_EQ(printed(), (std::vector<std::string>{"cutrecorder 0.0156 -0.5000 1.0 0.5 0.5",
                                                   "cutrecorder 0.0156 -0.4708 0.5 1.0 1.0"}))
        << "one listed behaviour takes no number";
    script->StartBehavior(vyk::CreateWaitBehavior, &wait);
    // The newest behaviour heads the list, so the wait becomes thread 1 and the recorder thread 2.
    // The wait's own name is asked for rather than spelled out here.
    const std::string wait0 = script->Behaviors().Head()->value->Name().CText();
    script->DrawScriptThreads(creature->Position(), nullptr);
    EXPECT_EQ(printed(), (std::vector<std::string>{"THREAD 1: 0.0156 -0.5000 0.5 1.0 1.0",
                                                   wait0 + " 0.0156 -0.4708 0.5 1.0 1.0",
                                                   "THREAD 2: 0.0156 -0.4417 0.5 1.0 1.0",
                                                   "cutrecorder 0.0156 -0.4125 0.5 1.0 1.0"}));
    // An x of 1.5 is past the right edge at 1, though the projection still succeeds.
    projecting.at = {1.5f, 0.0f, 0.5f};
    script->DrawScriptThreads(creature->Position(), given);
    EXPECT_TRUE(printed().empty()) << "off the screen";
    vyk::RenderDevice::SetInstance(fixtureDevice);
    // Stopping the head unlinks it, which is what lets this loop end; the head is read afresh on
    // every turn.
    while (!script->Behaviors().IsEmpty())
        script->Behaviors().Head()->value->Stop();
}

TEST_F(ScreaturescriptTest, AStateChangeSubscribesACreatureThatAskedForItToProcessing)
{
    Creature* creature = Make("idler", false, "test/idler");
    Screaturescript* script = ScriptOf(creature);
    ASSERT_NE(script, nullptr);
    int32_t other = -1;
    // The state is declared as Other but looked up in lower case, with its length of five
    // characters given.
    ASSERT_TRUE(script->FindState(uint16_t(scripts->Names().Find("other", 5)), other));
    // Unsubscribed by hand first, since otherwise the flag could already be set and a new
    // subscription would not show.
    tick->UnsubscribeCreatureFromMsg(vyk::Symbol::FromText("process_msg"), creature);
    ASSERT_FALSE(creature->HasFlags(Creature::kProcessMsgSubscriber));
    script->GotoState(other);
    EXPECT_FALSE(creature->HasFlags(Creature::kProcessMsgSubscriber));
    // The second change goes to the state the script is already in, and that is still enough to
    // subscribe the creature once this flag is set.
    creature->SetFlags(Creature::kLeaveProcessListWhenScriptEnds);
    script->GotoState(other);
    EXPECT_TRUE(creature->HasFlags(Creature::kProcessMsgSubscriber));
}

TEST_F(ScreaturescriptTest, AnUnknownAnimationMakesTheScriptWaitTenSeconds)
{
    Creature* creature = Make("walker", true, "test/walker");
    Screaturescript* script = ScriptOf(creature);
    ASSERT_NE(script, nullptr);
    // Already logged at this point, because the script's start sequence ran while the creature was
    // being constructed.
    EXPECT_EQ(log.Count("walker: Animation st_missing requested but could not be found"), 1) << log.All();
    // 99 steps of 0.1 make 9.9 seconds, just short of the ten. The next step brings the total to
    // 10.1, clear of float rounding, and one more frame gives the script room to carry on past the
    // wait.
    for (int i = 0; i < 99; ++i)
        Step(creature, 0.1f);
    EXPECT_FALSE(ScriptMember<bool>(*script, "walked"));
    Step(creature, 0.2f);
    Step(creature, 0.1f);
    EXPECT_TRUE(ScriptMember<bool>(*script, "walked"));
    EXPECT_TRUE(script->Behaviors().IsEmpty());
}

TEST_F(ScreaturescriptTest, PlayingAKnownAnimationSetsTheAnimatingByteAndAMissingNameOrAnimationGivesNoSequence)
{
    Creature* animated = Make("dancer", true, "test/idler");
    Creature* still = Make("statue", false, "test/idler");
    Screaturescript* script = ScriptOf(animated);
    vyk::Sequence* play = script->PlayAnimation(script, vyk::String::FromText("st_walk"), 2);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(script->Behaviors().Head()->value, play);
    // An empty name and a creature without an animation are refused silently, as the empty log at
    // the end confirms. A name that is given but unknown is logged instead.
    EXPECT_EQ(script->PlayAnimation(script, vyk::String(), 1), nullptr);
    EXPECT_EQ(ScriptOf(still)->PlayAnimation(ScriptOf(still), vyk::String::FromText("st_walk"), 1), nullptr);
    play->Stop();
    EXPECT_TRUE(script->Behaviors().IsEmpty());
    EXPECT_EQ(log.lines.size(), 0u) << log.All();
}

TEST_F(ScreaturescriptTest, ScreenCutsReachEveryCreatureAndFadesOneWithTheirKeys)
{
    Creature* creature = Make("cutter", false, "test/idler");
    Screaturescript* script = ScriptOf(creature);
    Creature* watcher = Make("watcher", false);
    // The watcher has no script and is not the sender, so a cut recorded here must have gone
    // beyond the creature whose script started it.
    vyk::CreateBehavior(watcher, CreateCutRecorder, nullptr, nullptr);
    CutRecorder* seen = CutRecorder::made;
    vyk::Vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    // A script slot has two levels: the word holds the address of the value, and the native gets
    // the address of the word.
    vyk::ScriptWord redSlot = vyk::ScriptWord(&red);

    script->StartSimpleScreenCut(0.5f, 1.0f, 2.0f, {&redSlot});
    EXPECT_EQ(seen->cuts, 1);
    EXPECT_EQ(seen->durations, (std::vector<float>{0.5f, 1.0f, 2.0f}));
    // A simple cut becomes three keys: the colour twice, then the same colour with its last
    // component at 0.
    EXPECT_EQ(seen->colours, (std::vector<vyk::Vec4>{red, red, {1.0f, 0.0f, 0.0f, 0.0f}}));
    EXPECT_EQ(seen->flag, 1);

    // The arrays hold eight keys: a larger count takes those, with a message naming the native.
    vyk::ScriptWord times[Screaturescript::kScreenCutKeys];
    vyk::ScriptWord colours[Screaturescript::kScreenCutKeys];
    for (int32_t i = 0; i < Screaturescript::kScreenCutKeys; ++i) {
        times[i] = scriptwords::Encode(float(i));
        // The second colour's word is left at 0, a slot that is there but holds no value.
        colours[i] = i == 1 ? 0 : vyk::ScriptWord(&red);
    }
    struct Case {
        int32_t count;
        size_t keys;
        int32_t messages;
    };
    // The case of 0 follows one that left two keys, so finding none shows that an empty cut was
    // sent, not that nothing was. A count of 12 is cut to 8 and logs one message.
    for (const Case c : {Case{2, 2, 0}, Case{0, 0, 0}, Case{-3, 0, 0}, Case{12, 8, 1}}) {
        log.lines.clear();
        script->StartScreenCut(c.count, times, colours);
        ASSERT_EQ(seen->durations.size(), c.keys) << c.count;
        EXPECT_EQ(seen->flag, 1);
        EXPECT_EQ(log.Count("StartScreenCut"), c.messages) << c.count;
        if (c.keys > 1) {
            EXPECT_EQ(seen->durations[1], 1.0f);
            EXPECT_EQ(seen->colours[1], (vyk::Vec4{})) << "a missing colour reads as none";
        }
    }

    // No slot at all here, and further down a slot whose word is 0: neither may send the watcher a
    // fade, so its count stays at 1.
    ScriptOf(creature)->StartCreatureFade({nullptr}, 3.0f, {&redSlot});
    vyk::ScriptWord watcherSlot = vyk::ScriptWord(watcher);
    script->StartCreatureFade({&watcherSlot}, 3.0f, {&redSlot});
    EXPECT_EQ(seen->fades, 1);
    EXPECT_EQ(seen->durations, (std::vector<float>{3.0f}));
    EXPECT_EQ(seen->colours, (std::vector<vyk::Vec4>{red}));
    EXPECT_EQ(seen->flag, 0);
    vyk::ScriptWord none = 0;
    script->StartCreatureFade({&none}, 3.0f, {&redSlot});
    EXPECT_EQ(seen->fades, 1);
}

TEST_F(ScreaturescriptTest, CreatureLookupsAndSpawnsFailQuietlyOrWithTheirMessage)
{
    Creature* creature = Make("finder", false, "test/idler");
    Creature* other = Make("other", false);
    Screaturescript* script = ScriptOf(creature);
    EXPECT_EQ(script->GetCreatureWithName(vyk::String()).value, nullptr);
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_EQ(script->GetCreatureWithName(vyk::String::FromText("other")).value, other);
    EXPECT_EQ(script->GetCreatureWithName(vyk::String::FromText("nobody")).value, nullptr);
    EXPECT_TRUE(log.Has({"finder : GetCreatureWithName('nobody') failed"})) << log.All();
    EXPECT_TRUE(script->CreatureExists(vyk::String::FromText("other")));
    EXPECT_FALSE(script->CreatureExists(vyk::String()));

    vyk::Vec3 at{};
    vyk::ScriptWord atSlot = vyk::ScriptWord(&at);
    // Malformed names first: empty, no slash, two slashes, and nothing before or after the slash.
    // The last is well formed but names a class that does not exist.
    for (const char* className : {"", "box", "a/b/c", "/box", "box/", "creatures/nothing"})
        EXPECT_EQ(script->SpawnFromClass(vyk::String::FromText(className), {&atSlot}, {&atSlot}).value, nullptr)
            << className;
    EXPECT_EQ(script->SpawnScriptedCreature(vyk::String::FromText("nothing"), {&atSlot}, {&atSlot},
                                            vyk::String::FromText("test/idler"))
                  .value,
              nullptr);
    EXPECT_EQ(script->SpawnScriptedCreature(vyk::String::FromText("nothing"), {&atSlot}, {&atSlot}, vyk::String()).value,
              nullptr);

    // Removing a creature without a region deletes it.
    vyk::ScriptWord otherSlot = vyk::ScriptWord(other);
    // Removal marks the creature rather than freeing it on the spot, so its flags can still be
    // read on the next line.
    script->RemoveCreature({&otherSlot});
    EXPECT_TRUE(other->HasFlags(Creature::kScheduledForDeletion));
    vyk::ScriptWord none = 0;
    script->RemoveCreature({&none});
}

TEST_F(ScreaturescriptTest, TheTextureSetIsMadeOnceForTheCreatureAndNeverWithoutOne)
{
    Creature* creature = Make("glow", false, "test/idler");
    Screaturescript* script = ScriptOf(creature);
    EXPECT_EQ(script->TextureState(), Screaturescript::TextureSetState::kNotMade);
    script->SetTextureFrame(1, 0);
    EXPECT_EQ(script->TextureState(), Screaturescript::TextureSetState::kMade);
    vyk::TextureAnimSet* made = script->TextureSet();
    script->SetTextureScroll(1.0f, 0.5f, 0.5f, 0, 0);
    EXPECT_EQ(script->TextureSet(), made);

    // Made straight from the script manager, so this script has no owner creature when its first
    // texture call comes.
    vyk::RefCountPtr<vyk::ScriptObject> loose(scripts->CreateObject(vyk::String::FromText("test/idler")));
    auto* alone = dynamic_cast<Screaturescript*>(loose.Get());
    ASSERT_NE(alone, nullptr);
    alone->SetTextureFrameCycle(1.0f, 0, 0);
    EXPECT_EQ(alone->TextureState(), Screaturescript::TextureSetState::kNoModel);
    alone->SetOwnerCreature(creature);
    alone->SetTextureFrame(1, 0);
    EXPECT_EQ(alone->TextureSet(), nullptr) << "once there was nothing to animate, it stays so";

    // The set goes with the creature whose model it animates.
    vyk::RefCountPtr<vyk::ScriptObject> kept(script);
    delete creature;
    EXPECT_EQ(script->TextureSet(), nullptr);
    EXPECT_EQ(script->TextureState(), Screaturescript::TextureSetState::kNoModel);
    script->SetTextureFrame(1, 0);
}

TEST_F(ScreaturescriptTest, ACreatureWasRecentlyDrawnInThisOrThePreviousFrame)
{
    Creature* creature = Make("seen", false, "test/idler");
    Screaturescript* script = ScriptOf(creature);
    // The frame number is global, so it is saved and put back for the tests that follow.
    const uint32_t frame = FrameNumber;
    FrameNumber = 100;
    // At frame 100, a stamp of 99 is one frame old and still counts as drawn; 98 is two frames old
    // and does not.
    for (const auto& [stamp, drawn] : std::vector<std::pair<uint32_t, bool>>{{100, true}, {99, true}, {98, false}}) {
        creature->RenderState().lastDrawnFrame = stamp;
        EXPECT_EQ(script->WasRecentlyDrawn(), drawn) << stamp;
    }
    FrameNumber = frame;
}

} // namespace screaturescripttest
