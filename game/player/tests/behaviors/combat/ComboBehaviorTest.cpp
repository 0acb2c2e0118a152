/*
 * Exercises the combo behavior from its opening blow or stealth kill, through linked blows, hits
 * and aligning, to its end. The tests act as the animation: they send the player combo-test,
 * announcement and hit messages and read the results from the behavior's fields, the recorded
 * animation requests and the logs of the creatures. The lock target, stealth, combat mode and
 * weapon must be set before Begin, since entry chooses the opening from them. A press is counted
 * in a frame, a combo test turns it into a pending link, and the following frame starts that blow.
 * An announcement likewise comes before its hit, because it determines whether anyone is in reach.
 */
#include "game/player/behaviors/combat/ComboBehavior.h"

#include "game/player/tests/behaviors/ActionFixture.h"
#include "tests/support/LogCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using malrek::ComboBehavior;
using malrek::MalrekState;
using vyk::Vec3;

constexpr int32_t kAttack = ComboBehavior::kAttackControl;

class ComboBehaviorTest : public ActionFixture {
protected:
    // Fixed limits keep the stealth kill tests independent of the tuning defaults. A cosine of 0.5
    // corresponds to 60 degrees, and LockedFoe's usual 30 units lie within the distance of 50.
    ComboBehaviorTest()
    {
        MalrekTuning& tune = *state->Tune();
        tune.stealthKillFacingCosine = 0.5f;
        tune.stealthKillApproachCosine = 0.5f;
        tune.stealthKillDistance = 50.0f;
    }
    // The button keeps this value until the next call, so a test decides for how many frames it
    // reads as pressed.
    void Press(bool on) { input.digital[kAttack] = on ? vyk::DigitalDown | vyk::DigitalPressed : vyk::DigitalUp; }
    // Returns whether the player handled the message, which is no sign of a link: a test without a
    // counted press is handled too.
    bool ComboTest(const char* label)
    {
        AttackComboTestMsg test;
        test.label = label;
        return player->HandleMsg(test);
    }
    // A creature the player is locked on to, 30 units ahead.
    Foe* LockedFoe(Creature** creature = nullptr, Vec3 at = {30.0f, 0.0f, 0.0f})
    {
        Creature* made = nullptr;
        Foe* foe = FoeAt(at, &made);
        state->engageTarget.Set(made);
        if (creature)
            *creature = made;
        return foe;
    }
};

TEST_F(ComboBehaviorTest, PressesAfterTheFirstLinkTheNamedBlowWhichStartsInTheSameFrame)
{
    // The checks below read the fixture's recorder, so they mean something only if it is the
    // animation the player really uses.
    ASSERT_EQ(player->GetAnimationInst(), animation);
    ComboBehavior* combo = Begin<ComboBehavior>();
    EXPECT_EQ(animation->States(), (std::vector<std::pair<int32_t, int32_t>>{{28, 0}}));
    EXPECT_EQ(state->timers[MalrekState::kReAttackTimer], 0.75f);

    // The press that started the combo is still down in its first frame: it does not count.
    Press(true);
    Frame();
    EXPECT_EQ(combo->attackPresses, 0);
    EXPECT_TRUE(ComboTest("ATTACK2::MALREK"));
    EXPECT_EQ(combo->linkPending, -1);

    // The button has not changed since the first frame, but from the second one on it counts. The
    // combo test then spends that press: attackPresses returns to 0, linkPending becomes 1 and the
    // name is kept for the next frame.
    Frame();
    Press(false);
    Frame();
    EXPECT_EQ(combo->attackPresses, 1);
    ComboTest("ATTACK2::MALREK");
    EXPECT_EQ(combo->linkPending, 1);
    EXPECT_EQ(combo->attackPresses, 0);
    EXPECT_STREQ(combo->nextAnim, "ATTACK2::MALREK");

    // Bare-handed, the key without its weapon suffix is the player's state.
    Frame();
    EXPECT_EQ(animation->byName, (std::vector<std::pair<std::string, int32_t>>{{"ATTACK2", 0}}));
    EXPECT_EQ(combo->linkPending, -1);
    ComboTest("ATTACK3::MALREK");
    EXPECT_EQ(combo->linkPending, -1) << "no press since the link";

    // The timer has held 0.75 since entry. Zeroing it shows that the end of the sequence starts it
    // again.
    state->timers[MalrekState::kReAttackTimer] = 0.0f;
    animation->stepResult = ComboBehavior::kSequenceEnded;
    Frame();
    EXPECT_EQ(Pending(), "b_ready");
    EXPECT_EQ(state->timers[MalrekState::kReAttackTimer], 0.75f);
}

TEST_F(ComboBehaviorTest, AComboTestNameTooLongToKeepIsRefusedByName)
{
    ComboBehavior* combo = Begin<ComboBehavior>();
    Press(true);
    Frame();
    Frame();
    ASSERT_EQ(combo->attackPresses, 1);
    // A name of kNextAnimSize characters leaves no room for the terminating null, while one
    // character fewer just fits. The refusal logs the name and does not use up the press, which is
    // why the shorter name can still link without another one.
    const std::string longName(ComboBehavior::kNextAnimSize, 'a');
    LogCapture log;
    ComboTest(longName.c_str());
    EXPECT_EQ(log.Count(longName.c_str()), 1) << log.All();
    EXPECT_EQ(combo->linkPending, -1);
    const std::string longest(ComboBehavior::kNextAnimSize - 1, 'b');
    ComboTest(longest.c_str());
    EXPECT_EQ(combo->linkPending, 1);
    EXPECT_EQ(std::string(combo->nextAnim), longest);
}

TEST_F(ComboBehaviorTest, TheHitListIsToldTheAttackStoppedOnce)
{
    struct Case {
        const char* name;
        bool locked;
        int32_t ends;
        int32_t stopped;
    };
    // The case without a target comes first, while no creature stands where the combo looks for one.
    const Case cases[] = {
        {"no target: nobody is told at the end", false, 0, 0},
        {"\"end\", then the end: once", true, 1, 1},
        {"\"end\" twice: each time", true, 2, 2},
        {"no \"end\": the end tells it", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* creature = nullptr;
        // The unlocked creature stands 300 units away on the other side and is put into the hit
        // list by hand. It is not told at the end, so a filled list alone does not cause the
        // message; a lock target is needed.
        Foe* foe = LockedFoe(&creature, c.locked ? Vec3{30.0f, 0.0f, 0.0f} : Vec3{-300.0f, 0.0f, 0.0f});
        if (!c.locked)
            state->engageTarget.Set(nullptr);
        ComboBehavior* combo = Begin<ComboBehavior>();
        if (!c.locked)
            malrek::AddTarget(creature, combo->hitList);
        // Each "end" label tells the target at once. Leaving the behavior adds a message only if
        // no "end" came before, so the counts for zero, one and two labels are 1, 1 and 2.
        for (int32_t i = 0; i < c.ends; ++i)
            ComboTest("end");
        player->SetTopBehavior(nullptr);
        EXPECT_EQ(foe->stopped, c.stopped);
    }
}

TEST_F(ComboBehaviorTest, ABlowLandsOnTheCreaturesInReachAndShowsABlockOnce)
{
    Creature* target = nullptr;
    Creature* blockerA = nullptr;
    Creature* blockerB = nullptr;
    Creature* far = nullptr;
    // The target is 30 units away, the blockers about 21 and 25, and the last creature 45. That
    // last distance lies between the plain reach of a hit and the longer reach of an announcement.
    Foe* targetLog = LockedFoe(&target);
    Foe* blockerALog = FoeAt({20.0f, 5.0f, 0.0f}, &blockerA);
    Foe* blockerBLog = FoeAt({25.0f, -5.0f, 0.0f}, &blockerB);
    Foe* farLog = FoeAt({45.0f, 0.0f, 0.0f}, &far);
    blockerALog->result = 1;
    blockerBLog->result = 1;
    ComboBehavior* combo = Begin<ComboBehavior>();
    // The lock target is left out here because the combo finds it without help.
    for (Creature* creature : {blockerA, blockerB, far})
        malrek::AddTarget(creature, combo->hitList);

    // Sent before the hit, as the hit depends on what the announcement found. Its data is kept in
    // lastAnnouncement until the hit has been dealt with, after which attackId is -1 again.
    NotifyEnemyOfAttackMsg announce;
    announce.attack.strength = 4;
    player->HandleMsg(announce);
    EXPECT_EQ(combo->lastAnnouncement.strength, 4);
    EXPECT_EQ(farLog->announced, (std::vector<uint8_t>{1})) << "in the extended reach of the announcement";
    NotifyEnemyThatAttackHitMsg hit;
    hit.hit.damage = 5.0f;
    player->HandleMsg(hit);

    EXPECT_EQ(targetLog->hits, (std::vector<int32_t>{ComboBehavior::kComboSource}));
    EXPECT_EQ(blockerALog->hits.size(), 1u);
    EXPECT_EQ(blockerBLog->hits.size(), 1u);
    EXPECT_TRUE(farLog->hits.empty()) << "out of the plain reach";
    // Two creatures blocked, but state 32 is requested once. Blockers do receive the hit, yet only
    // the target enters the struck list.
    EXPECT_EQ(animation->States(), (std::vector<std::pair<int32_t, int32_t>>{{28, 0}, {32, 0}}));
    ASSERT_EQ(combo->struckList.Count(), 1);
    EXPECT_EQ(combo->struckList[0].Get(), target);
    EXPECT_EQ(combo->lastAnnouncement.attackId, -1);

    // The next blow starts with nobody struck; a relay that found nobody in reach lands nothing.
    combo->struckList.Clear();
    // Every creature is now at least 220 units away. As the struck list has just been emptied,
    // only the missing reach can keep the target's count at one.
    player->SetPosition({-200.0f, 0.0f, 0.0f});
    player->HandleMsg(announce);
    EXPECT_EQ(combo->anyInReach, 0);
    player->HandleMsg(hit);
    EXPECT_EQ(targetLog->hits.size(), 1u);
}

TEST_F(ComboBehaviorTest, TheRumbleOfAHitFollowsItsAnswerAndTheBlowsStrength)
{
    struct Case {
        int32_t result;
        int32_t strength;
        const char* key;
    };
    // The strength picks the family: 3, 4 and 5 are the small, large and huge knockdowns, and 1, 2
    // and 6 the ordinary combo. Result 1 adds the blocked ending, results 2 to 4 use the plain
    // key, and 0 and 5 give no rumble whatever the strength.
    const Case cases[] = {
        {0, 4, nullptr},
        {1, 1, "CM_attack_combo_blocked"},
        {2, 2, "CM_attack_combo"},
        {4, 6, "CM_attack_combo"},
        {1, 3, "CM_attack_knockdown_small_blocked"},
        {3, 3, "CM_attack_knockdown_small"},
        {1, 4, "CM_attack_knockdown_large_blocked"},
        {2, 4, "CM_attack_knockdown_large"},
        {1, 5, "CM_attack_knockdown_huge_blocked"},
        {4, 5, "CM_attack_knockdown_huge"},
        {5, 5, nullptr},
    };
    for (const Case& c : cases) {
        const vyk::String* key = ComboBehavior::RumbleKey(c.result, c.strength);
        SCOPED_TRACE(testing::Message() << "result " << c.result << ", strength " << c.strength);
        if (!c.key) {
            EXPECT_EQ(key, nullptr);
            continue;
        }
        ASSERT_NE(key, nullptr);
        EXPECT_STREQ(key->CText(), c.key);
        // Compares pointers, not text: a second call must return the same string object.
        EXPECT_EQ(key, ComboBehavior::RumbleKey(c.result, c.strength)) << "built once";
    }
}

TEST_F(ComboBehaviorTest, TheOpeningFollowsCombatTheWeaponAndAGroundTarget)
{
    struct Case {
        const char* name;
        bool combat;
        std::vector<std::string> weaponKeys; // none: bare-handed
        bool armed;
        int32_t weaponType;
        int32_t targetState;
        float distance;
        std::vector<std::pair<int32_t, int32_t>> states;
        const char* asked;
        int32_t played;
        const char* pending;
        const char* message;
    };
    // Target state 16 is a standing creature, 20 and 24 a lying one. Bare-handed, a lying target
    // at 30 units gets state 40, but at 60 the ordinary 28. A weapon is asked for a named
    // sequence; if it has none, the name is logged and the opening falls back to 28. Weapon type 9
    // plays nothing here and hands over to the shooting behavior.
    const std::vector<Case> cases = {
        {"out of combat", false, {}, false, 0, 16, 30.0f, {{28, 0}}, nullptr, 0, "", nullptr},
        {"out of combat, at a creature lying hurt", false, {}, false, 0, 20, 30.0f, {{40, 0}}, nullptr, 0, "",
         nullptr},
        {"bare-handed, at one lying in reach", true, {}, false, 0, 24, 30.0f, {{40, 0}}, nullptr, 0, "", nullptr},
        {"bare-handed, at one lying out of reach", true, {}, false, 0, 24, 60.0f, {{28, 0}}, nullptr, 0, "",
         nullptr},
        {"weapon: its first blow", true, {"ATTACK1::MALREK"}, true, 0, 16, 30.0f, {}, "ATTACK1::MALREK", 1, "",
         nullptr},
        {"weapon at one lying in reach", true, {"GROUNDATTACK::MALREK"}, true, 0, 20, 30.0f, {},
         "GROUNDATTACK::MALREK", 1, "", nullptr},
        {"weapon without the sequence", true, {}, true, 0, 16, 30.0f, {{28, 0}}, "ATTACK1::MALREK", 0, "",
         "Malrek's Current weapon doesn't have attack animation 'ATTACK1::MALREK'"},
        {"a ranged weapon", true, {"ATTACK1::MALREK"}, true, 9, 16, 30.0f, {}, nullptr, 0, "b_rangedcombatshoot",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creature* creature = nullptr;
        Foe* foe = LockedFoe(&creature, {c.distance, 0.0f, 0.0f});
        foe->state = c.targetState;
        // Flags belong to the shared state, so those set by the previous case are dropped before
        // this one begins.
        state->flags = 0;
        Foe* weapon = nullptr;
        if (c.armed) {
            weapon = HoldWeapon({c.weaponKeys.begin(), c.weaponKeys.end()});
            weapon->type = c.weaponType;
        }
        state->SetCombatMode(c.combat);
        // The recorder gathers requests across cases; without clearing it, the comparison would
        // include the openings of earlier rows.
        animation->requests.clear();
        animation->calls.clear();
        // Has to exist before Begin, because the message about the lacking sequence is logged
        // during entry.
        LogCapture log;
        ComboBehavior* combo = Begin<ComboBehavior>();
        EXPECT_EQ(animation->States(), c.states);
        EXPECT_EQ(animation->Played(0), c.played);
        if (c.asked) {
            EXPECT_EQ(weapon->asked, (std::vector<std::string>{c.asked}));
        }
        EXPECT_EQ(Pending(), c.pending);
        if (c.message) {
            EXPECT_EQ(log.Count(c.message), 1) << log.All();
        }
        // This holds for the lying target at 60 units too: it is out of reach for the ground
        // attack, yet still the only entry in the list.
        if (c.targetState != 16) {
            ASSERT_EQ(combo->hitList.Count(), 1) << "a target lying hurt is the hit list";
            EXPECT_EQ(combo->hitList[0].Get(), creature);
        }
        player->SetTopBehavior(nullptr);
    }
}

TEST_F(ComboBehaviorTest, GroundTargetsLeaveTheHitListOfAStandingTarget)
{
    Creature* target = nullptr;
    Creature* lying = nullptr;
    LockedFoe(&target);
    // At 20 units this creature is closer than the locked one at 30, so distance is not what keeps
    // it out of the list.
    FoeAt({20.0f, 0.0f, 0.0f}, &lying)->state = 20;
    state->SetCombatMode(false);
    ComboBehavior* combo = Begin<ComboBehavior>();
    malrek::AddTarget(lying, combo->hitList);
    player->SetTopBehavior(nullptr);
    // Entered again with the lying creature among the candidates the list starts with.
    combo = Begin<ComboBehavior>();
    for (int32_t i = 0; i < combo->hitList.Count(); ++i)
        EXPECT_NE(combo->hitList[i].Get(), lying);
    // The flag follows the lock target, which is standing, and not the lying creature nearby.
    EXPECT_EQ(combo->onGround, 0);
}

TEST_F(ComboBehaviorTest, AStealthKillAsksTheVictimAndLocksThePlayerUntilItEnds)
{
    struct Case {
        const char* name;
        bool armed;
        bool moving;
        uint8_t layerFlag;
        bool answers;
        bool accepts;
        std::vector<std::pair<int32_t, int32_t>> states;
        std::vector<std::string> asked;
        const char* pending;
    };
    // Standing gives state 41 and moving 43. With the victim's layer flag set, a second request
    // follows: state 44 with 6 as its second number, or the _GM sequence of a weapon. If the
    // victim refuses or does not answer, a bare-handed player goes to b_combatmove and an armed
    // one to b_ready. The armed refusal still shows its sequence being asked for.
    const std::vector<Case> cases = {
        {"bare-handed from standing", false, false, 0, true, true, {{41, 0}}, {}, ""},
        {"bare-handed while moving, with its layer part", false, true, 1, true, true, {{43, 0}, {44, 6}}, {}, ""},
        {"bare-handed, refused", false, false, 0, true, false, {}, {}, "b_combatmove"},
        {"bare-handed, not answered", false, false, 0, false, true, {}, {}, "b_combatmove"},
        {"weapon from standing with its layer part", true, false, 1, true, true, {},
         {"STEALTHKILL_FROMSTILL::MALREK", "STEALTHKILL_FROMSTILL_GM::MALREK"}, ""},
        {"weapon while moving, refused", true, true, 0, true, false, {}, {"STEALTHKILL_FROMMOVE::MALREK"}, "b_ready"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Foe* victim = LockedFoe();
        victim->typeFlag = c.layerFlag;
        victim->answersKill = c.answers;
        victim->acceptsKill = c.accepts;
        state->flags = 0;
        Foe* weapon = c.armed ? HoldWeapon({"STEALTHKILL_FROMSTILL::MALREK", "STEALTHKILL_FROMSTILL_GM::MALREK",
                                            "STEALTHKILL_FROMMOVE::MALREK"})
                              : nullptr;
        state->stealthState = 1;
        state->SetCombatMode(true);
        state->stickDirection = c.moving ? MalrekState::kStickForward : MalrekState::kStickNone;
        animation->requests.clear();
        Begin<ComboBehavior>();
        // Set even when the victim refuses, as is the single start message; it stays set until the
        // behavior is left.
        EXPECT_TRUE(state->stealthKill);
        EXPECT_EQ(victim->killStarts, 1);
        EXPECT_EQ(animation->States(), c.states);
        if (weapon) {
            EXPECT_EQ(weapon->asked, c.asked);
        }
        EXPECT_EQ(Pending(), c.pending);
        // No pending behavior means the kill is going on. Only then are the action lock set and
        // attacks disallowed; a refused kill must leave the player free.
        const bool locked = *c.pending == '\0';
        EXPECT_EQ((state->flags & MalrekState::ActionLock) != 0, locked);
        EXPECT_EQ(AttacksAllowed(), !locked);
        // Leaving the behavior is what releases everything: attacks, the stealth kill mark and the
        // action lock. If one of them survived, the player would stay locked after the kill.
        player->SetTopBehavior(nullptr);
        EXPECT_TRUE(AttacksAllowed());
        EXPECT_FALSE(state->stealthKill);
        EXPECT_EQ(state->flags & MalrekState::ActionLock, 0u);
        state->stealthState = 0;
    }
}

TEST_F(ComboBehaviorTest, AlignTypesStopAlignLineUpOrAreRefused)
{
    Foe* victim = LockedFoe();
    victim->alignOffset = 12.0f;
    victim->alignSide = 3.0f;
    ComboBehavior* combo = Begin<ComboBehavior>();
    struct Case {
        int32_t type;
        bool handled;
        bool aligning;
        int32_t messages;
    };
    // The order matters: type 0 starts the aligning, so that -1 has something to stop. Types 1 and
    // 7 are unknown and are reported as not handled, with one log message each.
    const Case cases[] = {{0, true, true, 0}, {-1, true, false, 0}, {1, false, false, 1}, {7, false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        LogCapture log;
        AlignMeMsg align;
        align.alignType = c.type;
        align.value = 5;
        EXPECT_EQ(player->HandleMsg(align), c.handled);
        EXPECT_EQ(combo->AlignTest() != nullptr, c.aligning);
        EXPECT_EQ(log.Count("Malrek got invalid AlignMeMsg::AlignType in ComboBehavior."), c.messages);
        if (c.aligning) {
            EXPECT_EQ(victim->alignValues, (std::vector<int32_t>{5}));
            // The victim's offset of 12 is stored with its sign turned, while the side offset of 3
            // is taken as it is.
            EXPECT_EQ(combo->AlignTest()->longitudinalOffset, -12.0f);
            EXPECT_EQ(combo->AlignTest()->lateralOffset, 3.0f);
        }
    }
    // A queued blow stops the aligning.
    AlignMeMsg align;
    align.alignType = 0;
    player->HandleMsg(align);
    // Queues the blow directly, without a press and a combo test. The name has to be filled in as
    // well, because the next frame starts the blow it names.
    combo->linkPending = 1;
    std::strcpy(combo->nextAnim, "ATTACK2");
    Frame();
    EXPECT_EQ(combo->AlignTest(), nullptr);
}

TEST_F(ComboBehaviorTest, AStealthKillsEndIsPassedOnAndNoticed)
{
    Foe* victim = LockedFoe();
    Begin<ComboBehavior>();
    // The player passes the message on to the lock target, which must receive exactly one event,
    // the stealth kill one.
    NotifyEnemyOfStealthKillFinishMsg finish;
    EXPECT_TRUE(player->HandleMsg(finish));
    EXPECT_EQ(victim->events, (std::vector<int32_t>{ComboBehavior::kStealthKillEvent}));
}

} // namespace
