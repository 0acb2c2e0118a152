#pragma once

#include "vykScene/behavior/Behavior.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykSys/containers/Map.h"
#include "vykSys/math/Quat.h"
#include "vykSys/math/Vec3.h"
#include "vykScene/template/StructImage.h"

#include <cstdint>

class Creature;
class CreatureSensor;
class Polywalker;
struct ActorStateData;
struct WaypointList;

// The actor layer's helpers over a creature and its state record, shared by the actor behaviours and the
// creature script natives.
namespace Actor {

// Collision words of the actor layer.
inline constexpr uint32_t kWalkerMask = 0xE00;
inline constexpr uint32_t kGroundProbeMask = 0x200000;
inline constexpr uint32_t kClearLineMask = 0x200200;
inline constexpr uint32_t kStandardCategories = 0x822;
inline constexpr uint32_t kStandardMask = 0xE00;
inline constexpr uint32_t kAlternateCategories = 0x802;
inline constexpr uint32_t kAlternateMask = 0x400000;
// The creature type whose masks the standard setting leaves alone.
inline constexpr int32_t kUnmaskedType = 7;
// The scripts' angles are in degrees.
inline constexpr float kRadiansPerDegree = 0.017453292f;
// The joint value a look at a creature tracks.
inline constexpr int32_t kLookJoint = 16;

// One row of a class's head-tracking table, 32 bytes: the bone, its weight (a row with a bone below 0 or
// no weight is unused) and its lower and upper angle limits in degrees.
struct HeadTrackingEntry {
    int32_t bone;
    float weight;
    float lower[3];
    float upper[3];
};
static_assert(sizeof(HeadTrackingEntry) == 32);

// Starts the named animation on the creature's animation instance; "animation@creature" asks the creature
// of that name in the home region for the sequence. animName becomes the name on success; false, with a
// message, when the animation is not found.
bool PlayAnimation(const char* name, Creature* creature, ActorStateData* state);
// Starts the walker at the position, or, when no face is found there, at one of 40 points on rings around
// it (from the ground below it) that a line 25 units up can reach. False when none can.
bool PlaceWalker(Polywalker& walker, Creature& creature, const vyk::Vec3& position);

void SetStandardCollisionMasks(Creature* creature);
void SetAlternateCollisionMasks(Creature* creature);
// Registers the creature's collideable again with the alternate masks and its model's geometry; a model
// without any gives the creature two spheres of its own, kept in its state record, so that the other
// creatures of the model keep none.
void SetDefaultCollision(Creature* creature, ActorStateData& state);

// Puts the creature on the first point of a list of one or two at once, turned along the horizontal line
// from the first to the second when there is one, and registers its collideable again there. Any other
// list is refused with a message naming the creature and changes nothing.
bool TeleportToWaypoint(Creature* creature, const WaypointList* waypoints);

// The shadow's follow-up at the end of a walking creature's tick: a shadow volume (kind 2) is cast anew
// from where the creature stands; a model shadow (kind 3) lies on the plane that rises along the leg from
// legStart to legEnd, unless the leg has no horizontal length.
void UpdateWalkShadow(Creature& creature, int32_t shadowKind, const vyk::Vec3& legStart, const vyk::Vec3& legEnd);

// A model shadow's drawing switched on or off; nothing for a creature without one.
void SetModelShadowEnabled(Creature* creature, bool on);

// Head look. The mode and its fields change in every case; the handle's wrappers do nothing without a
// handle.
void SetLookMode(ActorStateData& state, int32_t mode);
void SetLookAngle(ActorStateData& state, float radians);
void SetLookBlendTime(ActorStateData& state, float seconds);
void SetLookTurnLimit(ActorStateData& state, float radians);
void StopLook(ActorStateData& state);
void LookInDirection(ActorStateData& state, const vyk::Quat& direction);
void LookAtCreature(ActorStateData& state, Creature* target, int32_t value);
void SetLookBoneWeights(ActorStateData& state, const vyk::Map<uint16_t, float>& weights);
void SetLookBoneBlend(ActorStateData& state, const vyk::Map<uint16_t, BoneOrientHandle::BoneBlend>& blends);
void SetLookOffset(ActorStateData& state, const vyk::Quat& offset);
void DeleteLookHandle(ActorStateData& state);
// Makes the creature's look handle turning the weighted bones, blending in a quarter second and turning at
// most a quarter turn; nothing when the state has a handle already or no bone is weighted.
void MakeLookHandle(ActorStateData& state, Creature& creature, const vyk::Map<uint16_t, float>& weights);
// The same from the state's head-tracking table: each bone of a used row at its weight and within its
// limits, the handle held at the reference orientation (the identity).
void MakeLookHandleFromTable(ActorStateData& state, Creature& creature);
// The per-frame updates of modes 2, 3 and 5.
void UpdateLookAtTarget(ActorStateData& state, Creature& creature, Creature* target, float dt);
void UpdateLookNearest(ActorStateData& state, Creature& creature, const CreatureSensor& sensor, float dt);
void UpdateLookAround(ActorStateData& state, Creature& creature, float dt);
// The heading of the point from the creature less its heading, in (-pi, pi].
float WrappedHeadingTo(const Creature& creature, const vyk::Vec3& point);

vyk::Behavior* CreateBehavior(Creature* creature, vyk::BehaviorCreator creator, const void* initData,
                              vyk::BehaviorOwner* owner);

} // namespace Actor
