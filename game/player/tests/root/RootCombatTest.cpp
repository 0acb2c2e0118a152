/*
 * Checks how the root and its sub-behaviour choose a target, enter and leave combat, draw the
 * weapon, scale the approach and find touching creatures. The fixture's constructor sets round
 * tuning numbers, so that the expected results can be worked out by hand. Tests place creatures
 * around the player, who looks along +x with +y on the left, then either hold buttons and run
 * frames or call a single method and read the shared state. Tests that loop over cases delete
 * their creatures after each one, so that no case sees those of another.
 */
#include "game/player/gifts/DarkGift.h"
#include "game/player/tests/root/CombatRootFixture.h"

#include <cmath>

namespace combatRoot {

using malrek::MalrekBehavior;

class RootCombatTest : public CombatRootFixture {
protected:
    RootCombatTest()
    {
        // Front and side bands end exactly on the diagonals: 45 degrees ahead and 135.
        tune().frontHalfAngle = std::atan2(1.0f, 1.0f);
        tune().sideLimit = std::atan2(1.0f, -1.0f);
        // The distance limits are 100, 200, 300 and 400 in all directions. Ranks run from 10 to 40
        // in front, 50 to 80 at the side and 90 to 120 behind, and the lowest wins, so a creature
        // in front at 350 still beats one at the side at 50.
        for (int32_t i = 0; i < 4; ++i) {
            tune().frontDistances[i] = tune().sideDistances[i] = tune().rearDistances[i] = 100.0f * float(i + 1);
            tune().frontRanks[i] = 10 * (i + 1);
            tune().sideRanks[i] = 50 + 10 * i;
            tune().rearRanks[i] = 90 + 10 * i;
        }
        engage.engageHeightHigh = 50.0f;
        engage.engageHeightLow = -50.0f;
        // 1000 puts a creature that isn't ready behind all ready ones, whose ranks end at 120. The
        // 5 for the current target is half a step: it loses to an equal band but still beats the
        // next one.
        engage.rankAdjustUnready = 1000;
        engage.rankAdjustCurrent = 5;
        engage.combatTimeout = 0.5f;
        engage.contactRadius = 20.0f;
        engage.combatContactRadius = 40.0f;
        engage.contactUpperHeight = 30.0f;
        engage.contactLowerHeight = 10.0f;
        engage.contactFrontLimit = 0.5f;
        engage.contactBackRadius = 25.0f;
        engage.approachDistance = 60.0f;
        engage.approachMinScale = 0.25f;
        ApplyEngage();
        // The group is filled in before it is registered. Its flags pointer leads to the fixture's
        // own array, so SetEngageWithoutSight can switch a flag later without registering again.
        m_group.name = vyk::String::FromText("Features");
        m_group.count = FeatureDebugFlag::Count;
        m_group.flags = m_groupFlags;
        DebugFlags::Register(kDebugFeature, &m_group);
    }
    ~RootCombatTest() override
    {
        // The registered group points to flags inside this fixture, so an empty group takes its
        // place before they are gone.
        const DebugFlagGroup empty;
        DebugFlags::Register(kDebugFeature, &empty);
    }

    void SetEngageWithoutSight(bool on) { m_groupFlags[FeatureDebugFlag::AllowAttackThruWalls].value = on ? 1 : 0; }
    // The cast to a reference throws if the sub-behaviour is of another type, so a wrong setup
    // ends the test here. A sub-behaviour has to be installed.
    MalrekBehavior& Behaviour() { return dynamic_cast<MalrekBehavior&>(*root->SubBehavior()); }

private:
    DebugFlag m_groupFlags[FeatureDebugFlag::Count] = {};
    DebugFlagGroup m_group;
};

// One creature around the player: where it stands, what it answers and whether the sensor sees it.
struct Around {
    vyk::Vec3 at;
    int32_t state = MalrekState::kFightingState;
    bool inSight = true;
};

TEST_F(RootCombatTest, TheEngageTargetIsTheBestRankedCreatureInSight)
{
    // A quarter turn, positive to the left; its negative asks for the right.
    const float left = 1.5707964f;
    struct Case {
        const char* what;
        std::vector<Around> around;
        float direction;
        // The creature that is the target before, -1 for none; the expected target after.
        int32_t current;
        int32_t expected;
        bool combat = true;
        float switchHold = 0.0f;
        bool wall = false;
        bool withoutSight = false;
    };
    // The first case stands about 150 away on the front diagonal and ranks 20 against 30; counted
    // as side it would rank 60 and lose. The second ranks 60 against 80, but as rear it would be
    // 100. The current target at 120 ranks 20 + 5 and loses to the 20 of the one at 150. Looking
    // around, the right side is 270 degrees counterclockwise and the creature behind only about
    // 174, so the latter comes first.
    const Case cases[] = {
        {"exactly at the front half-angle is in front", {{{106, 106, 0}}, {{250, 0, 0}}}, 0.0f, -1, 0},
        {"exactly at minus the side limit is at the side", {{{-106, -106, 0}}, {{0, 350, 0}}}, 0.0f, -1, 0},
        {"equal ranks: the nearer", {{{150, 0, 0}}, {{120, 0, 0}}}, 0.0f, -1, 1},
        {"unseen by the sensor, never chosen", {{{50, 0, 0}, 16, false}, {{250, 0, 0}}}, 0.0f, -1, 1},
        {"blocked by the sight probe, passed over", {{{90, 0, 0}}, {{-150, 0, 0}}}, 0.0f, -1, 1, true, 0, true},
        {"out of the fight, excluded", {{{50, 0, 0}, 24}, {{60, 0, 0}, 25}, {{250, 0, 0}}}, 0.0f, -1, 2},
        {"not ready to fight, ranked later", {{{50, 0, 0}, 3}, {{250, 0, 0}}}, 0.0f, -1, 1},
        {"outside the height window, excluded", {{{50, 0, 60}}, {{250, 0, 0}}}, 0.0f, -1, 1},
        {"beyond every threshold, excluded", {{{450, 0, 0}}}, 0.0f, -1, -1},
        {"out of combat mode, no target", {{{50, 0, 0}}}, 0.0f, -1, -1, false},
        {"the current target ranks its adjustment later", {{{120, 0, 0}}, {{150, 0, 0}}}, 0.0f, 0, 1},
        {"a switch holds its target", {{{250, 0, 0}}, {{50, 0, 0}}}, 0.0f, 0, 0, true, 5.0f},
        {"left with nothing on the left", {{{50, 0, 0}}, {{100, -50, 0}}}, left, 0, -1},
        {"left: the nearest in angle on the left",
         {{{50, 0, 0}}, {{0, 100, 0}}, {{100, 100, 0}}, {{100, -10, 0}}}, left, 0, 2},
        {"right: the nearest in angle on the right",
         {{{50, 0, 0}}, {{0, -100, 0}}, {{100, -10, 0}}, {{100, 100, 0}}}, -left, 0, 2},
        {"around: counterclockwise, the right side last",
         {{{50, 0, 0}}, {{0, -100, 0}}, {{-100, 10, 0}}}, MalrekState::kSwitchAround, 0, 2},
        {"without sight probes the first candidate, even unseen",
         {{{50, 0, 0}, 16, false}, {{250, 0, 0}}}, 0.0f, -1, 0, true, 0, false, true},
    };
    for (const Case& c : cases) {
        std::vector<Creature*> creatures;
        vyk::Array<CreatureSensor::Sensed> sensed;
        for (const Around& a : c.around) {
            Foe* foe = nullptr;
            creatures.push_back(Make(a.at, &foe));
            foe->state = a.state;
            CreatureSensor::Sensed entry;
            entry.creature.Set(creatures.back());
            entry.inSight = a.inSight;
            sensed.Add(entry);
        }
        // The wall stands at x = 80, between the player and the creature at 90, while the one at
        // -150 remains visible.
        collision->wallOn = c.wall;
        collision->wallX = 80.0f;
        collision->wallTop = 100.0f;
        SetEngageWithoutSight(c.withoutSight);
        state().SetCombatMode(c.combat);
        state().engageTarget.Set(c.current >= 0 ? creatures[size_t(c.current)] : nullptr);
        // Any value but -1 would do; it shows that choosing a target resets the bone.
        state().engageTargetBone = 7;
        state().switchCountdown = c.switchHold;

        const bool chosen = state().SelectEngageTargetAmong(c.direction, sensed);
        Creature* expected = c.expected >= 0 ? creatures[size_t(c.expected)] : nullptr;
        EXPECT_EQ(state().engageTarget.Get(), expected) << c.what;
        EXPECT_EQ(chosen, expected != nullptr) << c.what;
        // During a hold nothing is chosen anew, so the bone isn't expected to change in that case.
        if (expected && c.switchHold == 0.0f) {
            EXPECT_EQ(state().engageTargetBone, -1) << c.what;
        }
        // Scheduling alone doesn't remove them; the call after the loop does, before the next case
        // places its own.
        for (Creature* creature : creatures)
            tick->ScheduleCreatureForDeletion(creature);
        tick->DeleteScheduledCreatures();
    }
}

TEST_F(RootCombatTest, HoldingTheCombatButtonEntersCombatAndReleasingItLeavesOneTimeoutLater)
{
    Foe* watcher = nullptr;
    Make({300, 0, 0}, &watcher);
    buttons.Hold(kCombatButton, true);
    Frame(0.25f);
    EXPECT_TRUE(state().IsInCombatMode());
    EXPECT_EQ(link.setups, (std::vector<std::string>{"combat"}));
    EXPECT_EQ(state().cameraMode, MalrekState::kCameraCombat);
    EXPECT_TRUE(state().flags & MalrekState::CombatTurn);
    EXPECT_FALSE(state().flags & MalrekState::BlockTurn);
    // The watcher stands 300 away and still gets the event, exactly once.
    EXPECT_EQ(watcher->events, (std::vector<int32_t>{MalrekTopLevelBehavior::kCombatEvent}))
        << "entering combat unarmed out of stealth is noticed";
    EXPECT_EQ(state().engageTarget.Get(), nullptr) << "the selection runs before combat mode is on";

    buttons.Hold(kCombatButton, false);
    Frame(0.25f);
    EXPECT_TRUE(root->CombatTimerRunning());
    // The first frame after the release only starts the timer at its full 0.5 s. The next one
    // takes off 0.25, and combat goes on.
    EXPECT_EQ(root->CombatTimer(), 0.5f);
    Frame(0.25f);
    EXPECT_TRUE(state().IsInCombatMode());
    // Held again before the timeout: the timeout counts from the last frame it was held.
    buttons.Hold(kCombatButton, true);
    Frame(0.25f);
    // Here the held frame has already set the timer back to 0.5, so two released frames of 0.25 s
    // use it up and the second one ends combat.
    EXPECT_EQ(root->CombatTimer(), 0.5f);
    buttons.Hold(kCombatButton, false);
    Frame(0.25f);
    EXPECT_TRUE(state().IsInCombatMode());
    Frame(0.25f);
    EXPECT_FALSE(state().IsInCombatMode());
    EXPECT_FALSE(root->CombatTimerRunning());
    EXPECT_EQ(link.setups, (std::vector<std::string>{"combat", "normal"}));
    EXPECT_EQ(state().cameraMode, MalrekState::kCameraNormal);
}

TEST_F(RootCombatTest, TheCombatTestWaitsWhileSuspendedBlockedOrForASuperJumpOrCharm)
{
    // The button stays down throughout, so whatever keeps combat off is the one obstacle set for
    // that frame. Each obstacle is lifted before the next is tried.
    buttons.Hold(kCombatButton, true);
    root->SetCombatTestSuspended(true);
    Frame(0.1f);
    EXPECT_FALSE(state().IsInCombatMode());
    root->SetCombatTestSuspended(false);
    state().combatBlocked = 1;
    Frame(0.1f);
    EXPECT_FALSE(state().IsInCombatMode());
    state().combatBlocked = 0;
    state().Select(kDarkGiftCharm);
    Frame(0.1f);
    EXPECT_FALSE(state().IsInCombatMode());
    // A charm that is merely selected holds the test back; using it releases the test, and the
    // button that is still held then takes effect.
    state().GetGift(kDarkGiftCharm)->Use();
    Frame(0.1f);
    EXPECT_TRUE(state().IsInCombatMode()) << "a charm in use leaves the test running";
}

TEST_F(RootCombatTest, SnarlingAndKeepingTheCameraChangeWhatEnteringCombatDoesToTheCamera)
{
    // Entering combat normally selects the combat camera, but with this button held it selects the
    // snarl camera instead.
    buttons.Hold(kSnarlButton, true);
    root->EnterCombat();
    EXPECT_EQ(state().cameraMode, MalrekState::kCameraSnarl);
    root->LeaveCombat();
    state().flags |= MalrekState::WallHugging;
    // An arbitrary mode that entering and leaving would overwrite if they touched the camera while
    // the player hugs a wall.
    state().cameraMode = 9;
    root->EnterCombat();
    root->LeaveCombat();
    EXPECT_EQ(state().cameraMode, 9);
    // Two rounds of entering and leaving add only one pair of setups between them.
    EXPECT_EQ(link.setups, (std::vector<std::string>{"combat", "normal"}));
    link.setups.clear();
    root->LeaveCombat();
    EXPECT_TRUE(link.setups.empty()) << "leaving when not in combat does nothing";
}

TEST_F(RootCombatTest, EnteringCombatDrawsAHeldWeaponWithTheSequenceOfTheStealthMode)
{
    Foe* watcher = nullptr;
    // Much nearer than the watcher of the button test, which did get the event, so its silence
    // here is due to the weapon and not to the distance.
    Make({80, 0, 0}, &watcher);
    // The sword has no such animation, and the message about it names the sequence that was asked
    // for. That is how the test sees which one was picked.
    state().weapon.Set(Make({0, 0, 0}, nullptr, "sword"));
    state().flags |= MalrekState::WeaponCarried;
    root->EnterCombat();
    EXPECT_TRUE(state().flags & MalrekState::WeaponHeld);
    EXPECT_EQ(log.Count("Malrek's Current weapon doesn't have animation 'WEAPON_OUT_RUNNING::MALREK'"), 1)
        << log.All();
    EXPECT_TRUE(watcher->events.empty()) << "a player holding a weapon makes no combat event";
    root->LeaveCombat();

    state().stealthState = 1;
    // Leaving combat doesn't put the weapon away, so the bit is cleared by hand to have it drawn
    // again, now in stealth.
    state().flags &= ~uint32_t(MalrekState::WeaponHeld);
    root->EnterCombat();
    EXPECT_EQ(log.Count("Malrek's Current weapon doesn't have animation 'WEAPON_OUT_SILENT_RUNNING::MALREK'"), 1);
    root->LeaveCombat();

    root->EnterCombat();
    // The shorter text matches both earlier messages, one each, so a total of 2 means that the
    // third entry added none.
    EXPECT_EQ(log.Count("WEAPON_OUT"), 2) << "a drawn weapon is not drawn again";
}

TEST_F(RootCombatTest, ASwitchHoldsItsTargetForTenSecondsAndATargetOutOfTheFightIsDropped)
{
    Foe* foe = nullptr;
    Creature* target = Make({50, 0, 0}, &foe);
    state().SetCombatMode(true);
    state().engageTarget.Set(target);
    buttons.Hold(kLeftButton, true);
    // The only creature stands straight ahead, so the switch finds nobody and returns false. The
    // hold starts all the same, because a direction was asked for.
    EXPECT_FALSE(Behaviour().SwitchEngageTarget()) << "nobody is on the left";
    EXPECT_EQ(state().switchCountdown, MalrekState::kSwitchHold);
    EXPECT_EQ(state().switchCountdownCopy, MalrekState::kSwitchHold);

    buttons.Hold(kLeftButton, false);
    // The hold of the first half is ended and the target put back, so the second call starts
    // without a direction and without a running hold. The creature's state alone then decides that
    // the target is dropped.
    state().switchCountdown = 0.0f;
    state().engageTarget.Set(target);
    foe->state = 25;
    EXPECT_FALSE(Behaviour().SwitchEngageTarget());
    EXPECT_EQ(state().engageTarget.Get(), nullptr);
    EXPECT_EQ(state().switchCountdown, 0.0f) << "no switch, no hold";
}

TEST_F(RootCombatTest, TheTargetsDistanceScalesTheApproachAndTheConeFindsTheMostNearlyAhead)
{
    vyk::Vec3 scale;
    // Without a target the distance is -1 and the scale is left neutral at 1.
    EXPECT_EQ(Behaviour().TargetDistanceScale(&scale), -1.0f);
    EXPECT_EQ(scale, (vyk::Vec3{1, 1, 1}));
    Creature* target = Make({30, 0, 0});
    state().engageTarget.Set(target);
    EXPECT_EQ(Behaviour().TargetDistanceScale(&scale), 30.0f);
    // Only y is scaled, by distance over approach distance: 30 / 60 is 0.5. At 10 the quotient of
    // about 0.17 is raised to the minimum of 0.25, and at 80 it is held at 1.
    EXPECT_EQ(scale, (vyk::Vec3{1, 0.5f, 1}));
    target->SetPosition({10, 0, 0});
    Behaviour().TargetDistanceScale(&scale);
    EXPECT_EQ(scale.y, 0.25f) << "never below the minimum";
    target->SetPosition({80, 0, 0});
    Behaviour().TargetDistanceScale(&scale);
    EXPECT_EQ(scale.y, 1.0f);

    Creature* behind = Make({-20, 0, 0});
    Creature* aside = Make({20, 20, 0});
    // About 7 degrees off the axis, against 45 for the one aside. The high, far and unattackable
    // ones lie exactly on the axis and would win on angle, so each has to be ruled out by height,
    // range or type.
    Creature* ahead = Make({40, 5, 0});
    Creature* high = Make({40, 0, 80});
    Creature* far = Make({200, 0, 0});
    Foe* wall = nullptr;
    Creature* notAttackable = Make({40, 0, 0}, &wall);
    wall->type = 8;
    vyk::List<Creature*> listed;
    // The expected creature comes last and the player first, so taking the first entry or the
    // player would fail the check.
    for (Creature* c : {player, behind, aside, high, far, notAttackable, ahead})
        listed.PushBack(c);
    EXPECT_EQ(Behaviour().FindTargetInCone({1, 0, 0}, 100.0f, 50.0f, listed), ahead);
    vyk::List<Creature*> onlyBehind;
    onlyBehind.PushBack(behind);
    EXPECT_EQ(Behaviour().FindTargetInCone({1, 0, 0}, 100.0f, 50.0f, onlyBehind), nullptr);
}

TEST_F(RootCombatTest, ContactsAreTheCreaturesTouchingInFrontAndBehind)
{
    struct Case {
        const char* what;
        vyk::Vec3 at;
        bool combat;
        int32_t slot;
    };
    // In front, heights between -10 and 30 count, and both ends are already outside; behind, the
    // band becomes -30 to 10. The creature at the side is about 15.8 away, within the radius of
    // 20, so only the front limit keeps it out.
    const Case cases[] = {
        {"ahead within the radius", {15, 0, 0}, false, MalrekState::kContactFront},
        {"ahead beyond the radius", {30, 0, 0}, false, -1},
        {"ahead within the combat radius", {30, 0, 0}, true, MalrekState::kContactFront},
        {"ahead but too high", {15, 0, 30}, false, -1},
        {"ahead but too low", {15, 0, -10}, false, -1},
        {"to the side", {5, 15, 0}, false, -1},
        {"behind within the back radius", {-22, 0, 0}, false, MalrekState::kContactBack},
        {"behind beyond it", {-28, 0, 0}, false, -1},
        // Behind, the height band is turned over.
        {"behind and below", {-22, 0, -20}, false, MalrekState::kContactBack},
        {"behind but too high", {-22, 0, 10}, false, -1},
        {"behind but too low", {-22, 0, -30}, false, -1},
    };
    for (const Case& c : cases) {
        Creature* other = Make(c.at);
        // UpdateContacts looks at the sectors, which are filled by hand here with the creature and
        // its squared horizontal distance.
        const int32_t sector = c.at.x >= 0.0f ? MalrekState::kSectorFront : MalrekState::kSectorRear;
        state().sectors[sector].Add({WeakCreature(other), c.at.x * c.at.x + c.at.y * c.at.y});
        state().SetCombatMode(c.combat);
        root->UpdateContacts();
        // Both slots are checked, so a contact that lands in the wrong one fails too. A slot of -1
        // matches neither and expects both to be empty.
        for (int32_t slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(state().contacts[slot].creature.Get(), slot == c.slot ? other : nullptr)
                << c.what << " slot " << slot;
        }
        EXPECT_EQ(state().contactRadius, c.combat ? 40.0f : 20.0f);
        state().sectors[sector].Clear();
        tick->ScheduleCreatureForDeletion(other);
        tick->DeleteScheduledCreatures();
    }

    // A contact that goes on with the same creature keeps measuring it; another creature starts afresh.
    Creature* first = Make({15, 0, 0});
    Creature* second = Make({16, 0, 0});
    state().SetCombatMode(false);
    state().sectors[MalrekState::kSectorFront].Add({WeakCreature(first), 225.0f});
    root->UpdateContacts();
    // Set by hand as a mark: it survives an update that finds the same creature and is cleared
    // when another takes the slot.
    state().contacts[MalrekState::kContactFront].active = true;
    root->UpdateContacts();
    EXPECT_TRUE(state().contacts[MalrekState::kContactFront].active);
    state().sectors[MalrekState::kSectorFront].Clear();
    state().sectors[MalrekState::kSectorFront].Add({WeakCreature(second), 256.0f});
    root->UpdateContacts();
    EXPECT_EQ(state().contacts[MalrekState::kContactFront].creature.Get(), second);
    EXPECT_FALSE(state().contacts[MalrekState::kContactFront].active);
}

} // namespace combatRoot
