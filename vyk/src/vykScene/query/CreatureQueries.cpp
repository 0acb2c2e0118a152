/*
 * Answers questions about creatures: which ones a viewer sees or hears, which lie near a point,
 * and which have a given type, state or top-level behaviour. State, type and attackability come
 * from the callbacks installed through SetCreatureQuestions; while one is missing, its question
 * goes unanswered. List queries run a Filter through FilterCreatures, which puts the highest score
 * first, and they chain by feeding one result list to the next. Queries over the live creatures
 * start from the CreatureTick instance and find nothing without it. The region keeper behaviour,
 * message broadcasts and push-side tests build on the same creature data.
 */
#include "vykScene/query/CreatureQueries.h"

#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/LineOfSight.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/world/CellRoute.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace vyk {

namespace {

// The category bits of creature types 0 to 14.
constexpr uint32_t kTypeCategories[15] = {0, 1, 1, 1, 1, 1, 1, 0, 2, 2, 0, 4, 8, 16, 0};
// Sound travels between points this high above the two creatures.
constexpr float kHearingHeight = 60.0f;

CreatureQuestions s_questions;
BehaviorCreator s_playerTopCreator = nullptr;

// Only the low five bits of the value choose the bit, which keeps the shift below 32: 33 tests bit
// 1 and -1 tests bit 31.
bool MaskHasBit(uint32_t mask, int32_t value)
{
    return (mask >> (uint32_t(value) & 31u)) & 1u;
}

float DistanceBetween(const Creature* a, const Creature* b)
{
    return (b->Position() - a->Position()).Length();
}

float Heading(const Creature* creature)
{
    return creature->Rotation().z;
}

template <typename Visit>
void ForEachLiveCreature(Visit visit)
{
    if (CreatureTick* tick = CreatureTick::Instance())
        tick->LiveCreatures().ForEach(visit);
}

} // namespace

void SetCreatureQuestions(const CreatureQuestions& questions)
{
    s_questions = questions;
}

const CreatureQuestions& GetCreatureQuestions()
{
    return s_questions;
}

// False when no callback is installed or when the callback returns false. With no callback the
// answer keeps the values it was built with, and callers that ignore the result go on with those.
bool AskCreatureState(Creature* creature, CreatureStateAnswer* answer)
{
    return s_questions.askState && s_questions.askState(creature, answer);
}

bool AskCreatureType(Creature* creature, int32_t* type)
{
    return s_questions.askType && s_questions.askType(creature, type);
}

// The score is the negated distance, so the nearest creature scores highest and FilterCreatures
// puts it first. The viewer is rejected before any line of sight is asked.
bool InLOSFilter::Test(Creature* creature, float* score)
{
    if (creature == m_viewer || !HasLineOfSight(m_viewer, creature))
        return false;
    *score = -DistanceBetween(m_viewer, creature);
    return true;
}

bool InViewVolumeFilter::Test(Creature* creature, float* score)
{
    if (creature == m_viewer ||
        !IsInViewVolume(m_viewer->Position(), Heading(m_viewer), creature->Position(), *m_volume))
        return false;
    *score = -DistanceBetween(m_viewer, creature);
    return true;
}

// An empty volume list accepts no creature.
bool InViewVolumesFilter::Test(Creature* creature, float* score)
{
    if (creature == m_viewer || m_volumes->IsEmpty() ||
        !IsInAnyViewVolume(m_viewer->Position(), Heading(m_viewer), creature->Position(), *m_volumes))
        return false;
    *score = -DistanceBetween(m_viewer, creature);
    return true;
}

// The axis is normalised so that the dot products in Test are distances along it, in the units of
// the positions.
InCylinderFilter::InCylinderFilter(Creature* excluded, const Vec3& a, const Vec3& b, float radius)
    : m_excluded(excluded), m_a(a), m_b(b), m_axis(b - a), m_radius(radius)
{
    m_axis.Normalize();
}

// Accepted creatures are ranked by how far along the axis they are from a, not by how close they
// are to the axis, so the one nearest the a end comes first.
bool InCylinderFilter::Test(Creature* creature, float* score)
{
    if (creature == m_excluded)
        return false;
    const Vec3& position = creature->Position();
    if (!SphereTouchesSegment(position, m_radius, m_a, m_b))
        return false;
    // Cuts off the round ends that the segment test lets through. With a at x = 0, b at x = 100
    // and a radius of 10, a creature at x = 105 is within the radius of b, but lies 5 past it
    // along the axis and is rejected.
    if ((position - m_b).Dot(m_axis) > 0.0f || (position - m_a).Dot(m_axis) < 0.0f)
        return false;
    *score = -(position - m_a).Dot(m_axis);
    return true;
}

// Writes no score, so the accepted creatures tie at the starting score of FilterCreatures and come
// out in the reverse of their input order.
bool OfBehaviorTypeFilter::Test(Creature* creature, float*)
{
    return creature != m_excluded && creature->GetTopCreator() == m_creator;
}

bool MatchStateFilter::Test(Creature* creature, float*)
{
    CreatureStateAnswer answer;
    // A creature whose state goes unanswered is rejected, whatever the mask.
    return AskCreatureState(creature, &answer) && MaskHasBit(m_mask, answer.state);
}

bool MatchTypeFilter::Test(Creature* creature, float*)
{
    return CreatureTypeInMask(creature, m_mask);
}

bool IsInViewVolumes(Creature* viewer, Creature* target, const ViewVolumeList& volumes)
{
    return IsInAnyViewVolume(viewer->Position(), Heading(viewer), target->Position(), volumes);
}

bool CanSeeInViewVolume(Creature* viewer, Creature* target, const ViewVolume& volume)
{
    return viewer != target && IsInViewVolume(viewer->Position(), Heading(viewer), target->Position(), volume) &&
           HasLineOfSight(viewer, target);
}

// The line of sight comes last, so it is asked only for a target already inside one of the
// volumes.
bool CanSeeInViewVolumes(Creature* viewer, Creature* target, const ViewVolumeList& volumes)
{
    return viewer != target && IsInViewVolumes(viewer, target, volumes) && HasLineOfSight(viewer, target);
}

bool CreatureCanSeeCreature(Creature* viewer, Creature* target, const SenseSettings& settings, int32_t mode)
{
    if (viewer == target)
        return false;
    CreatureStateAnswer answer;
    // The target's level shapes the viewer's sight volumes. The result is not checked: with no
    // callback installed, the level is the one a new CreatureStateAnswer holds.
    AskCreatureState(target, &answer);
    ViewVolumeList volumes;
    BuildSightVolumes(&volumes, viewer, settings, mode, answer.level);
    return CanSeeInViewVolumes(viewer, target, volumes);
}

// The caller supplies the level, so the target's state is not asked.
bool CreatureCanSeeCreatureAtLevel(Creature* viewer, Creature* target, const SenseSettings& settings, float level,
                                   int32_t mode)
{
    ViewVolumeList volumes;
    BuildSightVolumes(&volumes, viewer, settings, mode, level);
    return IsInViewVolumes(viewer, target, volumes) && HasLineOfSight(viewer, target);
}

bool CreatureCanSeeCreatureUnwidened(Creature* viewer, Creature* target, const SenseSettings& settings)
{
    return CreatureCanSeeCreature(viewer, target, settings, 0);
}

bool IsWithinProximityRange(Creature* creature, Creature* other, const SenseSettings& settings)
{
    return creature != other && DistanceBetween(creature, other) < settings.proximityRange;
}

// Takes the heading from joint 16 while that joint points within 90 degrees of the creature's own
// heading, and falls back to the creature's heading beyond that.
float GetCreatureJointHeading(Creature* creature)
{
    static constexpr int16_t kHeadingJoint = 16;
    Matrix joint;
    creature->GetTransform(&joint, kHeadingJoint);
    Vec3 angles;
    angles.SetEulerFromMatrix(joint);
    const float heading = creature->Rotation().z;
    float difference = angles.z - heading;
    // Without the wrap, angles on either side of pi would look far apart: a heading of 3.0 and a
    // joint angle of -3.0 differ by -6.0, which wraps to about 0.28, so the joint's angle is kept.
    WrapAnglePi(&difference);
    return std::fabs(difference) > kPi / 2.0f ? heading : angles.z;
}

// Hearing follows a route through the cells instead of the straight line, unless a debug flag
// overrides it; deafness is checked first and wins over sound ignoring walls. The optional points
// are written only when a route was found.
bool CanHearCreature(Creature* listener, Creature* source, float range, Array<Vec3>* points)
{
    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::CharactersAreDeaf))
        return false;
    if (DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::SoundIgnoresWalls))
        return range > DistanceBetween(listener, source);
    const Vec3 lift{0.0f, 0.0f, kHearingHeight};
    CellRoute route;
    if (!route.Find(CommonSpaceManager::Common(), source->Position() + lift, listener->Position() + lift, range))
        return false;
    // Handed over before the length is compared, so the caller can receive a route even when the
    // answer is false.
    if (points)
        *points = route.points;
    return route.length < range;
}

// Six kinds have no range at all, and since CanHearCreature needs a length strictly below the
// range, they go unheard there. Kinds 21 to 23 carry the full hearing range and the others a
// scaled one: a range of 1000 with a factor of 0.5 gives 500.
float NoiseHearingRange(int32_t kind, const SenseSettings& settings)
{
    switch (kind) {
    case 2:
    case 8:
    case 9:
    case 11:
    case 13:
    case 19:
        return 0.0f;
    case 21:
    case 22:
    case 23:
        return settings.hearingRange;
    default:
        return settings.hearingRange * settings.hearingFactor;
    }
}

// Tests each creature once, then adds the accepted ones to the front of out, highest score first.
// Entries already in out stay, behind the new ones.
void FilterCreatures(CreatureListOut* out, Filter& filter, const CreatureListOut& in)
{
    Array<std::pair<float, Creature*>> accepted(AllocKind::VykScene);
    accepted.Reserve(in.Count());
    for (Creature* creature : in) {
        float score = -FLT_MAX;
        if (filter.Test(creature, &score))
            accepted.Add({score, creature});
    }
    // The ascending sort and the pushes to the front together give a descending order: scores -3
    // and -10 sort to -10, -3, and the creature with -3 is pushed last and ends up first. Ties
    // keep their input order in the sort, so the pushes reverse it: A, B, C becomes C, B, A.
    std::stable_sort(accepted.begin(), accepted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : accepted)
        out->PushFront(entry.second);
}

void FilterInViewVolume(CreatureListOut* out, Creature* viewer, const ViewVolume* volume, const CreatureListOut& in)
{
    InViewVolumeFilter filter(viewer, volume);
    FilterCreatures(out, filter, in);
}

void FilterInLOS(CreatureListOut* out, Creature* viewer, const CreatureListOut& in)
{
    InLOSFilter filter(viewer);
    FilterCreatures(out, filter, in);
}

void FilterInCylinder(CreatureListOut* out, Creature* excluded, const Vec3& a, const Vec3& b, float radius,
                      const CreatureListOut& in)
{
    InCylinderFilter filter(excluded, a, b, radius);
    FilterCreatures(out, filter, in);
}

void FilterOfBehaviorType(CreatureListOut* out, Creature* excluded, BehaviorCreator creator,
                          const CreatureListOut& in)
{
    OfBehaviorTypeFilter filter(excluded, creator);
    FilterCreatures(out, filter, in);
}

void FilterMatchState(CreatureListOut* out, uint32_t mask, const CreatureListOut& in)
{
    MatchStateFilter filter(mask);
    FilterCreatures(out, filter, in);
}

void FilterMatchType(CreatureListOut* out, uint32_t mask, const CreatureListOut& in)
{
    MatchTypeFilter filter(mask);
    FilterCreatures(out, filter, in);
}

// Narrows by volume first, so that lines of sight are asked only for creatures inside it. The
// second pass scores by distance again, which leaves the nearest visible creature first.
void CollectVisibleCreatures(CreatureListOut* out, Creature* viewer, const ViewVolume* volume,
                             const CreatureListOut& in)
{
    CreatureListOut inVolume;
    FilterInViewVolume(&inVolume, viewer, volume, in);
    FilterInLOS(out, viewer, inVolume);
}

// The type filter copies the matches into a local list, so removing the dead ones leaves the live
// list as it is.
void CollectVisibleTargets(CreatureListOut* out, Creature* viewer, const ViewVolume* volume)
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!tick)
        return;
    CreatureListOut targets;
    FilterMatchType(&targets, kTargetTypeMask, tick->LiveCreatures().Entries());
    RemoveDeadCreatures(&targets);
    CollectVisibleCreatures(out, viewer, volume, targets);
}

void RemoveDeadCreatures(CreatureListOut* creatures)
{
    // Erase returns the position after the removed entry, so the loop steps forward itself only
    // when it keeps a creature.
    for (auto at = creatures->begin(); at != creatures->end();) {
        CreatureStateAnswer answer;
        AskCreatureState(*at, &answer);
        if (answer.state == kDeadCreatureState)
            at = creatures->Erase(at);
        else
            ++at;
    }
}

// Appends in input order without sorting. A creature exactly at the radius is left out, and a NaN
// radius collects nothing, because the first test is negated.
void CollectCreaturesNearPoint(CreatureListOut* out, const Vec3& point, float radius, const CreatureListOut& in)
{
    // Squared distances compare alike for a radius above 0; no distance is below any other radius.
    if (!(radius > 0.0f))
        return;
    const float radiusSq = radius * radius;
    for (Creature* creature : in) {
        if ((creature->Position() - point).LengthSquared() < radiusSq)
            out->PushBack(creature);
    }
}

void CollectCreaturesNearCreature(CreatureListOut* out, Creature* creature, float radius)
{
    const float radiusSq = radius * radius;
    RegionDBase* home = creature->HomeRegion();
    ForEachLiveCreature([&](Creature* other) {
        if (other == creature)
            return;
        RegionDBase* otherHome = other->HomeRegion();
        // Regions separate two creatures only when both have a home; a creature without one is
        // near to creatures of any region.
        if (home && otherHome && home != otherHome)
            return;
        if ((other->Position() - creature->Position()).LengthSquared() < radiusSq)
            out->PushBack(other);
    });
}

bool ListContainsCreature(const Creature* creature, const CreatureListOut& creatures)
{
    return std::find(creatures.begin(), creatures.end(), creature) != creatures.end();
}

// Only the creator changes here: a player cache that is already filled keeps its creatures.
void SetPlayerTopCreator(BehaviorCreator creator)
{
    s_playerTopCreator = creator;
}

BehaviorCreator GetPlayerTopCreator()
{
    return s_playerTopCreator;
}

// Fills the player cache from the live list when it is empty, and otherwise answers from it
// without a scan. A scan that finds no player leaves the cache empty, so the next call scans
// again.
Creature* FindPlayerCreature()
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!tick)
        return nullptr;
    CreatureList& players = tick->PlayerCache();
    if (players.IsEmpty() && s_playerTopCreator) {
        tick->LiveCreatures().ForEach([&](Creature* creature) {
            if (creature->GetTopCreator() == s_playerTopCreator)
                players.Append(creature);
        });
    }
    return players.IsEmpty() ? nullptr : players.Entries().Front();
}

// With several matches this returns the last one in the live list, because the filter gives no
// scores and FilterCreatures reverses ties.
Creature* FindCreatureWithTopBehavior(BehaviorCreator creator)
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!tick)
        return nullptr;
    CreatureListOut found;
    FilterOfBehaviorType(&found, nullptr, creator, tick->LiveCreatures().Entries());
    return found.IsEmpty() ? nullptr : found.Front();
}

// Matches are tried from the last in the live list to the first. A null region finds a creature
// that has no home region.
Creature* FindRegionCreatureWithTopBehavior(BehaviorCreator creator, const RegionDBase* region)
{
    CreatureTick* tick = CreatureTick::Instance();
    if (!tick)
        return nullptr;
    CreatureListOut found;
    FilterOfBehaviorType(&found, nullptr, creator, tick->LiveCreatures().Entries());
    for (Creature* creature : found) {
        if (creature->HomeRegion() == region)
            return creature;
    }
    return nullptr;
}

// The address of the create function serves as the behaviour's kind, so the keeper is found
// without asking the behaviour itself.
Creature* FindRegionKeeperCreature(const RegionDBase* region)
{
    return FindRegionCreatureWithTopBehavior(CreateRegionKeeperBehavior, region);
}

Behavior* CreateRegionKeeperBehavior()
{
    return new (AllocKind::Behaviors) RegionKeeperBehavior;
}

// Sets the home region's exclusion from the two leading integers of the init data. The size check
// keeps a record shorter than 8 bytes from being read past its end.
void RegionKeeperBehavior::Start(const void* initData, const void*)
{
    auto* creature = static_cast<Creature*>(GetCreature());
    RegionDBase* home = creature ? creature->HomeRegion() : nullptr;
    // The two flags, when the record holds them.
    if (!home || !initData || creature->InitDataSize() < int32_t(2 * sizeof(int32_t)))
        return;
    const auto* flags = static_cast<const int32_t*>(initData);
    // The second flag wins when both are set: {1, 1} ends with an exclusion of 2, while {0, 0}
    // leaves the region's value as it was.
    if (flags[0] != 0)
        home->exclusion = 1;
    if (flags[1] != 0)
        home->exclusion = 2;
}

// The three creature names are looked up only to log the ones missing from the home region.
// Without a CreatureTick instance each of them is logged as missing.
void RegionKeeperBehavior::AddSuperJumpPath(SuperJumpPathInfo* path)
{
    if (!path)
        return;
    const auto* creature = static_cast<const Creature*>(GetCreature());
    const RegionDBase* home = creature ? creature->HomeRegion() : nullptr;
    const CreatureTick* tick = CreatureTick::Instance();
    for (const String* name : {&path->SrcAreaCreatureName, &path->DstAreaCreatureName, &path->ViewerCreatureName})
        if (!tick || !tick->FindCreatureByName(*name, home))
            DebugPrint("RegionKeeper::AddSuperJumpPath: no creature '%s' in the region '%s'\n", name->CText(),
                       home ? home->Name().CText() : "");
    // Kept all the same: the camera that flies the path says which of its creatures it misses.
    m_superJumpPaths.Add(RefCountPtr<SuperJumpPathInfo>(path));
}

// The answer is whether the creature handles the message; nothing is read back from the message.
bool IsPlayerCreature(Creature* creature)
{
    IsPlayerMsg msg;
    return creature->HandleMsg(msg);
}

bool IsAttackableCreature(Creature* creature)
{
    if (!CreatureTypeInMask(creature, kAttackableTypeMask))
        return false;
    // A creature of a fitting type counts as attackable unless the callback writes otherwise; the
    // callback's return value is not used.
    bool attackable = true;
    if (s_questions.askAttackable)
        s_questions.askAttackable(creature, &attackable);
    return attackable;
}

bool CreatureTypeInMask(Creature* creature, uint32_t mask)
{
    int32_t type = 0;
    return AskCreatureType(creature, &type) && MaskHasBit(mask, type);
}

bool IsTargetTypeCreature(Creature* creature)
{
    return CreatureTypeInMask(creature, kTargetTypeMask);
}

// Both questions must be answered: a creature whose state is unknown does not count as living.
bool IsLivingCreatureInTypeMask(Creature* creature)
{
    if (!CreatureTypeInMask(creature, kLivingTypeMask))
        return false;
    CreatureStateAnswer answer;
    return AskCreatureState(creature, &answer) && answer.state != kDeadCreatureState;
}

// Types outside the table, negative ones included, have no category bits.
uint32_t CreatureTypeCategory(int32_t type)
{
    return type >= 0 && type < int32_t(std::size(kTypeCategories)) ? kTypeCategories[type] : 0;
}

// True for types 1 to 6, the table entries with the lowest bit set.
bool CreatureTypeIsCategory1(Creature* creature)
{
    int32_t type = 0;
    return AskCreatureType(creature, &type) && (CreatureTypeCategory(type) & 1u) != 0;
}

// All receivers get the same message object, so what one handler writes into it is seen by the
// next. A null exception sends it to every live creature.
void BroadcastMsgToCreatures(Msg& msg, Creature* excepted)
{
    ForEachLiveCreature([&](Creature* creature) {
        if (creature != excepted)
            creature->HandleMsg(msg);
    });
}

// Homes must be equal, so a creature without a home region reaches only the others without one.
void BroadcastMsgToRegionCreatures(Msg& msg, Creature* creature)
{
    RegionDBase* home = creature->HomeRegion();
    ForEachLiveCreature([&](Creature* other) {
        if (other != creature && other->HomeRegion() == home)
            other->HandleMsg(msg);
    });
}

// Derives each side's test from the one for side 0 by turning its facing yaw a further 90 degrees.
// An offset of 0.5 becomes about 2.07 on side 1 and 3.64 on side 2; the sums are not wrapped.
void PushSideTests::Init(uint32_t value, const TargetTest& side0)
{
    static constexpr float kDegreesToRadians = 0.017453292f;
    m_value = value;
    for (int32_t side = 0; side < kSideCount; ++side) {
        m_sides[side] = side0;
        m_sides[side].flags = side0.flags; // a copy: the caller's bits come along too
        m_sides[side].facingYawOffset = side0.facingYawOffset + float(90 * side) * kDegreesToRadians;
    }
}

// Returns the value given to Init when the side's test passes and 0 otherwise, so a value of 0
// would make a pass look like a failure. A pushable with an animation instance is tested through
// it, any other through its transform.
uint32_t PushSideTests::Test(Creature* creature, Creature* pushable, int32_t side) const
{
    if (side < 0 || side >= kSideCount)
        return 0;
    const TargetTest& test = m_sides[side];
    bool passed;
    if (AnimationInst* instance = pushable->GetAnimationInst())
        passed = test.TestTarget(creature->Position(), creature->Rotation(), instance, creature, pushable);
    else
        passed = test.Test(creature->Position(), creature->Rotation(), *pushable->GetTransform(), creature, pushable);
    return passed ? m_value : 0;
}

// Sides follow quarter turns from +x through +y, so opposite sides are two apart. For a side
// outside 0 to 3, x and y stay untouched, and the caller must have set them beforehand.
void GridStepFromSide(int32_t side, int32_t* x, int32_t* y)
{
    static constexpr int32_t kSteps[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    if (side < 0 || side > 3)
        return;
    *x = kSteps[side][0];
    *y = kSteps[side][1];
}

} // namespace vyk
