/*
 * Checks checkpoints, doors, interactables, conveyors, conversations and collectables where the
 * script object meets the engine behaviour. Each test creates creatures with both halves, sends
 * messages to the creature and then reads the counters that the script raised in its event
 * methods. What other creatures are told is seen through recorder behaviours, which keep the
 * messages they receive as text. The first test fixes the member offsets and method columns that
 * the behaviours and scripts share; the others depend on that layout.
 */
#include "game/save/SavedGameData.h"
#include "game/scriptclasses/tests/ScriptClassFixture.h"
#include "game/world/checkpoints/CheckpointBehavior.h"
#include "game/world/collectables/CollectableBehavior.h"
#include "game/world/doors/DoorBehavior.h"
#include "game/world/interact/InteractableBehavior.h"
#include "game/world/platforms/ConveyorBehavior.h"
#include "vykScene/collision/ProbeResult.h"

#include <cmath>

namespace worldobjecttest {

using namespace scriptclasstest;

// Each object counts what its script heard.
const char* const kPackage = R"(
script Cp : CheckpointScript
{
    data int reached;
    data int restored;
    sequence OnReached()
    {
        set reached = reached + 1;
    }
    sequence OnRestored()
    {
        set restored = restored + 1;
    }
waitstate:
}
script Gate : DoorScript
{
    data int opened;
    data int closed;
    function void OnOpening()
    {
        set opened = opened + 1;
    }
    function void OnClosed()
    {
        set closed = closed + 1;
    }
}
script Lever : InteractableScript
{
    data int used;
    event Activate()
    {
        set used = used + 1;
    }
}
script Belt : ConveyorScript
{
}
script Pair : ConversationScript
{
}
script Food : CollectableScript
{
    data int calls;
    function void OnDrawStopped()
    {
        set calls = calls * 10 + 1;
    }
    function void OnTakenWithWeapon()
    {
        set calls = calls * 10 + 2;
    }
    function void OnTaken()
    {
        set calls = calls * 10 + 3;
    }
    function void OnUsedUp()
    {
        set calls = calls * 10 + 4;
    }
}
)";

class WorldObjectScriptsTest : public ScriptClassFixture {
protected:
    void SetUp() override { Load(kPackage); }

    // The behaviour type is named at the call and becomes the creature's top behaviour; a null
    // path makes an object without a script.
    template <class B>
    Creature* MakeObject(const char* name, const char* path)
    {
        return Make(name, path, vyk::CreateBehaviorOf<B>);
    }
    // Distance in bytes from the start of the object's data to the member. A missing member gives
    // 0, which no expected offset below equals, so a misspelt name fails the test.
    static uint32_t Offset(const vyk::ScriptObject& object, const char* member)
    {
        const uint8_t* slot = scriptbind::MemberSlot(object, member);
        return slot ? uint32_t(slot - object.Data()) : 0;
    }
    // Delivers one contact between the detector and the other creature, as a detector message
    // carrying a single report. The report is a local, valid only while the message is handled.
    static void Touch(Creature* detector, Creature* other)
    {
        vyk::ContactReport report;
        report.other.collideable = other;
        vyk::DetectorResultsMsg contact(1, &report);
        detector->HandleMsg(contact);
    }
};

TEST_F(WorldObjectScriptsTest, TheMembersTheEngineReadsLandAtTheirPlacesAndTheMethodsAtTheirColumns)
{
    const Creature* cp = MakeObject<CheckpointBehavior>("cp", "test/cp");
    const Creature* gate = MakeObject<DoorBehavior>("gate", "test/gate");
    const Creature* lever = MakeObject<InteractableBehavior>("lever", "test/lever");
    const Creature* belt = MakeObject<ConveyorBehavior>("belt", "test/belt");
    const Creature* pair = Make("pair", "test/pair");
    struct Case {
        const Creature* object;
        const char* member;
        uint32_t offset;
    };
    // The conveyor's velocity and the conversation's participants are held through pointers, so they sit
    // at the pointer's alignment.
    const Case cases[] = {{cp, "hidden", 8},         {gate, "pulllocked", 8}, {gate, "pushlocked", 9},
                          {lever, "enabled", 8},     {lever, "locked", 9},    {belt, "moving", 8},
                          {belt, "velocity", 16},    {pair, "first", 8},      {pair, "second", 16}};
    for (const Case& c : cases)
        EXPECT_EQ(Offset(*c.object->Script(), c.member), c.offset) << c.member;

    // The behaviours' constants must equal the columns held by the bound types, or an event would
    // reach the wrong script method.
    EXPECT_EQ(Sdoorscript::boundType.Column(0), DoorBehavior::kOpeningEvent);
    EXPECT_EQ(Sdoorscript::boundType.Column(1), DoorBehavior::kClosedEvent);
    EXPECT_EQ(Sinteractablescript::boundType.Column(0), 22);
    EXPECT_EQ(Scheckpointscript::boundType.Column(1), CheckpointBehavior::kReachedColumn);
    EXPECT_EQ(Scheckpointscript::boundType.Column(2), CheckpointBehavior::kRestoredColumn);
    EXPECT_EQ(Scheckpointscript::boundType.Column(3), -1) << "HiddenTrigger is final";

    // The collectable's four methods are reached by number.
    Creature* food = Make("food", "test/food");
    // Each script method appends its digit to the counter, so calling 1 to 4 in order gives 1, 12,
    // 123 and 1234. The result proves both which method each number reaches and that each ran
    // once.
    for (int32_t method = 1; method <= 4; ++method)
        CollectableBehavior::CallCollectableScript(*food, method);
    EXPECT_EQ(ScriptMember<int32_t>(*food->Script(), "calls"), 1234);
}

TEST_F(WorldObjectScriptsTest, TheCheckpointIsReachedOnceByThePlayersContactOrItsOwnMessage)
{
    Recorder* player = MakePlayer();
    Creature* wolf = Make("wolf", nullptr, CreateRecorder);
    Creature* cp = MakeObject<CheckpointBehavior>("cp1", "test/cp");
    cp->SetPosRot({40.0f, -24.0f, 8.0f}, {0.0f, 0.0f, 1.5f});
    // The wolf's contact must leave the checkpoint untriggered, or the player's touches below
    // would find it used up.
    Touch(cp, wolf);
    EXPECT_TRUE(player->received.empty()) << "only the player reaches it";
    // The second touch must change nothing: one message to the player and a count of one are
    // expected after both.
    Touch(cp, Named("malrek"));
    Touch(cp, Named("malrek"));
    EXPECT_EQ(player->received, (std::vector<std::string>{"Checkpoint cp1 at 40 -24 8 heading 1.5"}))
        << "the player restarts where the checkpoint stands, the way it faces";
    EXPECT_EQ(ScriptMember<int32_t>(*cp->Script(), "reached"), 1);
    EXPECT_TRUE(dynamic_cast<CheckpointBehavior*>(cp->TopBehavior())->IsTriggered());

    // A hidden trigger on a normal checkpoint out of its wait state says both and still triggers.
    Creature* hidden = MakeObject<CheckpointBehavior>("cp2", "test/cp");
    player->received.clear();
    // Called directly, without any contact. Both complaints are only messages; the checkpoint
    // triggers all the same, and its script is told once.
    dynamic_cast<Scheckpointscript*>(hidden->Script())->HiddenTrigger();
    EXPECT_EQ(log.Count("cp2 : can't use HiddenTrigger() on normal, un-hidden checkpoints"), 1) << log.All();
    EXPECT_EQ(log.Count("cp2 : shouldn't try to call HiddenTrigger() on a hidden checkpoint that is already "
                        "triggered.  Checkpoint should be in Wait state."),
              1);
    EXPECT_EQ(player->received, (std::vector<std::string>{"Checkpoint cp2 at 0 0 0 heading 0"}));
    EXPECT_EQ(ScriptMember<int32_t>(*hidden->Script(), "reached"), 1);

    // A hidden one in its wait state says nothing.
    Creature* waiting = MakeObject<CheckpointBehavior>("cp3", "test/cp");
    SetScriptMember<uint8_t>(*waiting->Script(), "hidden", 1);
    // The state index is looked up from the label that the test script declares.
    waiting->Script()->GotoState(scriptbind::StateIndex(*waiting->Script(), "waitstate"));
    // Earlier messages also name HiddenTrigger, so the log is emptied before the call that must
    // stay silent.
    log.lines.clear();
    dynamic_cast<Scheckpointscript*>(waiting->Script())->HiddenTrigger();
    EXPECT_EQ(log.Count("HiddenTrigger"), 0) << log.All();
    EXPECT_EQ(ScriptMember<int32_t>(*waiting->Script(), "reached"), 1);
}

TEST_F(WorldObjectScriptsTest, ARestoredGamePastTheLevelsStartCountsTheCheckpointRestoredWithoutThePlayer)
{
    Recorder* player = MakePlayer();
    struct Case {
        float savedOrder;
        int32_t restored;
    };
    // Without a level list the checkpoint's own order is unknown, below every saved one.
    for (const Case& c : {Case{0.0f, 0}, Case{-1.0f, 0}, Case{2.0f, 1}}) {
        Creature* cp = MakeObject<CheckpointBehavior>("cp", "test/cp");
        vyk::RefCountPtr<SavedGameData> game(new (vyk::AllocKind::Game) SavedGameData);
        // A saved order of 0 or -1 is not past the level's start and restores nothing; 2 is, so
        // the checkpoint counts as restored and triggered. In no case does OnReached run or the
        // player hear of it.
        game->checkpoint.order = c.savedOrder;
        RestoreGameMsg restore;
        restore.game = game.Get();
        cp->HandleMsg(restore);
        EXPECT_EQ(ScriptMember<int32_t>(*cp->Script(), "restored"), c.restored) << c.savedOrder;
        EXPECT_EQ(ScriptMember<int32_t>(*cp->Script(), "reached"), 0);
        EXPECT_EQ(dynamic_cast<CheckpointBehavior*>(cp->TopBehavior())->IsTriggered(), c.restored == 1);
        // The next round uses the same name, so the old checkpoint is removed first.
        delete cp;
    }
    EXPECT_TRUE(player->received.empty());
}

TEST_F(WorldObjectScriptsTest, ADoorOpensFromASideItIsNotLockedFromAndHandsTheOpenerTheLockedAnimationElse)
{
    Creature* opener = Make("opener", nullptr, CreateRecorder);
    // One opener serves all rows, so its record is cleared before each interaction.
    auto* recorder = dynamic_cast<Recorder*>(opener->TopBehavior());
    struct Case {
        bool pullLocked;
        bool pushLocked;
        float openerX;  // the door faces +x: in front is the pull side
        bool opens;
        const char* asked;
    };
    // A lock counts only on the side the opener stands on. With the pull side locked, x = -40
    // still opens the door, while x = 40 leaves it shut and asks for the pull animation. With both
    // sides locked, the opener's side picks the animation.
    const Case cases[] = {
        {false, false, 40.0f, true, nullptr},
        {false, false, -40.0f, true, nullptr},
        {true, false, -40.0f, true, nullptr},
        {true, false, 40.0f, false, "Sequence pull_door_locked"},
        {false, true, -40.0f, false, "Sequence push_door_locked"},
        {true, true, 40.0f, false, "Sequence pull_door_locked"},
    };
    for (const Case& c : cases) {
        Creature* gate = MakeObject<DoorBehavior>("gate", "test/gate");
        vyk::ScriptObject* script = gate->Script();
        SetScriptMember<uint8_t>(*script, "pulllocked", c.pullLocked);
        SetScriptMember<uint8_t>(*script, "pushlocked", c.pushLocked);
        // The door's first frame is when the script hears that it is closed, so this must run
        // before the interaction.
        Frame(script);
        EXPECT_EQ(ScriptMember<int32_t>(*script, "closed"), 1) << "the closed door is told once";
        opener->SetPosition({c.openerX, 0.0f, 0.0f});
        recorder->received.clear();
        StartInteractMsg interact;
        interact.interactor = opener;
        gate->HandleMsg(interact);
        const auto* door = dynamic_cast<DoorBehavior*>(gate->TopBehavior());
        EXPECT_EQ(door->GetState() == DoorBehavior::kOpening, c.opens) << c.openerX;
        EXPECT_EQ(ScriptMember<int32_t>(*script, "opened"), c.opens ? 1 : 0);
        EXPECT_EQ(recorder->received, c.asked ? std::vector<std::string>{c.asked} : std::vector<std::string>{});
        // Another frame must not repeat the closed event, whether the door is now opening or was
        // refused and stayed shut.
        Frame(script);
        EXPECT_EQ(ScriptMember<int32_t>(*script, "closed"), 1);
        delete gate;
    }

    // A door without script is never locked and says it has none.
    Creature* bare = MakeObject<DoorBehavior>("bare", nullptr);
    // Frame takes a script object, which this door lacks, so the frame number is advanced and the
    // process message sent by hand.
    ++FrameNumber;
    vyk::ProcessMsg first(0.1f, 1.0f);
    bare->HandleMsg(first);
    EXPECT_EQ(log.Count("bare : has door behavior but no script"), 1);
    StartInteractMsg interact;
    interact.interactor = opener;
    // The opener still stands at x = 40 from the last row, the side that was locked there; without
    // a script no lock applies.
    bare->HandleMsg(interact);
    EXPECT_EQ(dynamic_cast<DoorBehavior*>(bare->TopBehavior())->GetState(), DoorBehavior::kOpening);
}

TEST_F(WorldObjectScriptsTest, ThePlayerAndCharmedCreaturesUseADisabledInteractableWithAWarningOthersAreRefused)
{
    Creature* user = Make("ghoul", nullptr, CreateRecorder);
    Creature* lever = MakeObject<InteractableBehavior>("lever", "test/lever");
    vyk::ScriptObject* script = lever->Script();
    struct Case {
        bool enabled;
        int32_t kind;
        int32_t uses;
        const char* warning;
    };
    // While the lever is enabled nothing is logged. Once it is disabled, kinds 0 and 1 still use
    // it, each with its own warning, and kind 2 is refused with a message that names the user.
    const Case cases[] = {
        {true, 0, 1, nullptr},
        {true, 2, 1, nullptr},
        {false, 0, 1, "Interactablescript object 'lever' was activated when not enabled"},
        {false, 1, 1, "Interactablescript object 'lever' was activated when not enabled; tell a programmer"},
        {false, 2, 0, "ghoul : object 'lever' cannot be activated because it is not enabled"},
    };
    for (const Case& c : cases) {
        SetScriptMember<uint8_t>(*script, "enabled", c.enabled);
        // All rows share one lever, so the counter and the log start afresh in each; uses is then
        // the count for this row alone.
        SetScriptMember<int32_t>(*script, "used", 0);
        log.lines.clear();
        ActivateInteractableMsg activate;
        activate.activator = user;
        activate.kind = c.kind;
        lever->HandleMsg(activate);
        EXPECT_EQ(ScriptMember<int32_t>(*script, "used"), c.uses) << c.kind;
        // A row without a warning demands an entirely empty log, not just the absence of the known
        // texts.
        if (c.warning)
            EXPECT_EQ(log.Count(c.warning), 1) << log.All();
        else
            EXPECT_EQ(log.All(), "");
    }

    // A locked one hands its users the locked animations.
    auto* recorder = dynamic_cast<Recorder*>(user->TopBehavior());
    // The lever is still disabled from the last row. That does not matter here: starting an
    // interaction only picks the animation by the lock, while the enabled flag is checked on
    // activation.
    for (bool locked : {false, true}) {
        SetScriptMember<uint8_t>(*script, "locked", locked);
        recorder->received.clear();
        StartInteractMsg interact;
        interact.interactor = user;
        lever->HandleMsg(interact);
        EXPECT_EQ(recorder->received,
                  std::vector<std::string>{locked ? "Sequence interact_locked::" : "Sequence interact::"});
    }
}

TEST_F(WorldObjectScriptsTest, TheBeltCarriesItsRiderAtItsVelocityTurnedByItsHeadingWhileItMoves)
{
    Creature* belt = MakeObject<ConveyorBehavior>("belt", "test/belt");
    // A quarter turn about the vertical axis, so a velocity along the belt's own x comes out along
    // the world's y. The angle is rounded, hence the tolerances below.
    belt->SetRotation({0.0f, 0.0f, 1.5707964f});
    vyk::ScriptObject* script = belt->Script();
    // The slot holds a pointer to the vector, not the vector itself, so the value is written
    // through the loaded pointer.
    const uint8_t* slot = scriptbind::MemberSlot(*script, "velocity");
    ASSERT_NE(slot, nullptr);
    *vyk::LoadScriptPointer<vyk::Vec3>(slot) = {10.0f, 0.0f, 0.0f};
    // A belt at rest still answers the message, with zero motion. When moving, 10 units a second
    // over a dt of 0.5 s give a step of 5 along y and a velocity of 10.
    for (bool moving : {false, true}) {
        SetScriptMember<uint8_t>(*script, "moving", moving);
        GetPlatformMotionMsg motion;
        motion.dt = 0.5f;
        EXPECT_TRUE(belt->HandleMsg(motion));
        EXPECT_NE(motion.answerKind, 0) << "the changes are added to the rider's";
        EXPECT_NEAR(motion.translationChange.x, 0.0f, 1e-4f);
        EXPECT_NEAR(motion.translationChange.y, moving ? 5.0f : 0.0f, 1e-4f);
        EXPECT_NEAR(motion.velocity.y, moving ? 10.0f : 0.0f, 1e-4f);
    }
}

} // namespace worldobjecttest
