/*
 * Helpers that start a creature's animations, put it on walkable ground, set its collision and
 * shadow, and turn its head. The look functions work on one ActorStateData: MakeLookHandle or
 * MakeLookHandleFromTable creates the handle, SetLookMode picks a mode, and that mode's update
 * function then steers the handle from the elapsed time. Without a handle the steering calls do
 * nothing, so callers need not check for one. lookTimer counts down for the target and nearest
 * modes but up between glances in look-around mode.
 */
#include "game/ai/actor/Actor.h"

#include "game/ai/actor/ActorStateData.h"
#include "game/ai/sense/CreatureSensor.h"
#include "game/messages/GameRand.h"
#include "game/messages/ZR2Msg.h"
#include "game/planning/walker/Polywalker.h"
#include "game/script/natives/ValueTypes.h"
#include "vykAnim/runtime/AnimMachineInstance.h"
#include "vykAnim/runtime/MatrixMaps.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykRender/model/Model.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/bone/BoneOrientHandle.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/MathUtil.h"
#include "vykSys/text/Symbol.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Placing a walker that found no face: the probe for the ground, and the rings of points around it.
constexpr float kGroundProbeAbove = 24.0f;
constexpr float kGroundProbeBelow = 48.0f;
constexpr int32_t kRingCount = 5;
constexpr float kRingStep = 15.0f;
constexpr int32_t kPointsPerRing = 8;
// An eighth of a turn in radians, so that kPointsPerRing steps close the circle; change the two
// together.
constexpr float kPointStep = 0.7853982f;
constexpr float kClearLineHeight = 25.0f;

// The default collision body: two spheres stacked on the creature's feet.
constexpr float kSphereRadius = 14.0f;
// With radius 14 the low sphere spans heights 11 to 39 and the high one 39 to 67, so they just
// touch.
constexpr float kLowSphereZ = 25.0f;
constexpr float kHighSphereZ = 53.0f;
constexpr uint8_t kLowSphereKind = 1;
constexpr uint8_t kHighSphereKind = 4;

// Mode 3 keeps a new nearest creature this long; mode 5 glances every kGlancePeriod to kGlanceAngle.
constexpr float kNearestHold = 2.0f;
constexpr float kGlancePeriod = 1.5f;
constexpr float kGlanceAngle = 0.5235988f;
// The look handle: the eye joint and the animation machine it drives, its blend time and its widest turn.
constexpr int32_t kLookEyeJoint = 16;
constexpr int32_t kLookMachine = 7;
constexpr float kLookBlendTime = 0.25f;
constexpr float kLookTurnLimit = 1.5707964f;

// Plays a sequence borrowed from another creature. The name splits at its first '@': "wave@guard"
// asks the creature "guard" for "wave". The owner is looked up by name with this creature's home
// region, and must answer the request message with a sequence.
bool PlayExternal(const char* name, const char* at, Creature& creature, ActorStateData* state)
{
    const vyk::String animation = vyk::String::FromRange(name, at);
    const vyk::String owner = vyk::String::FromText(at + 1);
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    Creature* other = tick ? tick->FindCreatureByName(owner, creature.HomeRegion()) : nullptr;
    vyk::RefCountPtr<vyk::AnimSeqHandle> sequence;
    if (other) {
        vyk::RequestAnimSeqMsg request(animation.CText());
        if (other->HandleMsg(request))
            sequence = request.sequence;
    }
    auto* machines = dynamic_cast<vyk::AnimMachineInstance*>(creature.GetAnimationInst());
    // A missing owner, a refused request and an animation instance that is not a machine instance
    // all end here, before the state is touched.
    if (!sequence || !sequence->sequence || !machines) {
        DebugPrint("%s: External animation \"%s\" requested from creature \"%s\" but could not be found\n",
                   creature.Name().CText(), animation.CText(), owner.CText());
        return false;
    }
    // The whole name is kept, '@' and owner included, not just the animation part.
    if (state)
        state->animName = vyk::String::FromText(name);
    machines->PlayMachineSequence(0, sequence->sequence, nullptr, static_cast<vyk::AnimOwner*>(&creature));
    return true;
}

// The walker starts at the point for the creature's collideable.
bool StartsAt(Polywalker& walker, Creature& creature, const vyk::Vec3& point)
{
    return walker.Start(&creature, point, Actor::kWalkerMask);
}

} // namespace

namespace Actor {

// Returns whether the animation was found and requested. A name with '@' goes to PlayExternal;
// others are looked up among the creature's own states. On failure animName keeps its former
// value.
bool PlayAnimation(const char* name, Creature* creature, ActorStateData* state)
{
    if (!name || !creature)
        return false;
    if (const char* at = std::strchr(name, '@'))
        return PlayExternal(name, at, *creature, state);
    vyk::AnimationInst* animation = creature->GetAnimationInst();
    const vyk::Symbol symbol = vyk::Symbol::FromText(name);
    // A creature with no animation instance gets a negative index too, so one test covers both
    // failures and the pointer is known to be set below it.
    const int32_t index = animation ? animation->FindState(symbol) : -2;
    if (index < 0) {
        DebugPrint("%s: Animation %s requested but could not be found\n", creature->Name().CText(), name);
        return false;
    }
    if (state)
        state->animName = vyk::String::FromText(name);
    animation->RequestState(index, static_cast<vyk::AnimOwner*>(creature), 0);
    return true;
}

// Tries the exact position first, then points on widening rings around the ground beneath it, and
// returns true with the walker started at the first point that is accepted. Rings lie at 15, 30,
// 45, 60 and 75 units with eight points each, so at most 40 points are tried, nearer ones first.
bool PlaceWalker(Polywalker& walker, Creature& creature, const vyk::Vec3& position)
{
    if (StartsAt(walker, creature, position))
        return true;
    vyk::Vec3 centre = position;
    // For a position at height 100 the probe runs from 124 down to 52. A hit moves the end point
    // to the ground struck, which becomes the centre; a miss leaves the centre at the given
    // position.
    vyk::Vec3 ground{position.x, position.y, position.z - kGroundProbeBelow};
    if (vyk::ProbeLine({position.x, position.y, position.z + kGroundProbeAbove}, &ground, &creature, nullptr,
                       kGroundProbeMask, vyk::kProbeSolid))
        centre = ground;
    const vyk::Vec3 lineStart{centre.x, centre.y, centre.z + kClearLineHeight};
    for (int32_t ring = 1; ring <= kRingCount; ++ring) {
        const float radius = kRingStep * float(ring);
        for (int32_t i = 0; i < kPointsPerRing; ++i) {
            const float angle = kPointStep * float(i);
            const vyk::Vec3 point{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
            if (!StartsAt(walker, creature, point))
                continue;
            // A face alone is not enough: the line from above the centre to above the point must
            // be clear, or the creature could be put on the far side of a wall.
            vyk::Vec3 lineEnd{point.x, point.y, point.z + kClearLineHeight};
            if (!vyk::ProbeLine(lineStart, &lineEnd, &creature, nullptr, kClearLineMask, vyk::kProbeSolid))
                return true;
        }
    }
    return false;
}

void SetStandardCollisionMasks(Creature* creature)
{
    if (!creature)
        return;
    // The creature is asked for its type by message; one that reports kUnmaskedType keeps the
    // collision flags it has.
    CreatureTypeMsg type;
    creature->HandleMsg(type);
    if (type.type != kUnmaskedType)
        vyk::SetCollisionFlags(creature, kStandardCategories, kStandardMask);
}

void SetAlternateCollisionMasks(Creature* creature)
{
    vyk::SetCollisionFlags(creature, kAlternateCategories, kAlternateMask);
}

// Registers the creature for collision with its model's geometry, or with a two-sphere body when
// the model has none. A creature without a model is left as it is.
void SetDefaultCollision(Creature* creature, ActorStateData& state)
{
    vyk::Model* model = creature ? creature->GetModel() : nullptr;
    if (!model)
        return;
    auto* geometry = static_cast<vyk::CollisionModel*>(model->GetCollisionModel());
    if (!geometry) {
        // The spheres are built once and owned by the state; later calls reuse them. The collision
        // system is handed a bare pointer, so the state must outlive that registration.
        if (!state.ownCollision) {
            vyk::Array<vyk::CollisionModel::SphereDesc> spheres(vyk::AllocKind::CollTemp);
            vyk::CollisionModel::SphereDesc low;
            low.centre = {0.0f, 0.0f, kLowSphereZ};
            low.radius = kSphereRadius;
            low.kind = kLowSphereKind;
            vyk::CollisionModel::SphereDesc high = low;
            high.centre.z = kHighSphereZ;
            high.kind = kHighSphereKind;
            spheres.Add(low);
            spheres.Add(high);
            state.ownCollision.reset(vyk::CollisionModel::CreateFromSpheres(spheres));
        }
        geometry = state.ownCollision.get();
    }
    // The old registration goes first, so that the creature is not entered twice.
    vyk::RemoveCollideable(creature);
    vyk::AddCollideable(creature, geometry, kAlternateCategories, kAlternateMask, creature->Name().CText(), 0);
}

// Moves the creature to the first waypoint; a second one only gives the direction to face. Bad
// arguments are turned away before anything changes, so a false return leaves the creature where
// it was.
bool TeleportToWaypoint(Creature* creature, const WaypointList* waypoints)
{
    if (!creature)
        return false;
    if (!waypoints || waypoints->count < 1 || waypoints->count > 2 || !waypoints->points) {
        DebugPrint("%s : waypoint arg to TeleportToWaypoint should have exactly one or two waypoints in it",
                   creature->Name().CText());
        return false;
    }
    // Collision is taken out before the move and added again after the transform is rebuilt, so
    // that it is not registered at the old place.
    vyk::RemoveCollideable(creature);
    const vyk::Vec3& first = waypoints->points[0];
    creature->SetPosition(first);
    if (waypoints->count == 2) {
        const vyk::Vec3& second = waypoints->points[1];
        vyk::Vec3 rotation = creature->Rotation();
        // Only the turn about the vertical axis changes. From (0, 0) to (0, 10) gives atan2(10,
        // 0), a quarter turn.
        rotation.z = std::atan2(second.y - first.y, second.x - first.x);
        creature->SetRotation(rotation);
    }
    creature->RebuildTransform();
    const vyk::Model* model = creature->GetModel();
    vyk::AddCollideableFromData(creature, creature->GetCollisionModel(), true,
                                model ? model->GetName().CText() : creature->Name().CText(), 0);
    return true;
}

// A volume shadow is updated from the creature's position alone; a model shadow also needs the
// slope of the ground, taken from the leg being walked.
void UpdateWalkShadow(Creature& creature, int32_t shadowKind, const vyk::Vec3& legStart, const vyk::Vec3& legEnd)
{
    if (shadowKind == vyk::CreatureShadow::VolumeShadow) {
        vyk::UpdateCreatureShadowVolume(creature.RenderState(), creature.Position(), nullptr);
        return;
    }
    auto* shadow = dynamic_cast<vyk::CreatureModelShadow*>(creature.Shadow());
    if (shadowKind != vyk::CreatureShadow::ModelShadow || !shadow)
        return;
    const vyk::Vec3 d = legEnd - legStart;
    const float horizontal = d.x * d.x + d.y * d.y;
    // A leg with no horizontal length gives no slope and would make a zero normal, whose length is
    // divided by below. The shadow then keeps its former ground.
    if (!(horizontal > 0.0f))
        return;
    // This vector is at right angles to the leg and leans only along it. A leg of (3, 0, 4) gives
    // (-12, 0, 9), which scales to (-0.8, 0, 0.6).
    vyk::Vec3 normal{-d.x * d.z, -d.y * d.z, horizontal};
    normal *= 1.0f / normal.Length();
    shadow->SetGround(creature.Position(), normal);
}

// Setting the current mode again does nothing, so a caller may repeat it without restarting the
// look. Only look-around sets the timer here; the other modes start with whatever lookTimer holds.
void SetLookMode(ActorStateData& state, int32_t mode)
{
    if (mode == state.lookMode)
        return;
    StopLook(state);
    // Forgetting the old target makes the next update see its creature as new and start tracking
    // it.
    if (mode == ActorStateData::kLookAtTarget || mode == ActorStateData::kLookNearest)
        state.lookTarget.Set(nullptr);
    if (mode == ActorStateData::kLookAround) {
        // The largest float is past any glance period, so the first update glances at once. The
        // random side is flipped before that glance, which does no harm as either is equally good.
        state.lookTimer = FLT_MAX;
        state.lookDirection = (GameRand::Next() & 1) ? 1 : -1;
    }
    state.lookMode = mode;
}

void SetLookAngle(ActorStateData& state, float radians)
{
    state.lookAngle = radians;
}

void SetLookBlendTime(ActorStateData& state, float seconds)
{
    if (state.lookHandle)
        state.lookHandle->SetBlendTime(seconds);
}

void SetLookTurnLimit(ActorStateData& state, float radians)
{
    if (state.lookHandle)
        state.lookHandle->SetAngleLimit(radians);
}

void StopLook(ActorStateData& state)
{
    if (state.lookHandle)
        state.lookHandle->Stop();
}

void LookInDirection(ActorStateData& state, const vyk::Quat& direction)
{
    if (state.lookHandle)
        state.lookHandle->SetOrientation(direction);
}

void LookAtCreature(ActorStateData& state, Creature* target, int32_t value)
{
    if (state.lookHandle)
        state.lookHandle->TrackCreature(target, value);
}

void SetLookBoneWeights(ActorStateData& state, const vyk::Map<uint16_t, float>& weights)
{
    if (state.lookHandle)
        state.lookHandle->SetBoneWeights(weights);
}

void SetLookBoneBlend(ActorStateData& state, const vyk::Map<uint16_t, BoneOrientHandle::BoneBlend>& blends)
{
    if (state.lookHandle)
        state.lookHandle->SetBoneBlends(blends);
}

void SetLookOffset(ActorStateData& state, const vyk::Quat& offset)
{
    if (!state.lookHandle)
        return;
    // The offset is normalised in a copy, as the handle should hold a pure rotation and the
    // caller's value is const.
    vyk::Quat normalised = offset;
    normalised.Normalize();
    state.lookHandle->offsetRotation = normalised;
    state.lookHandle->flags |= BoneOrientHandle::kApplyOffsetRotation;
}

void SetModelShadowEnabled(Creature* creature, bool on)
{
    vyk::CreatureShadow* shadow = creature ? creature->Shadow() : nullptr;
    // The kind is checked first because the cast below is unchecked. Only the Enabled bit changes;
    // other flags stay.
    if (!shadow || shadow->GetKind() != vyk::CreatureShadow::ModelShadow)
        return;
    auto* model = static_cast<vyk::CreatureModelShadow*>(shadow);
    const uint32_t enabled = vyk::CreatureModelShadow::Enabled;
    model->SetFlags(on ? model->Flags() | enabled : model->Flags() & ~enabled);
}

void DeleteLookHandle(ActorStateData& state)
{
    state.lookHandle.reset();
}

// Does nothing when a handle exists or there are no weights, so an existing handle must be deleted
// before new weights can be given this way.
void MakeLookHandle(ActorStateData& state, Creature& creature, const vyk::Map<uint16_t, float>& weights)
{
    if (state.lookHandle || weights.Count() == 0)
        return;
    state.lookHandle = std::make_unique<BoneOrientHandle>(&creature, kLookEyeJoint, kLookMachine,
                                                          creature.GetAnimationInst(), nullptr);
    // These setters skip a missing handle, so they must come after it is made.
    SetLookBlendTime(state, kLookBlendTime);
    SetLookTurnLimit(state, kLookTurnLimit);
    state.lookHandle->SetBoneWeights(weights);
}

// Builds the handle from the head table's rows, one bone to a row, with a weight and angle limits
// in degrees. If no row is usable the weights stay empty and no handle is made.
void MakeLookHandleFromTable(ActorStateData& state, Creature& creature)
{
    if (state.lookHandle)
        return;
    vyk::Map<uint16_t, float> weights;
    vyk::Map<uint16_t, vyk::WorldOrientMatrixMap::Limits> limits;
    // The division drops a partial row at the end.
    const int32_t rows = state.headTable.Size() / int32_t(sizeof(HeadTrackingEntry));
    for (int32_t i = 0; i < rows; ++i) {
        HeadTrackingEntry entry{};
        // Rows are skipped when they cannot be read, when the bone does not fit the 16-bit key, or
        // when the weight is zero, negative or not a number. A later row for the same bone
        // replaces an earlier one.
        if (!state.headTable.Read(int64_t(i) * int64_t(sizeof entry), entry) || entry.bone < 0 ||
            entry.bone > UINT16_MAX || !(entry.weight > 0.0f))
            continue;
        const uint16_t bone = uint16_t(entry.bone);
        weights[bone] = entry.weight;
        vyk::WorldOrientMatrixMap::Limits limit;
        limit.min = {entry.lower[0] * kRadiansPerDegree, entry.lower[1] * kRadiansPerDegree,
                     entry.lower[2] * kRadiansPerDegree};
        limit.max = {entry.upper[0] * kRadiansPerDegree, entry.upper[1] * kRadiansPerDegree,
                     entry.upper[2] * kRadiansPerDegree};
        limits[bone] = limit;
    }
    MakeLookHandle(state, creature, weights);
    if (!state.lookHandle)
        return;
    state.lookHandle->SetBoneAngleLimits(limits);
    state.lookHandle->SetOrientation(vyk::Quat());
}

// Angle from the creature's facing to the point, wrapped to within half a turn either way. With a
// bearing of 3.0 and a facing of -3.0 the difference of 6.0 wraps to about -0.28, a small turn
// rather than nearly a full one.
float WrappedHeadingTo(const Creature& creature, const vyk::Vec3& point)
{
    float angle = std::atan2(point.y - creature.Position().y, point.x - creature.Position().x) -
                  creature.Rotation().z;
    vyk::WrapAnglePi(&angle);
    return angle;
}

// Looks at the given target while it is within lookAngle to either side of the facing. The timer
// runs down whether or not the target is in view, and once it is spent the mode falls back to
// kLookNone.
void UpdateLookAtTarget(ActorStateData& state, Creature& creature, Creature* target, float dt)
{
    if (!(state.lookTimer > 0.0f)) {
        state.lookTimer = 0.0f;
        SetLookMode(state, ActorStateData::kLookNone);
        return;
    }
    if (target && std::fabs(WrappedHeadingTo(creature, target->Position())) < state.lookAngle) {
        // The handle is told only when the target changes, not on each update.
        if (state.lookTarget.Get() != target) {
            state.lookTarget.Set(target);
            LookAtCreature(state, target, kLookJoint);
        }
    } else if (state.lookTarget.Get()) {
        state.lookTarget.Set(nullptr);
        StopLook(state);
    }
    state.lookTimer -= dt;
}

// Looks at the closest creature that is in range, in sight and within lookAngle. A new nearest
// creature is tracked for kNearestHold seconds, then the look stops.
void UpdateLookNearest(ActorStateData& state, Creature& creature, const CreatureSensor& sensor, float dt)
{
    Creature* nearest = nullptr;
    float nearestDistance = FLT_MAX;
    for (const CreatureSensor::Sensed& sensed : sensor.InRange()) {
        Creature* other = sensed.creature.Get();
        if (!other || !sensed.inSight)
            continue;
        if (!(std::fabs(WrappedHeadingTo(creature, other->Position())) < state.lookAngle))
            continue;
        const float distance = (other->Position() - creature.Position()).Length();
        // Of two creatures equally far away, the first in the sensor's list wins.
        if (distance < nearestDistance) {
            nearest = other;
            nearestDistance = distance;
        }
    }
    if (!nearest) {
        if (state.lookTarget.Get()) {
            state.lookTarget.Set(nullptr);
            StopLook(state);
        }
        return;
    }
    if (nearest != state.lookTarget.Get()) {
        state.lookTarget.Set(nearest);
        LookAtCreature(state, nearest, kLookJoint);
        state.lookTimer = kNearestHold;
        return;
    }
    state.lookTimer -= dt;
    if (!(state.lookTimer > 0.0f)) {
        state.lookTimer = 0.0f;
        // lookTarget stays set, so the same creature is not looked at again until another becomes
        // nearest or none is left in view.
        StopLook(state);
    }
}

// Glances left and right by turns, about 30 degrees off the facing. With a facing of 1.0 and the
// direction flipped to -1 the glance points to about 0.48. The facing is read only at the glance,
// so a creature that turns meanwhile is not followed until the next one.
void UpdateLookAround(ActorStateData& state, Creature& creature, float dt)
{
    if (state.lookTimer > kGlancePeriod) {
        state.lookDirection = -state.lookDirection;
        state.lookTimer = 0.0f;
        vyk::Quat glance;
        glance.SetAxisAngle(vyk::Vec3{0.0f, 0.0f, 1.0f},
                            creature.Rotation().z + float(state.lookDirection) * kGlanceAngle);
        LookInDirection(state, glance);
    }
    state.lookTimer += dt;
}

vyk::Behavior* CreateBehavior(Creature* creature, vyk::BehaviorCreator creator, const void* initData,
                              vyk::BehaviorOwner* owner)
{
    // The qualifier matters: it names the scene library's function rather than this wrapper of the
    // same name.
    return vyk::CreateBehavior(creature, creator, initData, owner);
}

} // namespace Actor
