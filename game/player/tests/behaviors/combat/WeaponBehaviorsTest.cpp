/*
 * Checks how the player draws, puts away, picks up and drops a weapon, following each behavior
 * from its start to the behavior it hands over to. The shared state carries the weapon, its
 * carried and held flags and the pick-up or drop requests, and those requests let a draw lead on
 * to the action that needed it. Weapons are fixture foes that record the sequences, states and
 * pulls they were given. Clips are ended by hand, so a test can look at the state before and
 * after, and removing the behavior runs the clean-up that several cases depend on.
 */
#include "game/player/behaviors/combat/WeaponBehaviors.h"

#include "game/player/tests/behaviors/ActionFixture.h"
#include "tests/support/LogCapture.h"

#include <string>
#include <vector>

namespace {

using malrek::CombatAwayWeaponBehavior;
using malrek::CombatDrawWeaponBehavior;
using malrek::DropWeaponBehavior;
using malrek::MalrekState;
using malrek::PickupWeaponBehavior;
using vyk::Vec3;

class WeaponBehaviorsTest : public ActionFixture {
protected:
    // A weapon on the player's back: carried, not drawn.
    Foe* Sheathed(std::set<std::string> keys)
    {
        Foe* weapon = HoldWeapon(std::move(keys));
        // HoldWeapon gives a drawn weapon; clearing only the held flag sheathes it while it stays
        // the player's weapon.
        state->flags &= ~uint32_t(MalrekState::WeaponHeld);
        return weapon;
    }
    // The caller must pass a real pointer for the creature, as it is read back to make the weapon
    // the nearby one that a pick-up looks for.
    Foe* Lying(const Vec3& at, Creature** creature)
    {
        Foe* weapon = FoeAt(at, creature);
        state->nearbyWeapon.Set(*creature);
        weapon->interactSequence = SequenceHandle();
        return weapon;
    }
};

TEST_F(WeaponBehaviorsTest, ADrawPlaysTheDrawThenTheInHandPoseAndGoesOnByWhatWasAsked)
{
    struct Case {
        const char* name;
        uint32_t requests;
        int32_t type;
        bool stealth;
        const char* key;
        const char* next;
        int32_t events;
    };
    // Type 9 leads to the ranged aim, and stealth picks the silent sequence. Draws made for a
    // pick-up or a drop lead to that behavior and raise no event, while a draw for its own sake
    // raises one, even in stealth.
    const std::vector<Case> cases = {
        {"the stance", 0, 0, false, "WEAPON_OUT::MALREK", "b_combatmove", 1},
        {"a ranged weapon", 0, 9, false, "WEAPON_OUT::MALREK", "b_rangedcombataim", 1},
        {"silently in stealth", 0, 0, true, "WEAPON_OUT_SILENT::MALREK", "b_combatmove", 1},
        {"a pick-up", MalrekState::PickupRequested, 0, false, "WEAPON_OUT::MALREK", "b_pickupweapon", 0},
        {"a drop", MalrekState::DropRequested, 0, false, "WEAPON_OUT::MALREK", "b_dropweapon", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a new bystander, so its event count starts from nothing.
        Creature* watcher = nullptr;
        Foe* watching = FoeAt({500.0f, 0.0f, 0.0f}, &watcher);
        Foe* weapon = Sheathed({c.key, "WEAPON_IN_HAND::MALREK"});
        weapon->type = c.type;
        state->flags |= c.requests;
        state->stealthState = c.stealth;
        // Starts from a location other than 7, so that the reset to 7 during the draw can be seen.
        state->incomingAttack.param = 2;
        Begin<CombatDrawWeaponBehavior>();
        // Only the draw has been asked for at this point; the in-hand pose waits for the clip to
        // end.
        EXPECT_EQ(weapon->asked, std::vector<std::string>{c.key});
        EXPECT_EQ(int32_t(watching->events.size()), c.events);
        EndAnimation();
        EXPECT_EQ(weapon->asked.back(), "WEAPON_IN_HAND::MALREK");
        EXPECT_EQ(state->incomingAttack.param, 7);
        EXPECT_EQ(Pending(), c.next);
        player->SetTopBehavior(nullptr);
        // The requests are cleared as the draw ends. If they stayed set, a later draw would go off
        // to a pick-up or drop nobody asked for.
        EXPECT_EQ(state->flags & (MalrekState::PickupRequested | MalrekState::DropRequested), 0u);
        // Ending the behavior must not ask for the in-hand pose a second time.
        EXPECT_EQ(weapon->asked.size(), 2u);
        state->stealthState = 0;
    }
}

// The weapon has both sequences, so the empty list shows they were skipped because it was already
// drawn, not because they were lacking.
TEST_F(WeaponBehaviorsTest, DrawingADrawnWeaponGoesStraightToTheStance)
{
    Foe* weapon = HoldWeapon({"WEAPON_OUT::MALREK", "WEAPON_IN_HAND::MALREK"});
    Begin<CombatDrawWeaponBehavior>();
    EXPECT_EQ(Pending(), "b_combatmove");
    player->SetTopBehavior(nullptr);
    EXPECT_TRUE(weapon->asked.empty());
}

TEST_F(WeaponBehaviorsTest, PuttingAwayPlaysTheAwaySequenceOrReadiesWithoutADrawnWeapon)
{
    Begin<CombatAwayWeaponBehavior>();
    EXPECT_EQ(Pending(), "b_ready");
    player->SetTopBehavior(nullptr);

    Foe* weapon = HoldWeapon({"WEAPON_AWAY::MALREK"});
    Begin<CombatAwayWeaponBehavior>();
    EXPECT_EQ(weapon->asked, std::vector<std::string>{"WEAPON_AWAY::MALREK"});
    // With a drawn weapon the hand-over waits for the clip; without one it is pending at once.
    EXPECT_EQ(Pending(), "");
    EndAnimation();
    EXPECT_EQ(Pending(), "b_ready");
}

TEST_F(WeaponBehaviorsTest, APickUpWithoutAWeaponInReachReadiesAndLocksNothing)
{
    LogCapture log;
    Begin<PickupWeaponBehavior>();
    EXPECT_EQ(log.Count("Malrek got null nearby weapon in PickupWeaponBehavior"), 1);
    EXPECT_EQ(Pending(), "b_ready");
    // Checked while the behavior is still on the player, so the lock was never taken, rather than
    // taken and released.
    EXPECT_FALSE(state->flags & MalrekState::ActionLock);
    EXPECT_TRUE(AttacksAllowed());
}

// The carried weapon is sent to the place and orientation of the lying one, while the lying one is
// drawn to a bone of the player. The state has no weapon in between.
TEST_F(WeaponBehaviorsTest, APickUpSwapsTheCarriedWeaponForTheOneInReach)
{
    Foe* old = Sheathed({});
    // Taken before the pick-up starts, because the state's weapon is emptied by it.
    Creature* oldCreature = state->weapon.Get();
    Creature* lying = nullptr;
    Foe* taken = Lying({20.0f, 5.0f, 0.0f}, &lying);
    // A turn of one radian makes the expected orientation differ from identity, whose w is 1; here
    // w would be about 0.878, the cosine of half the angle.
    lying->SetRotation({0.0f, 0.0f, 1.0f});
    state->flags |= MalrekState::WeaponEmpowered;
    Begin<PickupWeaponBehavior>();
    EXPECT_EQ(taken->timeClasses, std::vector<int32_t>{2});
    ASSERT_EQ(old->attracts.size(), 1u);
    // Mode 2 goes with a fixed position and orientation, mode 1 below with a bone on a target
    // creature.
    EXPECT_EQ(old->attracts[0].mode, 2);
    EXPECT_EQ(old->attracts[0].position.x, 20.0f);
    EXPECT_EQ(old->attracts[0].position.y, 5.0f);
    EXPECT_NE(old->attracts[0].orientation.w, 1.0f);
    ASSERT_EQ(taken->attracts.size(), 1u);
    EXPECT_EQ(taken->attracts[0].mode, 1);
    EXPECT_EQ(taken->attracts[0].bone, 201);
    EXPECT_EQ(taken->attracts[0].target, player);
    EXPECT_EQ(taken->interactors, std::vector<Creature*>{player});
    EXPECT_EQ(animation->Played(0), 1);
    EXPECT_EQ(state->weapon.Get(), nullptr);
    EXPECT_NE(oldCreature, nullptr);
    EXPECT_FALSE(state->flags & (MalrekState::WeaponCarried | MalrekState::WeaponEmpowered));
    EXPECT_TRUE(state->flags & MalrekState::WeaponRegionless);
    EXPECT_TRUE(state->flags & MalrekState::ActionLock);
    EXPECT_FALSE(AttacksAllowed());
    // The action lock and the ban on attacks last as long as the behavior and are lifted by its
    // end, even though the clip never finished here.
    player->SetTopBehavior(nullptr);
    EXPECT_FALSE(state->flags & MalrekState::ActionLock);
    EXPECT_TRUE(AttacksAllowed());
    EXPECT_EQ(state->pickupCandidate.Get(), lying) << "the take's link event takes it up";
    EXPECT_TRUE(taken->fades.empty()) << "out of stealth";
}

// Taken up in stealth, the weapon fades as the player did.
TEST_F(WeaponBehaviorsTest, AWeaponTakenInStealthFadesWithThePlayer)
{
    Creature* lying = nullptr;
    Foe* taken = Lying({20.0f, 5.0f, 0.0f}, &lying);
    // Stealth is set before the start, since the fade is already expected once the behavior has
    // begun.
    state->stealthState = 1;
    Begin<PickupWeaponBehavior>();
    ASSERT_EQ(taken->fades.size(), 1u);
    const vyk::Vec4 colour = state->StealthColour();
    EXPECT_EQ(taken->fades[0].x, colour.x);
    EXPECT_EQ(taken->fades[0].w, colour.w);
}

// Two things must both have happened before the pick-up moves on: the clip has ended and the
// weapon has arrived.
TEST_F(WeaponBehaviorsTest, ATakenWeaponIsDrawnInCombatAndPutAwayOutOfIt)
{
    struct Case {
        bool combat;
        const char* next;
        std::vector<int32_t> states;
    };
    for (const Case& c : std::vector<Case>{{true, "b_combatmove", {1}}, {false, "b_ready", {}}}) {
        SCOPED_TRACE(c.next);
        state->SetCombatMode(c.combat);
        Creature* lying = nullptr;
        Foe* taken = Lying({20.0f, 0.0f, 0.0f}, &lying);
        Begin<PickupWeaponBehavior>();
        animation->stepResult = PickupWeaponBehavior::kClipEnded;
        Frame();
        // The clip's end is reported for a single frame. The pick-up has to remember it, as the
        // later frame that moves on no longer reports it.
        animation->stepResult = 0;
        EXPECT_EQ(Pending(), "");
        // The weapon reaches the hand.
        state->weapon.Set(lying);
        state->flags |= MalrekState::WeaponCarried;
        Frame();
        EXPECT_EQ(Pending(), c.next);
        EXPECT_EQ(taken->weaponStates, c.states);
        player->SetTopBehavior(nullptr);
        // Otherwise the second row would start with a carried weapon and become a swap.
        state->flags &= ~uint32_t(MalrekState::WeaponCarried);
        state->weapon.Set(nullptr);
    }
}

TEST_F(WeaponBehaviorsTest, DroppingASheathedWeaponDrawsItFirst)
{
    Foe* weapon = Sheathed({});
    Begin<DropWeaponBehavior>();
    EXPECT_EQ(Pending(), "b_combatdrawweapon");
    // The request is what brings the draw back to the drop once the weapon is in hand.
    EXPECT_TRUE(state->flags & MalrekState::DropRequested);
    EXPECT_TRUE(weapon->timeClasses.empty());
    player->SetTopBehavior(nullptr);
    // Ending this drop keeps the weapon, unlike ending one that began with the weapon drawn,
    // because the letting go had not started.
    EXPECT_NE(state->weapon.Get(), nullptr);
}

TEST_F(WeaponBehaviorsTest, TheDrawnWeaponIsLetGoAtTheReleaseOrWhenTheDropIsCutShort)
{
    for (bool released : {true, false}) {
        SCOPED_TRACE(released);
        Foe* weapon = HoldWeapon({});
        weapon->interactSequence = SequenceHandle();
        auto* drop = Begin<DropWeaponBehavior>();
        EXPECT_EQ(weapon->timeClasses, std::vector<int32_t>{3});
        // The count runs on across both passes, so one play per drop reads as 1 and then 2.
        EXPECT_EQ(animation->Played(0), released ? 1 : 2);
        if (released) {
            WeaponLinkMsg link;
            // The link message is the moment of release: the weapon leaves the state before the
            // clip has ended.
            drop->HandleWeaponLink(link);
            EXPECT_EQ(state->weapon.Get(), nullptr);
            EndAnimation();
            EXPECT_EQ(Pending(), "b_ready");
        }
        player->SetTopBehavior(nullptr);
        EXPECT_EQ(state->weapon.Get(), nullptr);
        // State 6 is sent exactly once in both passes, so ending the behavior after a release does
        // not drop the weapon again.
        EXPECT_EQ(weapon->weaponStates, std::vector<int32_t>{6});
        EXPECT_FALSE(state->flags & (MalrekState::WeaponCarried | MalrekState::WeaponHeld));
    }
}

TEST_F(WeaponBehaviorsTest, AWeaponThatDoesNotAnswerTheDropIsStillDropped)
{
    Foe* weapon = HoldWeapon({});
    // The weapon leaves the start message unanswered; the drop reports it and still lets go when
    // it ends.
    weapon->answersInteract = false;
    LogCapture log;
    Begin<DropWeaponBehavior>();
    EXPECT_EQ(log.Count("Malrek's weapon to interact with doesn't handle StartInteractMsg"), 1);
    player->SetTopBehavior(nullptr);
    EXPECT_EQ(state->weapon.Get(), nullptr);
}

TEST_F(WeaponBehaviorsTest, AWeaponDeletedWhileItIsTakenEndsThePickUpWithoutIt)
{
    state->SetCombatMode(true);
    Creature* lying = nullptr;
    Lying({20.0f, 0.0f, 0.0f}, &lying);
    auto* pickup = Begin<PickupWeaponBehavior>();
    state->nearbyWeapon.Set(nullptr);
    // The creature is deleted in the middle of the pick-up, and the behavior's handle must then
    // read null.
    tick->ScheduleCreatureForDeletion(lying);
    tick->DeleteScheduledCreatures();
    EXPECT_EQ(pickup->newWeapon.Get(), nullptr);
    // Only the flag is set and no weapon is put in the state, so the pick-up goes on by the flag
    // and does not need the deleted creature.
    state->flags |= MalrekState::WeaponCarried;
    animation->stepResult = PickupWeaponBehavior::kClipEnded;
    Frame();
    EXPECT_EQ(Pending(), "b_combatmove");
}

} // namespace
