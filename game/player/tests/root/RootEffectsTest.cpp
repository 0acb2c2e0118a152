/*
 * Checks how the player's root behavior starts, replaces and retires the effect creatures it keeps
 * in slots, and how debug switches gate free flight and head tracking. A test builds the root with
 * Make(), changes the player's state or a debug flag, calls one update method directly and reads
 * the slot, the state or the running sub-behavior. A scripted effect ends in two steps: one update
 * asks its script to end, and an update after the script has finished empties the slot. The
 * fixture registers a camera flag group at the start and an empty one at the end, so one test's
 * switches don't carry over.
 */
#include "game/player/gifts/DarkGift.h"
#include "game/player/gifts/DarkGifts.h"
#include "game/player/tests/EffectScripts.h"
#include "game/player/tests/root/SurroundingsFixture.h"

#include <cstddef>

namespace rootEffects {

using malrek::MalrekState;
using malrek::MalrekTopLevelBehavior;

// The pad's buttons as a test presses and holds them.
class Buttons final : public vyk::ChannelSource {
public:
    // Channels from 128 up read as released, since the array holds no entry for them.
    int32_t Digital(int32_t channel) const override { return channel < 128 ? digital[channel] : vyk::DigitalUp; }
    float Analog(int32_t) const override { return 0.0f; }
    void Update() override {}

    // Starts zero-filled; the cheat test writes vyk::DigitalUp into every entry before each case
    // instead of relying on zero meaning released.
    int32_t digital[128] = {};
};

class RootEffectsTest : public SurroundingsFixture {
protected:
    RootEffectsTest()
    {
        // Every entry gets a value and a name before the group is registered, so no reader meets
        // an unset one.
        for (DebugFlag& flag : m_cameraFlags)
            flag = {0, "flag", nullptr};
        m_cameraGroup.name = vyk::String::FromText("Cameras");
        m_cameraGroup.count = kCameraFlagCount;
        m_cameraGroup.flags = m_cameraFlags;
        DebugFlags::Register(kCameraGroup, &m_cameraGroup);
        for (const char* name : {"fury", "glow", "wade"})
            AddClass(name);
        // The names go in by field offset and match the classes added above, so a slot can spawn
        // its effect and ClassOf() can tell the three apart.
        Name(offsetof(MalrekEnvironmentTune, furyEffect), "fury");
        Name(offsetof(MalrekEnvironmentTune, glowEffect), "glow");
        Name(offsetof(MalrekEnvironmentTune, wadingEffect), "wade");
        // The tests expect these values back: 16 and 2 as the bones of the glow and wading slots,
        // 25 as the points the fury needs.
        environment.glowBone = 16;
        environment.wadingBone = 2;
        environment.furyMinimum = 25.0f;
    }
    ~RootEffectsTest() override
    {
        const DebugFlagGroup empty;
        DebugFlags::Register(kCameraGroup, &empty);
    }

    // The slot's effect creature given a script that ends when told, so that it runs.
    EndingScript* Run(int32_t slot)
    {
        // An empty slot gives null, so a test calls this only after it has seen the slot filled.
        // The pointer returned is for reading askedBy and setting finished; the test doesn't
        // delete it.
        Creature* effect = root->GetEffectSlot(slot)->Effect();
        if (!effect)
            return nullptr;
        auto* script = new EndingScript;
        effect->AssignScript(script);
        return script;
    }
    const char* ClassOf(int32_t slot)
    {
        // An empty slot reads as an empty string, so comparing with "" is the check for no effect.
        const EffectCreatureSlot* effect = root->GetEffectSlot(slot);
        return effect->Effect() ? effect->ClassName().CText() : "";
    }
    void SelectFury()
    {
        // The gift is made available before it is selected. A failing ASSERT_NE returns from this
        // helper alone, and the calling test goes on.
        DarkGift* fury = State().GetGift(kDarkGiftFury);
        ASSERT_NE(fury, nullptr);
        fury->SetAvailable(true);
        State().Select(kDarkGiftFury);
    }
    void SetCameraFlag(uint32_t flag, bool on) { m_cameraFlags[flag].value = on ? 1 : 0; }

    static constexpr uint32_t kCameraGroup = 5;
    static constexpr uint32_t kCameraFlagCount = 32;

private:
    DebugFlag m_cameraFlags[kCameraFlagCount];
    DebugFlagGroup m_cameraGroup;
};

TEST_F(RootEffectsTest, TheWadingEffectRunsWhileTheWaterHurts)
{
    Make();
    root->UpdateEffectCreatures(0.1f);
    EXPECT_STREQ(ClassOf(MalrekTopLevelBehavior::kWadingSlot), "");
    State().waterDamageRate = 2.0f;
    root->UpdateEffectCreatures(0.1f);
    EXPECT_STREQ(ClassOf(MalrekTopLevelBehavior::kWadingSlot), "wade");
    EXPECT_EQ(root->GetEffectSlot(MalrekTopLevelBehavior::kWadingSlot)->Bone(), 2);
    // The script goes in while the water still hurts, so that the request to end, made when the
    // rate drops to 0, has something to land on and be recorded by.
    EndingScript* script = Run(MalrekTopLevelBehavior::kWadingSlot);
    State().waterDamageRate = 0.0f;
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(script->askedBy, (std::vector<std::string>{"malrek"}));
    script->finished = true;
    root->UpdateEffectCreatures(0.1f);
    EXPECT_STREQ(ClassOf(MalrekTopLevelBehavior::kWadingSlot), "") << "gone once its script ended";
}

TEST_F(RootEffectsTest, FuryShowsInCombatWithEnoughPointsAndTheGlowOnlyWithoutIt)
{
    Make();
    SelectFury();
    State().SetCombatMode(true);
    // Both weapon bits are set before the first update, so the glow can show while the fury still
    // lacks points.
    State().flags |= malrek::MalrekState::WeaponEmpowered | malrek::MalrekState::WeaponHeld;
    root->UpdateEffectCreatures(0.1f);
    EXPECT_STREQ(ClassOf(MalrekTopLevelBehavior::kFurySlot), "") << "too few points";
    EXPECT_STREQ(ClassOf(MalrekTopLevelBehavior::kGlowSlot), "glow");
    EXPECT_EQ(root->GetEffectSlot(MalrekTopLevelBehavior::kGlowSlot)->Bone(), 16);

    // Adds 25 points to meet the furyMinimum of 25 that the fixture put in the environment record.
    State().AddChargePoints(25.0f);
    root->UpdateEffectCreatures(0.1f);
    EXPECT_STREQ(ClassOf(MalrekTopLevelBehavior::kFurySlot), "fury");
    EXPECT_EQ(root->GetEffectSlot(MalrekTopLevelBehavior::kFurySlot)->Bone(), MalrekTopLevelBehavior::kFuryBone);
    // Both slots are filled here: the update that started the fury left the glow creature in
    // place. Giving each a script shows which of the two the next update asks to end.
    EndingScript* fury = Run(MalrekTopLevelBehavior::kFurySlot);
    EndingScript* glow = Run(MalrekTopLevelBehavior::kGlowSlot);
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(glow->askedBy.size(), 1u) << "the fury replaces the glow";
    EXPECT_TRUE(fury->askedBy.empty());

    // Nobody sets finished on the fury's script, so it is still stopping at the second update, and
    // the request must not be repeated.
    State().SetCombatMode(false);
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(fury->askedBy.size(), 1u);
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(fury->askedBy.size(), 1u) << "asked once while it stops";
}

TEST_F(RootEffectsTest, TheSpawnedCreatureGoesOnceItsScriptHasEnded)
{
    Make();
    AddClass("blur");
    Creature* blur = SpawnAt("blur");
    root->spawnedCreature = blur;
    // Having no script yet is not the same as having a finished one: a creature updated between
    // its spawn and its script must stay, or it would vanish before it played.
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(root->spawnedCreature, blur) << "no script yet";
    blur->AssignScript(new PlainScript);
    root->UpdateEffectCreatures(0.1f);
    EXPECT_EQ(root->spawnedCreature, nullptr) << "a script without a running thread has ended";
    EXPECT_TRUE(IsScheduledForDeletion(blur));
}

// A charge move's end finishes the effect a spawned creature's script plays; without one nothing happens.
TEST_F(RootEffectsTest, TheChargeMovesEndFinishesTheSpawnedCreaturesScriptedEffect)
{
    struct StoppedScript final : PlainScript {
        void StopObject() override { ++stops; }
        int32_t stops = 0;
    };
    Make();
    PlayerInitData record{&State(), 0};
    root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_chargemove"), &record);
    root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_ready"), &record);
    Creature* effect = SpawnAt("fury");
    auto* script = new StoppedScript;
    effect->AssignScript(script);
    // The creature is set while b_ready runs. The count is still 0 after entering b_chargemove, so
    // starting the move stops nothing; the change away from it brings the count to 1.
    root->spawnedCreature = effect;
    root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_chargemove"), &record);
    EXPECT_EQ(script->stops, 0);
    root->ChangeSubBehavior(malrek::GetBehaviorCreator("b_ready"), &record);
    EXPECT_EQ(script->stops, 1);
}

TEST_F(RootEffectsTest, TheCheatModeFliesFreeAndLandsByItsButtons)
{
    Make();
    Buttons buttons;
    // The real source is kept and put back at the end, because the state would otherwise point at
    // a local object that is gone.
    const vyk::ChannelSource* input = State().input;
    State().input = &buttons;
    struct Case {
        const char* name;
        bool debugFlag;
        std::vector<int32_t> pressed;
        std::vector<int32_t> held;
        bool freeFly;
        const char* behavior;
    };
    // The rows are steps of one session and their order matters: each starts from the mode the one
    // before left. "112 alone" expects b_fall because the row before it landed, and the last two
    // rows give the same buttons, first to fly and then to land.
    const Case cases[] = {
        {"only with the camera group's switch", false, {109}, {}, false, "b_ready"},
        {"109 flies", true, {109}, {}, true, "b_cheat"},
        {"109 again does nothing more", true, {109}, {}, true, "b_cheat"},
        {"110 lands", true, {110}, {}, false, "b_fall"},
        {"112 alone does nothing", true, {112}, {}, false, "b_fall"},
        {"111 held and 112 pressed fly", true, {112}, {111}, true, "b_cheat"},
        {"and land", true, {112}, {111}, false, "b_fall"},
    };
    for (const Case& c : cases) {
        for (int32_t& state : buttons.digital)
            state = vyk::DigitalUp;
        // A press carries the pressed bit as well as the down bit, while a held button is only
        // down. That is how 111 can be held as a modifier while 112 triggers.
        for (int32_t button : c.pressed)
            buttons.digital[button] = vyk::DigitalDown | vyk::DigitalPressed;
        for (int32_t button : c.held)
            buttons.digital[button] = vyk::DigitalDown;
        SetCameraFlag(27, c.debugFlag);
        root->UpdateCheatMode();
        EXPECT_EQ((State().flags & MalrekState::FreeFly) != 0, c.freeFly) << c.name;
        EXPECT_TRUE(Is(c.behavior)) << c.name;
    }
    State().input = input;
}

TEST_F(RootEffectsTest, TheHeadTrackingSwitchTurnsTheLookAtOff)
{
    Make();
    root->UpdateHeadOrientation();
    EXPECT_TRUE(State().lookAtEnabled);
    DebugFlag game[GameDebugFlag::Count] = {};
    for (DebugFlag& flag : game)
        flag.name = "flag";
    // The group refers to the local array, so the value written after Register() is seen by the
    // next update.
    DebugFlagGroup group = DebugFlagGroup::Make("Game", game, GameDebugFlag::Count);
    DebugFlags::Register(kDebugGame, &group);
    game[GameDebugFlag::DisableMalreksHeadtracking].value = 1;
    root->UpdateHeadOrientation();
    EXPECT_FALSE(State().lookAtEnabled);
    // An empty group takes over before the local flag array goes out of scope.
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugGame, &empty);
}

} // namespace rootEffects
