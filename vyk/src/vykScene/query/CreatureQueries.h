#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/TargetTest.h"
#include "vykScene/message/CreatureMsgs.h"
#include "vykScene/query/ViewVolume.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class Creature;
class RegionDBase;

namespace vyk {

class Msg;

using CreatureListOut = List<Creature*>;

// Creature types in the game's masks: bit (type mod 32).
inline constexpr uint32_t kAttackableTypeMask = 16511; // types 0 to 6 and 14
inline constexpr uint32_t kTargetTypeMask = 255;       // types 0 to 7
inline constexpr uint32_t kLivingTypeMask = 105;       // types 0, 3, 5 and 6
// The state a dead creature reports.
inline constexpr int32_t kDeadCreatureState = 25;
// The state an unanswered state question keeps: no behaviour answers with it.
inline constexpr int32_t kUnansweredCreatureState = 27;
inline constexpr float kDefaultSightLevel = 0.5f;

// What a creature says about itself through the game's messages; a creature that does not answer leaves
// the preset values.
struct CreatureStateAnswer {
    int32_t state = kUnansweredCreatureState;
    int32_t second = 0;
    // How conspicuous it makes itself: 0.5 by default, 1 when it stands out.
    float level = kDefaultSightLevel;
};

// The game's questions to a creature, registered by the game when its messages are registered. Each
// answers whether the creature handled the question; an empty slot is a question nobody answers.
struct CreatureQuestions {
    bool (*askState)(Creature* creature, CreatureStateAnswer* answer) = nullptr;
    bool (*askType)(Creature* creature, int32_t* type) = nullptr;
    // attackable is preset to true.
    bool (*askAttackable)(Creature* creature, bool* attackable) = nullptr;
};
void SetCreatureQuestions(const CreatureQuestions& questions);
const CreatureQuestions& GetCreatureQuestions();
bool AskCreatureState(Creature* creature, CreatureStateAnswer* answer);
bool AskCreatureType(Creature* creature, int32_t* type);

// A test of one creature. The caller presets the score to -FLT_MAX; a filter may overwrite it, and the
// accepted creatures come out ordered by it, highest first.
class Filter {
public:
    virtual bool Test(Creature* creature, float* score) = 0;

protected:
    ~Filter() = default;
};

// Creatures the viewer has a line of sight to; scored by nearness.
class InLOSFilter final : public Filter {
public:
    explicit InLOSFilter(Creature* viewer) : m_viewer(viewer) {}
    bool Test(Creature* creature, float* score) override;

private:
    Creature* m_viewer;
};

// Creatures whose position lies in the volume placed at the viewer; scored by nearness.
class InViewVolumeFilter final : public Filter {
public:
    InViewVolumeFilter(Creature* viewer, const ViewVolume* volume) : m_viewer(viewer), m_volume(volume) {}
    bool Test(Creature* creature, float* score) override;

private:
    Creature* m_viewer;
    const ViewVolume* m_volume;
};

// Creatures in any of the volumes placed at the viewer; none for an empty list; scored by nearness.
class InViewVolumesFilter final : public Filter {
public:
    InViewVolumesFilter(Creature* viewer, const ViewVolumeList* volumes) : m_viewer(viewer), m_volumes(volumes) {}
    bool Test(Creature* creature, float* score) override;

private:
    Creature* m_viewer;
    const ViewVolumeList* m_volumes;
};

// Creatures within the radius of the segment from A to B and between the planes through A and B across it;
// scored by nearness to A along the axis.
class InCylinderFilter final : public Filter {
public:
    InCylinderFilter(Creature* excluded, const Vec3& a, const Vec3& b, float radius);
    bool Test(Creature* creature, float* score) override;

private:
    Creature* m_excluded;
    Vec3 m_a;
    Vec3 m_b;
    Vec3 m_axis;
    float m_radius;
};

// Creatures whose top-level behaviour comes from the creator.
class OfBehaviorTypeFilter final : public Filter {
public:
    OfBehaviorTypeFilter(Creature* excluded, BehaviorCreator creator) : m_excluded(excluded), m_creator(creator) {}
    bool Test(Creature* creature, float* score) override;

private:
    Creature* m_excluded;
    BehaviorCreator m_creator;
};

// Creatures that answer a state whose bit is set in the mask.
class MatchStateFilter final : public Filter {
public:
    explicit MatchStateFilter(uint32_t mask) : m_mask(mask) {}
    bool Test(Creature* creature, float* score) override;

private:
    uint32_t m_mask;
};

// Creatures that answer a type whose bit is set in the mask.
class MatchTypeFilter final : public Filter {
public:
    explicit MatchTypeFilter(uint32_t mask) : m_mask(mask) {}
    bool Test(Creature* creature, float* score) override;

private:
    uint32_t m_mask;
};

// Sight.
bool IsInViewVolumes(Creature* viewer, Creature* target, const ViewVolumeList& volumes);
bool CanSeeInViewVolume(Creature* viewer, Creature* target, const ViewVolume& volume);
bool CanSeeInViewVolumes(Creature* viewer, Creature* target, const ViewVolumeList& volumes);
// The level comes from the target's state answer.
bool CreatureCanSeeCreature(Creature* viewer, Creature* target, const SenseSettings& settings, int32_t mode);
// Does not refuse viewer = target.
bool CreatureCanSeeCreatureAtLevel(Creature* viewer, Creature* target, const SenseSettings& settings, float level,
                                   int32_t mode);
bool CreatureCanSeeCreatureUnwidened(Creature* viewer, Creature* target, const SenseSettings& settings);
bool IsWithinProximityRange(Creature* creature, Creature* other, const SenseSettings& settings);
// The heading of the creature's joint 16 in the world; the creature's own heading when the two are more
// than a quarter turn apart, as when the joint is mid-flip.
float GetCreatureJointHeading(Creature* creature);

// Hearing. points, when given, takes the points of the sound route found.
bool CanHearCreature(Creature* listener, Creature* source, float range, Array<Vec3>* points = nullptr);
float NoiseHearingRange(int32_t kind, const SenseSettings& settings);

// Filtering: the accepted creatures of in, highest score first (equal scores in reverse input order), are
// put before what out holds; out is never cleared.
void FilterCreatures(CreatureListOut* out, Filter& filter, const CreatureListOut& in);
void FilterInViewVolume(CreatureListOut* out, Creature* viewer, const ViewVolume* volume, const CreatureListOut& in);
void FilterInLOS(CreatureListOut* out, Creature* viewer, const CreatureListOut& in);
void FilterInCylinder(CreatureListOut* out, Creature* excluded, const Vec3& a, const Vec3& b, float radius,
                      const CreatureListOut& in);
void FilterOfBehaviorType(CreatureListOut* out, Creature* excluded, BehaviorCreator creator,
                          const CreatureListOut& in);
void FilterMatchState(CreatureListOut* out, uint32_t mask, const CreatureListOut& in);
void FilterMatchType(CreatureListOut* out, uint32_t mask, const CreatureListOut& in);
void CollectVisibleCreatures(CreatureListOut* out, Creature* viewer, const ViewVolume* volume,
                             const CreatureListOut& in);
void CollectVisibleTargets(CreatureListOut* out, Creature* viewer, const ViewVolume* volume);
void RemoveDeadCreatures(CreatureListOut* creatures);
// Appends, in input order, the creatures nearer the point than the radius.
void CollectCreaturesNearPoint(CreatureListOut* out, const Vec3& point, float radius, const CreatureListOut& in);
// Appends, in live order, the other live creatures nearer than the radius that share the creature's home
// region (or where either has none).
void CollectCreaturesNearCreature(CreatureListOut* out, Creature* creature, float radius);
bool ListContainsCreature(const Creature* creature, const CreatureListOut& creatures);

// Finding creatures and asking them.
// The player: the first creature of the player list, which is filled from the live creatures whose top
// creator is the player's when it is empty.
Creature* FindPlayerCreature();
// The creator of the player's top-level behaviour, registered by the game; null until then.
void SetPlayerTopCreator(BehaviorCreator creator);
BehaviorCreator GetPlayerTopCreator();
Creature* FindCreatureWithTopBehavior(BehaviorCreator creator);
// A live creature of the region whose top-level behaviour comes from the creator (the one nearest the end
// of the live list), or null.
Creature* FindRegionCreatureWithTopBehavior(BehaviorCreator creator, const RegionDBase* region);
// The region's creature whose top-level behaviour is a region keeper, found as above.
Creature* FindRegionKeeperCreature(const RegionDBase* region);

// A super-jump path of a region: the camera shot of a super jump from the start entity (the area the jumper
// takes off from) to the end entity, seen from the camera mark creature. The two transitions are the
// camera's (the keeper only holds them; null for none): one flies into the shot, the other back behind the
// jumper when the jump ends. Counted: the keeper holds its paths, a camera the one it plays.
struct SuperJumpPathInfo : public TaggedRefCount<AllocKind::Behaviors> {
    String SrcAreaCreatureName;
    String DstAreaCreatureName;
    String ViewerCreatureName;
    RefCountPtr<RefCount> inTransition;
    RefCountPtr<RefCount> outTransition;
    // The region whose keeper holds the path; the camera sets it when it chooses the path.
    RegionDBase* region = nullptr;
};

// The region keeper: started with its init data (two int32 flags), it sets its home region's exclusion
// word to 1 when the first is set and to 2 when the second is. It keeps the region's super-jump paths.
class RegionKeeperBehavior final : public CreatureBehavior {
public:
    void Start(const void* initData, const void* classData) override;

    // Appends the path; each of its three creatures that the keeper's home region lacks is named in a
    // message. Null is ignored.
    void AddSuperJumpPath(SuperJumpPathInfo* path);
    const Array<RefCountPtr<SuperJumpPathInfo>>& SuperJumpPaths() const { return m_superJumpPaths; }

private:
    Array<RefCountPtr<SuperJumpPathInfo>> m_superJumpPaths{AllocKind::Behaviors};
};
Behavior* CreateRegionKeeperBehavior();
bool IsPlayerCreature(Creature* creature);
bool IsAttackableCreature(Creature* creature);
bool CreatureTypeInMask(Creature* creature, uint32_t mask);
bool IsTargetTypeCreature(Creature* creature);
bool IsLivingCreatureInTypeMask(Creature* creature);
// The category bits of a creature type; types outside 0 to 14 belong to no category.
uint32_t CreatureTypeCategory(int32_t type);
bool CreatureTypeIsCategory1(Creature* creature);

// Hands the message to every live creature in live order but the excepted one (null excepts none).
void BroadcastMsgToCreatures(Msg& msg, Creature* excepted);
// The same for the other live creatures of the creature's home region (two null home regions are equal).
void BroadcastMsgToRegionCreatures(Msg& msg, Creature* creature);

// The grid step of a pushable's side: 0 +x, 1 +y, 2 -x, 3 -y; other sides leave the step unchanged.
void GridStepFromSide(int32_t side, int32_t* x, int32_t* y);

// Which side of a pushable a creature stands at to push it: one target test per side, each a quarter turn
// further round, and the value answered when a side's test passes.
class PushSideTests {
public:
    static constexpr int32_t kSideCount = 4;

    // side0 is the test of side 0 as converted from the pushable's tune block; the other sides turn its
    // yaw offset by 90, 180 and 270 degrees.
    void Init(uint32_t value, const TargetTest& side0);
    // The value when the creature passes the side's test against the pushable (its animated model when it
    // has one, else its transform); 0 otherwise and for a side outside 0 to 3.
    uint32_t Test(Creature* creature, Creature* pushable, int32_t side) const;

    const TargetTest& Side(int32_t side) const { return m_sides[side]; }
    uint32_t Value() const { return m_value; }

private:
    TargetTest m_sides[kSideCount];
    uint32_t m_value = 0;
};

} // namespace vyk
