/*
 * Switches the player's combat mode on and off and picks the creatures in contact ahead and
 * behind. UpdateCombatMode drives it: a reaction rule decides whether combat holds, EnterCombat
 * and LeaveCombat change weapon, camera and turning to match, and a countdown bridges the time
 * between the rule failing and combat ending. UpdateContacts runs last, since the mode just
 * settled chooses the front radius. That radius, the height band and the timeout are read from the
 * tune, which ApplyEngageTune fills from the class data, so it has to run before the updates.
 */
#include "game/messages/ZR2Msg.h"
#include "game/player/camera/PlayerCameraLink.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/react/ReactRuleSet.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/query/CreatureQueries.h"

#include <algorithm>
#include <cmath>

namespace malrek {

namespace {

// Asks the creature for its state by message and looks it up in the list. UpdateContacts drops a
// creature for which this is true.
bool OutOfFight(Creature* creature)
{
    CreatureStateMsg query;
    creature->HandleMsg(query);
    return std::find(std::begin(MalrekState::kOutOfFightStates), std::end(MalrekState::kOutOfFightStates),
                     query.state) != std::end(MalrekState::kOutOfFightStates);
}

// The x component of the unit direction of d in the frame turned by the heading.
float ForwardPart(const vyk::Vec3& d, float heading)
{
    // The length includes height, so a creature above or below scores lower: at heading 0, d = (3,
    // 0, 4) gives 3 / 5 = 0.6.
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The negated test also catches a NaN length, besides the zero length of two creatures on one
    // spot.
    if (!(length > 0.0f))
        return 0.0f;
    return (d.x * std::cos(heading) + d.y * std::sin(heading)) / length;
}

} // namespace

bool MalrekTopLevelBehavior::ActionHoldsNow(int32_t action)
{
    // Without a rule set no action holds, so combat is not entered and one already running times
    // out.
    const ReactRuleSet* rules = ReactRuleSet::Instance();
    return rules && ReactTest::EvaluateNow(rules->Action(action), m_state, SubBehavior());
}

void MalrekTopLevelBehavior::ApplyEngageTune()
{
    const MalrekEngageRecord record = MalrekEngageData(m_state.ClassData()).Record();
    MalrekTuning& tune = *m_state.Tune();
    tune.engageHeightHigh = record.engageHeightHigh;
    tune.engageHeightLow = record.engageHeightLow;
    tune.combatTimeout = record.combatTimeout;
    tune.approachDistance = record.approachDistance;
    tune.approachMinScale = record.approachMinScale;
    tune.contactRadius = record.contactRadius;
    tune.combatContactRadius = record.combatContactRadius;
    tune.contactUpperHeight = record.contactUpperHeight;
    tune.contactLowerHeight = record.contactLowerHeight;
    // The record holds degrees and the tune radians: 90 becomes about 1.571.
    tune.interactionAngle = record.interactionAngle * kDegreesToRadians;
    tune.awarenessPeriod = record.awarenessPeriod;
}

void MalrekTopLevelBehavior::EnterCombat()
{
    Creature* player = Player();
    // Nearby creatures hear of the fight only if the player is outside stealth state 1 and carries
    // no weapon.
    if (m_state.stealthState != 1 && !(m_state.flags & MalrekState::WeaponCarried)) {
        InterestingEventMsg event;
        event.source = player;
        event.kind = kCombatEvent;
        event.loudness = m_state.GetStealthFactor();
        vyk::BroadcastMsgToCreatures(event, player);
    }
    // Selected before combat mode is on, so no target is set until a player behaviour switches.
    m_state.SelectEngageTarget(0.0f);
    // Hugging a wall keeps its own camera and turning flags; LeaveCombat makes the same exception
    // for the camera.
    if (!(m_state.flags & MalrekState::WallHugging)) {
        m_state.flags &= ~uint32_t(MalrekState::BlockTurn);
        m_state.flags |= MalrekState::CombatTurn;
        PlayerCameraLink::Get()->SelectCameraSetup("combat");
        m_state.cameraMode = ActionHoldsNow(kActionFaceSnarl) ? MalrekState::kCameraSnarl : MalrekState::kCameraCombat;
    }
    // WeaponHeld is set together with the sequence, so a weapon already in hand is not drawn a
    // second time.
    if ((m_state.flags & MalrekState::WeaponCarried) && !(m_state.flags & MalrekState::WeaponHeld)) {
        m_state.flags |= MalrekState::WeaponHeld;
        m_state.PlayWeaponSequence(m_state.stealthState == 1 ? kWeaponOutSilent : kWeaponOutRunning,
                                   MalrekState::kWeaponLayer, true);
    }
    m_state.SetCombatMode(true);
}

void MalrekTopLevelBehavior::LeaveCombat()
{
    // UpdateCombatMode calls this only in combat; the test makes a call from elsewhere harmless to
    // camera and weapon.
    if (!m_state.IsInCombatMode())
        return;
    m_state.engageTarget.Set(nullptr);
    if (!(m_state.flags & MalrekState::WallHugging)) {
        PlayerCameraLink::Get()->SelectCameraSetup("normal");
        m_state.cameraMode = MalrekState::kCameraNormal;
    }
    const uint32_t drawn = MalrekState::WeaponCarried | MalrekState::WeaponHeld;
    // Both bits must be set: a weapon that is carried but not in hand has nothing to put away.
    if ((m_state.flags & drawn) == drawn)
        m_state.PutWeaponAway(true);
    m_combatTimerRunning = false;
    m_state.SetCombatMode(false);
}

void MalrekTopLevelBehavior::UpdateCombatMode(float dt)
{
    if (m_combatTestSuspended || m_state.IsCombatBlocked())
        return;
    const DarkGift* gift = m_state.GetSelectedGift();
    // While one of these two gifts is selected but not in use, the whole update stands still,
    // countdown and contacts included.
    if (gift && !gift->IsInUse() && (gift->GetKind() == kDarkGiftSuperJump || gift->GetKind() == kDarkGiftCharm))
        return;
    const float timeout = m_state.Tune()->combatTimeout;
    if (ActionHoldsNow(kActionCombatHold)) {
        if (!m_state.IsInCombatMode())
            EnterCombat();
        // Each frame on which the rule holds refills the timer. A countdown already started stays
        // marked as running, so the next failing frame subtracts from the full timeout at once.
        if (m_state.IsInCombatMode())
            m_combatTimer = m_combatTimeout = timeout;
    } else if (m_state.IsInCombatMode()) {
        // The first failing frame only starts the countdown. With a timeout of 3 and a dt of 0.5,
        // that frame leaves the timer at 3 and the sixth one after it reaches 0 and ends combat.
        if (m_combatTimerRunning) {
            m_combatTimer -= dt;
            if (m_combatTimer <= 0.0f)
                LeaveCombat();
        } else {
            m_combatTimer = m_combatTimeout = timeout;
            m_combatTimerRunning = true;
        }
    }
    UpdateContacts();
}

void MalrekTopLevelBehavior::UpdateContacts()
{
    Creature* player = Player();
    const MalrekTuning& tune = *m_state.Tune();
    const MalrekEngageData data(m_state.ClassData());
    const float radius = m_state.IsInCombatMode() ? tune.combatContactRadius : tune.contactRadius;
    m_state.contactRadius = radius;
    // Both stay null without a player, so the loop at the end then clears both contacts.
    Creature* found[2] = {nullptr, nullptr};
    if (player) {
        const vyk::Vec3 at = player->Position();
        const float heading = player->Rotation().z;
        const float limit = data.ContactFrontLimit();
        // The last creature of the sector within reach ahead of the player (side 1) or behind it (side
        // -1); behind, the height band is turned over.
        const auto contactIn = [&](int32_t sector, float reach, float side) {
            Creature* contact = nullptr;
            for (const MalrekState::SectorEntry& entry : m_state.sectors[sector]) {
                Creature* other = entry.creature.Get();
                // A cheap first cut at twice the reach, before any message is sent: a reach of 3
                // drops entries above 36. The exact distance is tested below.
                if (!other || entry.distanceSquared > 4.0f * reach * reach)
                    continue;
                if (!vyk::IsAttackableCreature(other) || OutOfFight(other))
                    continue;
                const vyk::Vec3 d = other->Position() - at;
                // With a lower height of 2 and an upper of 5, a creature ahead may be from -2 to 5
                // above the player, one behind from -5 to 2.
                const float up = side * d.z;
                if (-tune.contactLowerHeight < up && up < tune.contactUpperHeight &&
                    std::sqrt(d.x * d.x + d.y * d.y) <= reach && side * ForwardPart(d, heading) > limit)
                    contact = other;
            }
            return contact;
        };
        found[MalrekState::kContactFront] = contactIn(MalrekState::kSectorFront, radius, 1.0f);
        found[MalrekState::kContactBack] = contactIn(MalrekState::kSectorRear, data.ContactBackRadius(), -1.0f);
    }
    for (int32_t slot = 0; slot < 2; ++slot) {
        MalrekState::Contact& contact = m_state.contacts[slot];
        // Another creature's motion is measured from its own position, not the last one's.
        if (contact.creature.Get() != found[slot])
            contact.active = false;
        contact.creature.Set(found[slot]);
    }
}

} // namespace malrek
