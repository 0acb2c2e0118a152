/*
 * Works out what the creatures around the player mean to it and keeps the answers in the shared
 * MalrekState. UpdateAwarenessPeriod drives the work: when the state's countdown has run out it
 * sorts the sensed creatures into sectors, asks them how aware they are, then searches for
 * something to interact with. The first two passes read the creature sensor, while the search
 * walks the tick's live creatures. SendEngage acts on the targets that search left in the state,
 * so it depends on the search having run. CanUseDarkGift stands apart and tests a button press
 * against the selected gift and the player's surroundings.
 */
#include "game/messages/ZR2Msg.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/behaviors/PlayerSwitches.h"
#include "game/player/gifts/DarkGift.h"
#include "game/player/root/MalrekTopLevelBehavior.h"
#include "game/player/state/MalrekTuning.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykRender/model/Model.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/query/CreatureQueries.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace malrek {

namespace {

// 45 and 135 degrees in radians. They cut the circle around the player into four quarters: front
// within 45 degrees to either side, rear from 135 degrees on, and one side sector between them on
// each side.
constexpr float kQuarterPi = 0.785398163f;
constexpr float kThreeQuarterPi = 2.35619449f;
// The look-at priority of an engaged creature; interaction targets and food look at priority 0.
constexpr int32_t kEngagedLookPriority = 15;
// The sensor kinds that do not count toward the music.
constexpr int32_t kQuietKinds[] = {2, 7};
// The music registers: in a fight, how near the nearest aware creature is, and how aware it is.
constexpr int32_t kFightRegister = 0;
// Runs from 127 at the player down to 0 at kNearnessRange and beyond; a creature 256 away gives
// 127 - 0.25 * 127 = 95.25, written as 95.
constexpr int32_t kNearnessRegister = 1;
constexpr int32_t kAwarenessRegister = 2;
constexpr float kNearnessRange = 1024.0f;
// The stealth surface lies within this probe under the player: its mask and flags, from 12 above to 36
// below.
constexpr uint32_t kStealthSurfaceMask = 128;
constexpr uint32_t kStealthSurfaceFlags = 2;
constexpr float kStealthProbeAbove = 12.0f;
constexpr float kStealthProbeBelow = 36.0f;
// What must be clear above the player for a super jump.
constexpr uint32_t kSuperJumpClearMask = 32;

// Indexed by creature type. Types 7 and 10 hold 0 and offer no interaction. Each other entry holds
// one flag, so the order in which FindInteraction tests the flags decides nothing until an entry
// combines several.
constexpr uint32_t kInteractionFlags[15] = {
    MalrekTopLevelBehavior::kInteractDyingFood, MalrekTopLevelBehavior::kInteractDyingFood,
    MalrekTopLevelBehavior::kInteractDyingFood, MalrekTopLevelBehavior::kInteractDyingFood,
    MalrekTopLevelBehavior::kInteractDyingFood, MalrekTopLevelBehavior::kInteractDyingFood,
    MalrekTopLevelBehavior::kInteractDyingFood, 0,
    MalrekTopLevelBehavior::kInteractUse,       MalrekTopLevelBehavior::kInteractUse,
    0,                                          MalrekTopLevelBehavior::kInteractPickup,
    MalrekTopLevelBehavior::kInteractUse,       MalrekTopLevelBehavior::kInteractPush,
    MalrekTopLevelBehavior::kInteractFood,
};

// Asked both with the sensor's kind of a creature and with the type the engage target reports, so
// the two must share one numbering.
bool IsQuietKind(int32_t kind)
{
    return std::find(std::begin(kQuietKinds), std::end(kQuietKinds), kind) != std::end(kQuietKinds);
}

// One interaction slot while the candidates are compared.
struct Slot {
    // Null while no candidate has taken the slot; the distance and priority below are then just
    // starting values to beat.
    Creature* creature = nullptr;
    float distanceSquared = FLT_MAX;
    int32_t priority = 0;

    // Priority outranks distance: priority 2 at squared distance 900 beats priority 1 at 100, and
    // only equal priorities compare distances. Against an empty slot any priority 0 candidate
    // nearer than FLT_MAX wins, but a negative priority never gets in. On a full tie the holder
    // stays.
    bool TakesOver(int32_t otherPriority, float otherDistance) const
    {
        return otherPriority > priority || (otherPriority == priority && otherDistance < distanceSquared);
    }
};

} // namespace

// A negative type or one past the table yields 0, which FindInteraction treats as nothing to
// interact with.
uint32_t MalrekTopLevelBehavior::InteractionFlags(int32_t type)
{
    return type >= 0 && type < int32_t(std::size(kInteractionFlags)) ? kInteractionFlags[type] : 0;
}

void MalrekTopLevelBehavior::UpdateAwarenessPeriod()
{
    // The countdown is only tested and rearmed here. The look-at choice below runs on every call,
    // so between passes it works with the targets of the last search. With interaction tests
    // suppressed those targets are not cleared either, since FindInteraction does the clearing.
    if (m_state.awarenessCountdown <= 0.0f) {
        m_state.awarenessCountdown = m_state.awarenessCountdownCopy = m_state.Tune()->awarenessPeriod;
        UpdateSectors();
        UpdateAwareness();
        if (!m_state.suppressInteractionTests)
            FindInteraction();
    }
    // With nobody engaged and nothing to use, the player looks at what it could feed on.
    if (m_state.engaged.Count() > 0 && m_state.engaged[0].Get())
        m_state.LookAt(m_state.engaged[0].Get(), kEngagedLookPriority);
    else if (Creature* target = m_state.interactionTarget.Get())
        m_state.LookAt(target, 0);
    else if (Creature* food = m_state.bloodSuckCandidate.Get())
        m_state.LookAt(food, 0);
    else
        m_state.LookAt(nullptr, 0);
}

// Without a sensor an empty list is still sorted, which empties the sectors instead of leaving old
// creatures in them.
void MalrekTopLevelBehavior::UpdateSectors()
{
    static const vyk::Array<CreatureSensor::Sensed> kNone;
    const CreatureSensor* sensor = m_state.Sensor();
    SortIntoSectors(sensor ? sensor->InRange() : kNone);
}

// Rebuilds the sectors from nothing. They are cleared before the player is looked up, so without a
// player they end up empty. Each living creature lands in one direction sector; a dead one is
// listed in the down sector as well.
void MalrekTopLevelBehavior::SortIntoSectors(const vyk::Array<CreatureSensor::Sensed>& sensed)
{
    for (vyk::Array<MalrekState::SectorEntry>& sector : m_state.sectors)
        sector.Clear();
    const Creature* player = Player();
    if (!player)
        return;
    float facing = player->Rotation().z;
    // While hugging a wall the player's sectors are turned by half a circle, so front and rear,
    // and the two sides, change places.
    if (m_state.flags & MalrekState::WallHugging)
        facing += vyk::kPi;
    // Keeps the sector ordered by rising squared distance. A creature at the same distance as one
    // already listed goes behind it, so ties keep the sensor's order.
    auto insert = [](vyk::Array<MalrekState::SectorEntry>& sector, Creature* creature, float key) {
        int32_t at = 0;
        while (at < sector.Count() && sector[at].distanceSquared <= key)
            ++at;
        sector.Insert(at, {WeakCreature(creature), key});
    };
    for (const CreatureSensor::Sensed& entry : sensed) {
        Creature* creature = entry.creature.Get();
        if (!creature)
            continue;
        const vyk::Vec3 d = creature->Position() - player->Position();
        // The plain difference can run past half a turn: a bearing of -3.0 against a facing of 3.0
        // gives -6.0, though the creature is only about 0.28 off. The sector limits below need the
        // wrapped angle.
        const float angle = MalrekState::WrapRelativeAngle(std::atan2(d.y, d.x) - facing);
        // Height is left out of the key, so the order is by distance on the ground plane, unlike
        // the awareness pass, which measures in three dimensions.
        const float key = d.x * d.x + d.y * d.y;
        // Rear is what remains when no test below matches, which includes angles of exactly 135
        // degrees; exactly 45 degrees still counts as front. With facing 0, a creature at offset
        // (0, 10) has angle 1.57 and goes to the positive side with key 100.
        int32_t sector = MalrekState::kSectorRear;
        if (std::fabs(angle) <= kQuarterPi)
            sector = MalrekState::kSectorFront;
        else if (angle > -kThreeQuarterPi && angle < -kQuarterPi)
            sector = MalrekState::kSectorNegative;
        else if (angle > kQuarterPi && angle < kThreeQuarterPi)
            sector = MalrekState::kSectorPositive;
        insert(m_state.sectors[sector], creature, key);
        if (entry.state == vyk::kDeadCreatureState)
            insert(m_state.sectors[MalrekState::kSectorDown], creature, key);
    }
}

// Without a sensor the pass still runs over an empty list, so the awareness values and music
// registers fall back to their resting values.
void MalrekTopLevelBehavior::UpdateAwareness()
{
    static const vyk::Array<CreatureSensor::Sensed> kNone;
    const CreatureSensor* sensor = m_state.Sensor();
    UpdateAwarenessAmong(sensor ? sensor->InRange() : kNone);
}

// Keeps two tallies of highest awareness and nearest squared distance: one over all creatures that
// answer, for the state, and one without the quiet kinds, for the music. The highest and the
// nearest may come from different creatures.
void MalrekTopLevelBehavior::UpdateAwarenessAmong(const vyk::Array<CreatureSensor::Sensed>& sensed)
{
    Creature* player = Player();
    int32_t highest = 0;
    float nearest = FLT_MAX;
    int32_t loudHighest = 0;
    float loudNearest = FLT_MAX;
    for (const CreatureSensor::Sensed& entry : sensed) {
        Creature* creature = entry.creature.Get();
        if (!creature || creature == player || !player)
            continue;
        QueryAwarenessMsg query;
        query.asker = player;
        // A creature that does not handle the query counts for neither tally, however near it is.
        if (!creature->HandleMsg(query))
            continue;
        const float distance = (creature->Position() - player->Position()).LengthSquared();
        highest = std::max(highest, query.awareness);
        nearest = std::min(nearest, distance);
        if (!IsQuietKind(entry.kind)) {
            loudHighest = std::max(loudHighest, query.awareness);
            loudNearest = std::min(loudNearest, distance);
        }
    }
    // Stored before the sound manager is looked up, so the state is current even without sound.
    // When nobody answered, awareness is 0 and the distance is the root of FLT_MAX, about 1.8e19,
    // so readers must take a huge value as nobody.
    m_state.highestAwareness = highest;
    m_state.awareDistance = std::sqrt(nearest);

    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!sounds)
        return;
    bool fighting = false;
    if (Creature* target = m_state.engageTarget.Get(); target && m_state.IsInCombatMode()) {
        CreatureTypeMsg type;
        target->HandleMsg(type);
        fighting = !IsQuietKind(type.type);
    }
    sounds->SetMusicRegister(kFightRegister, fighting ? 1 : 0);
    // The cap keeps the register at 0 or above: at 1024 or more, or with nobody loud around, 127 -
    // 127 = 0. Uncapped, the value would go negative before the conversion to uint8_t.
    const float distance = std::min(std::sqrt(loudNearest), kNearnessRange);
    sounds->SetMusicRegister(kNearnessRegister, uint8_t(127.0f - distance / kNearnessRange * 127.0f));
    // Clamped before the narrowing, as an awareness of 256 would otherwise wrap to 0.
    sounds->SetMusicRegister(kAwarenessRegister, uint8_t(std::clamp(loudHighest, 0, 255)));
}

// Fills one slot per kind of interaction with the best candidate, then picks the interaction
// target among pickup, use and push. Food is reported apart, as the blood-suck candidate, and
// never becomes the interaction target.
void MalrekTopLevelBehavior::FindInteraction()
{
    // Cleared before the early returns below, so that a search cut short leaves no target from an
    // earlier pass on offer.
    m_state.nearbyWeapon.Set(nullptr);
    m_state.nearbyInteractable.Set(nullptr);
    m_state.nearbyPushable.Set(nullptr);
    m_state.bloodSuckCandidate.Set(nullptr);
    m_state.interactionTarget.Set(nullptr);

    Creature* player = Player();
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (!player || !tick)
        return;
    // Without a selected gift nothing stands in the way.
    if (const DarkGift* gift = m_state.GetSelectedGift(); gift && !gift->IsReady() && !gift->CanUse())
        return;
    if (m_state.flags & (MalrekState::WallHugging | MalrekState::ActionLock))
        return;
    if (IsBehavior("b_bloodsuck") || IsBehavior("b_bloodsuckfinish"))
        return;

    const MalrekTuning& tune = *m_state.Tune();
    const MalrekEngageData data(m_state.ClassData());
    const bool oldPlayer = OldMalrekSwitch();
    // The order matters: the final choice loops from kPickup or kUse up to kPush, so food has to
    // stay behind them.
    enum { kPickup, kUse, kPush, kFood, kSlotCount };
    Slot slots[kSlotCount];
    const vyk::Vec3 at = player->Position();
    const float heading = player->Rotation().z;
    Creature* weapon = m_state.weapon.Get();

    // A return inside this lambda passes over one creature only; the walk goes on with the next.
    tick->LiveCreatures().ForEach([&](Creature* creature) {
        if (creature == player || creature == weapon || creature->HasFlags(Creature::kScheduledForDeletion))
            return;
        CreatureTypeMsg typeQuery;
        creature->HandleMsg(typeQuery);
        const uint32_t flags = InteractionFlags(typeQuery.type);
        const vyk::Vec3 d = creature->Position() - at;
        int32_t slot = -1;
        if (flags & kInteractPickup) {
            // A weapon whose model is busy is passed over; one without a model is not held back by
            // this test.
            if (const vyk::Model* model = creature->GetCreatureModel(); model && model->IsBusy())
                return;
            slot = kPickup;
        } else if (flags & kInteractUse) {
            slot = kUse;
        } else if (flags & kInteractPush) {
            slot = kPush;
        } else if (flags & kInteractFood) {
            slot = kFood;
        } else if (flags & kInteractDyingFood) {
            CreatureStateMsg stateQuery;
            creature->HandleMsg(stateQuery);
            // Creatures of the dying-food types count only in one of the out-of-fight states, and
            // must then also answer the feeding query with 1.
            if (std::find(std::begin(MalrekState::kOutOfFightStates), std::end(MalrekState::kOutOfFightStates),
                          stateQuery.state) == std::end(MalrekState::kOutOfFightStates))
                return;
            BloodSuckQueryMsg feeding;
            if (!creature->HandleMsg(feeding) || feeding.answer != 1)
                return;
            IsChainedMsg chained;
            // A creature that answers the chained query is food only from farther away than
            // ChainedDistance, measured in three dimensions; at exactly that distance it is still
            // refused.
            if (creature->HandleMsg(chained) && !(d.Length() > data.ChainedDistance()))
                return;
            slot = kFood;
        }
        if (slot < 0 || (slot == kFood && !feedingAllowed))
            return;

        // Range is flat and compared squared, so interactionRangeSquared must hold the square of
        // the reach. Height has its own limits below, which need not be the same upward and
        // downward.
        const float distanceSquared = d.x * d.x + d.y * d.y;
        if (!(distanceSquared < tune.interactionRangeSquared))
            return;
        if (d.z < -data.InteractionHeightBelow() || d.z > data.InteractionHeightAbove())
            return;
        const float angle = MalrekState::WrapRelativeAngle(std::atan2(d.y, d.x) - heading);
        // Pickups may lie in any direction, even behind the player; everything else must be within
        // interactionAngle to either side of the heading.
        if (slot != kPickup && std::fabs(angle) > tune.interactionAngle)
            return;
        // The object has the last word: it says whether it can be interacted with now and supplies
        // the priority the slots compare. One that does not handle the message is reported and
        // left out.
        InteractTestMsg test;
        test.player = player;
        test.object = creature;
        if (!creature->HandleMsg(test)) {
            DebugPrint("Object '%s' not handling InteractMsg, tell a programmer\n", creature->Name().CText());
            return;
        }
        if (!test.interactable)
            return;
        // Asked last, for candidates that passed everything else. Things to use are exempt and can
        // be offered without a clear line to them.
        if (!(flags & kInteractUse) && !vyk::HasLineOfSight(player, creature))
            return;
        if (slots[slot].TakesOver(test.priority, distanceSquared))
            slots[slot] = {creature, distanceSquared, test.priority};
    });

    // With the old-player switch on, the weapon slot keeps the null set at the top, and the choice
    // of target below skips pickups too.
    if (!oldPlayer)
        m_state.nearbyWeapon.Set(slots[kPickup].creature);
    m_state.nearbyInteractable.Set(slots[kUse].creature);
    m_state.nearbyPushable.Set(slots[kPush].creature);
    // The pushable in reach, which the push behaviours hold on to; searches cut short leave it as it was.
    m_state.pushTarget.Set(slots[kPush].creature);
    m_state.bloodSuckCandidate.Set(slots[kFood].creature);
    const Slot* best = nullptr;
    // The slots compete by the same rule as the candidates did. On equal priority and distance the
    // earlier slot wins, so a pickup goes before a use and a use before a push.
    for (int32_t slot = oldPlayer ? kUse : kPickup; slot <= kPush; ++slot)
        if (slots[slot].creature && (!best || best->TakesOver(slots[slot].priority, slots[slot].distanceSquared)))
            best = &slots[slot];
    m_state.interactionTarget.Set(best ? best->creature : nullptr);
}

// Does nothing in combat mode or in a stealth area. Otherwise both the interaction target and the
// feeding candidate are told, if present.
void MalrekTopLevelBehavior::SendEngage()
{
    Creature* player = Player();
    if (m_state.IsInCombatMode() || m_state.inStealthArea)
        return;
    for (Creature* engaged : {m_state.interactionTarget.Get(), m_state.bloodSuckCandidate.Get()}) {
        if (!engaged)
            continue;
        EngageMsg engage;
        engage.player = player;
        engaged->HandleMsg(engage);
    }
}

// Three outcomes: true when the gift may start, a silent false when there is no valid try, and a
// false with sound and OnUseFailed when the try fails. A usable non-fighting gift refused for
// combat mode is a silent false.
bool MalrekTopLevelBehavior::CanUseDarkGift()
{
    Creature* player = Player();
    DarkGift* gift = m_state.GetSelectedGift();
    // Without a fresh press of the gift button no try is made, so a gift that is unavailable does
    // not play its failure sound on each call.
    if (!player || !m_state.input || !(m_state.input->Digital(kGiftButton) & vyk::DigitalPressed) ||
        m_state.IsCombatBlocked() || !gift || gift->IsInUse())
        return false;
    const bool combat = m_state.IsInCombatMode();
    const bool ready = gift->CanUse();
    bool usable = ready;
    switch (gift->GetKind()) {
    case kDarkGiftStealth:
        if (usable) {
            const vyk::Vec3 at = player->Position();
            const vyk::Vec3 above{at.x, at.y, at.z + kStealthProbeAbove};
            vyk::Vec3 below{at.x, at.y, at.z - kStealthProbeBelow};
            // Stealth needs more than the gift's own consent: stealthState must not be 1 and the
            // line from 12 above to 36 below the player must meet a stealth surface. Missing
            // either counts as a failed try.
            usable = m_state.stealthState != 1 &&
                     vyk::ProbeLine(above, &below, player, nullptr, kStealthSurfaceMask, kStealthSurfaceFlags);
        }
        if (usable)
            return !combat;
        break;
    case kDarkGiftSuperJump:
        if (usable) {
            const MalrekEngageData data(m_state.ClassData());
            const vyk::Vec3 at = player->Position();
            // Here a hit means failure: the sphere above the player must touch nothing in the
            // mask, or there is no room to jump.
            usable = !vyk::ProbeSphere({at.x, at.y, at.z + data.SuperJumpTestHeight()}, data.SuperJumpTestRadius(),
                                       player, kSuperJumpClearMask);
        }
        if (usable)
            return !combat;
        break;
    case kDarkGiftCharm:
    case kDarkGiftTelekinesis:
        if (usable)
            return !combat;
        break;
    case kDarkGiftRupture:
    case kDarkGiftSpeed:
    case kDarkGiftFury:
        // These gifts are for fighting: outside combat mode the press fails aloud.
        if (usable && combat)
            return true;
        break;
    default:
        return false;
    }
    // Reached when the gift refused, its surroundings test failed, or a fighting gift was tried
    // outside combat mode. An empty sound name skips the sound, but the gift is told of the
    // failure either way.
    const char* sound = MalrekEngageData(m_state.ClassData()).GiftUnavailableSound();
    if (*sound)
        PlaySoundAtCreature(sound);
    gift->OnUseFailed();
    return false;
}

} // namespace malrek
