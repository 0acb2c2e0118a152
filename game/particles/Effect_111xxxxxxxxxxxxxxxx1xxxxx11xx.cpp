/*
 * Runs one particle effect from the attributes its type carries: where and when particles are
 * born, what the effect follows, its floor, light, attractors, bounds and culling. Init copies
 * attribute values into gameState, the record that particles may read; Start places the effect,
 * queues the first events and emits the opening burst. StepEffect then refreshes the shared values
 * and lets RunEvents work through the events that are due, and EndStep updates the bounds and
 * clears the triggers. Init comes before Start, and a tracked creature's handle has to be set
 * after Init, which clears it.
 */
#include "game/particles/Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx.h"

#include "vykRender/device/RenderDevice.h"
#include "vykRender/effect/EffectManager.h"
#include "vykRender/effect/ParticleEffect.h"
#include "vykRender/fx/CreatureSimLod.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/entity/PhysAnimEntity.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/Light.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/math/Random.h"

#include <algorithm>
#include <cmath>

using vyk::Matrix;
using vyk::PhysAnimEntity;
using vyk::Vec3;

namespace {

// The floor probe's collision bits for terrain and for barriers, and its probe option.
constexpr uint32_t kTerrainProbe = vyk::kCategoryStaticGeometryProbe;
constexpr uint32_t kBarrierProbe = 0x100;
constexpr uint32_t kProbeOptions = 2;
// What the lighting asks a light's intensity with.
constexpr uint32_t kLightMask = 4;

// A bone-born particle leaves along the bone's x axis; the others without a direction of their own, up.
const Vec3 kBoneDirection{10.0f, 0.0f, 0.0f};
const Vec3 kUp{0.0f, 0.0f, 1.0f};

// The game generator's next value in [0, 1). In double, so that it never rounds up to 1.
double Draw()
{
    return static_cast<double>(vyk::GlobalRandom.Next()) * 0x1p-32;
}

float DrawIn(float low, float high)
{
    // The draw is rounded to float here, so high itself can come out. With low equal to high the
    // result is exactly low.
    return low + static_cast<float>(Draw()) * (high - low);
}

float DrawIn(const float range[2])
{
    return DrawIn(range[0], range[1]);
}

// A value in (-half, half).
float Around(float half)
{
    return DrawIn(-half, half);
}

float DrawSign()
{
    return Draw() >= 0.5 ? 1.0f : -1.0f;
}

// A point drawn uniformly from the unit ball (dimensions 3) or disc (2): rejection sampling of the
// positive part, then one sign for each axis.
Vec3 DrawInBall(int32_t dimensions)
{
    // Axes beyond dimensions stay 0, so the same length test serves the disc and the ball. For a
    // disc, (0.9, 0.8) gives 1.45 and is drawn again, while (0.6, 0.7) gives 0.85 and is kept.
    float c[3] = {0.0f, 0.0f, 0.0f};
    do {
        for (int32_t k = 0; k < dimensions; ++k)
            c[k] = static_cast<float>(Draw());
    } while (c[0] * c[0] + c[1] * c[1] + c[2] * c[2] > 1.0f);
    for (int32_t k = 0; k < dimensions; ++k)
        c[k] *= DrawSign();
    return {c[0], c[1], c[2]};
}

} // namespace

Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx(vyk::ParticleEffect* owner,
                                                                           vyk::ParticleType* type,
                                                                           vyk::EffectEventNode* events,
                                                                           int32_t count)
    : GameParticleEffectImpl(owner, type)
{
    // The pointer leads into this object, so it is good only as long as the object lives.
    state = &gameState;
    for (int32_t k = 0; k < count; ++k)
        eventQueue.AddFree(&events[k]);
}

Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::~Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx()
{
    Detach();
    // Particles may read the record as they end, so they go while it exists.
    ClearParticles();
}

Vec3 Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Position() const
{
    Vec3 position;
    transform.GetTranslation(&position);
    return position;
}

PhysAnimEntity* Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Tracked() const
{
    // Null both when no handle was given and when the handle no longer yields an entity, so
    // callers have one test to make.
    return gameState.trackHandle ? gameState.trackHandle->Get() : nullptr;
}

// Builds the transform that puts something on a bone. With rotationRelative the offset is turned
// by the bone's transform; without it the offset is added along the unturned axes, so a bone at
// (1, 2, 3) with offset (0, 0, 10) gives (1, 2, 13). The track matrix is applied last, to the
// finished placement.
void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::TrackBone(PhysAnimEntity& entity, int32_t bone, bool rotationRelative,
                                                     const Vec3& offset, const Matrix& trackMatrix, Matrix& transform)
{
    const int16_t joint = static_cast<int16_t>(bone);
    if (rotationRelative)
        entity.GetTransform(&transform, joint);
    else
        transform.SetIdentity();
    Vec3 position = entity.GetBonePosition(joint, rotationRelative);
    position += offset;
    Vec3 placed;
    transform.Transform(&placed, position);
    transform.SetTranslation(placed);
    transform.PreMultiply(trackMatrix);
}

// Gives the attractor in the frame the particles use. With effectRelative their positions are kept
// from the effect's origin, so the parameter is returned as it is. Otherwise, for an effect at
// (100, 0, 0) whose rotation takes x to y, a relative position (10, 0, 0) becomes (100, 10, 0)
// with relativeRotation and (110, 0, 0) without.
template <class Attr>
Vec3 Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::AttractorPosition(const Attr& attractor) const
{
    if (!attractor.relative || effectRelative)
        return attractor.position;
    Vec3 offset = attractor.position;
    if (attractor.relativeRotation)
        transform.RotateVector(attractor.position, &offset);
    offset += Position();
    return offset;
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Init()
{
    GameEffectState& s = gameState;
    const PEAttrLOD& lod = Get<PEAttrLOD>();
    cullDistSq = lod.cullDistance * lod.cullDistance;
    // A distance of 0 takes the game's own limit. If there is no such object the square stays 0,
    // which PrepareDraw reads as no distance culling.
    if (lod.cullDistance == 0.0f) {
        const vyk::CreatureSimLod* simLod = vyk::CreatureSimLod::Instance();
        cullDistSq = simLod ? simLod->SimulationDistanceSq() : 0.0f;
    }
    if (Has(EffectAttr::AttractorTrackCreature))
        s.attractorBone = Get<PEAttrAttractorTrackCreature>().bone;
    if (Has(EffectAttr::TrackCreature)) {
        // Clears a handle left from before, so game code has to give the creature after Init.
        s.trackHandle = nullptr;
        s.trackBone = Get<PEAttrTrackCreature>().bone;
        s.trackVelocity.Zero();
    }
    const PEAttrBoundingVolume& bounds = Get<PEAttrBoundingVolume>();
    drawable.effect = owner;
    s.boundRadius = bounds.radius;
    drawable.boundsRadius = bounds.radius;
    drawable.boundsCentre = bounds.offset;
    // For now this is the offset in the effect's frame; Start turns it into a world position once
    // the transform is settled.
    s.boundCentre = bounds.offset;
    drawable.boundsTransform = &transform;
    s.triggered = false;
    boundRadiusSq = s.boundRadius * s.boundRadius;
    // Starting at the square of the radius keeps the first EndStep from growing the sphere unless
    // something reached further out.
    s.maxDistSq = boundRadiusSq;
    s.space = CommonSpaceManager::Common();
    if (Has(EffectAttr::ZCollide)) {
        const PEAttrZCollide& floor = Get<PEAttrZCollide>();
        s.zFloor = floor.zFloor;
        // A relative floor of 5 under an effect at height 100 lies at 105. With effectRelative it
        // stays 5, since positions are then counted from the effect.
        if (floor.relative && !effectRelative)
            s.zFloor += Position().z;
    }
    if (Has(EffectAttr::ExternalLighting)) {
        const float* self = Get<PEAttrExternalLighting>().selfLighting;
        // The self lighting stands as the whole colour unless Start goes on to GatherLight, which
        // replaces it.
        s.lightColour = {self[0], self[1], self[2], self[3]};
    }
    if (Has(EffectAttr::Attractor2)) {
        s.attractor2Pos = AttractorPosition(Get<PEAttrAttractor2>());
        s.attractor2Radius = Get<PEAttrAttractor2>().radius;
    }
    if (Has(EffectAttr::Attractor)) {
        s.attractorPos = AttractorPosition(Get<PEAttrAttractor>());
        s.attractorRadius = Get<PEAttrAttractor>().radius;
    }
    if (Has(EffectAttr::EmitInterval)) {
        const PEAttrEmitInterval& interval = Get<PEAttrEmitInterval>();
        // Start and RunEvent use these copies and not the attribute, so a change to them touches
        // this effect alone.
        s.intervalCount = interval.count;
        s.intervalMin = interval.interval[0];
        s.intervalMax = interval.interval[1];
    }
    s.triggered2 = false;
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Start()
{
    GameParticleEffectImpl::Start();
    GameEffectState& s = gameState;
    const float t0 = effectTime;
    if (Has(EffectAttr::TrackCreature)) {
        if (PhysAnimEntity* entity = Tracked()) {
            // A restarted effect may still be attached to an earlier creature. The handle is kept
            // in m_attached so that Detach reaches the same creature even if trackHandle has
            // changed by then.
            Detach();
            entity->AttachEffect(owner, true);
            m_attached = s.trackHandle;
            TrackBone(*entity, s.trackBone, Get<PEAttrTrackCreature>().rotationRelative, s.trackOffset, s.trackMatrix,
                      transform);
        }
    }
    // Needs the final transform, so it follows the bone placement; the cells and GatherLight in
    // turn need this world centre.
    transform.Transform(&s.boundCentre, drawable.boundsCentre);
    PlaceInCells(drawable, s.boundCentre, s.boundRadius, s.space);
    // Without this the first EndStep would compare with a stale position and could queue a
    // needless cell update.
    lastPosition = Position();
    if (Has(EffectAttr::EmitSchedule)) {
        // The schedule opens with an on phase, and the first event ends it.
        scheduleOn = true;
        eventQueue.Schedule(kScheduleEvent, t0 + PhaseLength(Get<PEAttrEmitSchedule>().onTime));
    }
    if (Has(EffectAttr::EmitVertex)) {
        // The positions go to Emit as they stand, without the effect's transform.
        for (int32_t i = 0; i < s.vertexPositions.Count(); ++i) {
            // Game code fills both lists together; a vertex without its normal leaves upwards.
            const Vec3 normal = i < s.vertexNormals.Count() ? s.vertexNormals[i] : kUp;
            Emit(type.Get(), &s.vertexPositions[i], &normal, t0, 0.0f);
        }
    }
    // The floor and the light are settled before the opening burst, so its particles already find
    // them in the record.
    if (Has(EffectAttr::AutoZFloor))
        ProbeFloor();
    if (Has(EffectAttr::ExternalLighting) && Get<PEAttrExternalLighting>().sceneLighting && s.space)
        GatherLight();
    if (Has(EffectAttr::EmitStart)) {
        // CanEmit is asked again before each particle, so a burst can end partway.
        for (int32_t k = 0; k < Burst(Get<PEAttrEmitStart>().count) && CanEmit(); ++k)
            EmitOne(t0, 0.0f);
    }
    // The first interval emission waits one interval as well. A drawn wait of 0.002 is raised to
    // kMinInterval.
    if (Has(EffectAttr::EmitInterval))
        eventQueue.Schedule(kIntervalEvent, t0 + std::max(kMinInterval, DrawIn(s.intervalMin, s.intervalMax)));
    if (Has(EffectAttr::StopWhenEmpty))
        hadParticles = false;
    // stopTime is a point on the effect's clock, so t0 is not added as it is for the other events.
    if (Has(EffectAttr::StopAtTime))
        eventQueue.Schedule(kStopEvent, Get<PEAttrStopAtTime>().stopTime);
}

// Only the height of the hit is used. When nothing is hit the floor goes to the end of the probe:
// from height 200 with a length of 1000 it lies at -800.
void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::ProbeFloor()
{
    const PEAttrAutoZFloor& floor = Get<PEAttrAutoZFloor>();
    uint32_t mask = 0;
    if (floor.floorType & PEAttrAutoZFloor::kTerrain)
        mask |= kTerrainProbe;
    if (floor.floorType & PEAttrAutoZFloor::kBarrier)
        mask |= kBarrierProbe;
    const Vec3 start = Position();
    Vec3 hit;
    vyk::ProbeResult result;
    if (vyk::ProbeLineDelta(start, Vec3{0.0f, 0.0f, -floor.probeLength}, &hit, nullptr, &result, mask, kProbeOptions))
        gameState.zFloor = hit.z;
    else
        gameState.zFloor = start.z - floor.probeLength;
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::GatherLight()
{
    GameEffectState& s = gameState;
    vyk::Array<vyk::Cell*> cells(vyk::AllocKind::EffectInst);
    if (const vyk::CellManager* manager = vyk::CellManager::Instance())
        manager->FindCellsIntersectingSphere(s.boundCentre, s.boundRadius, s.space, cells);
    // A light that reaches several of the cells counts once.
    vyk::Array<const vyk::Light*> counted(vyk::AllocKind::EffectInst);
    float ambient[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float light[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (vyk::Cell* cell : cells) {
        float cellAmbient[4];
        cell->GetAmbient(cellAmbient);
        for (int32_t k = 0; k < 4; ++k)
            ambient[k] += cellAmbient[k];
        for (const vyk::RefCountPtr<vyk::Light>& each : cell->GetLightSet().GetLights()) {
            const vyk::Light* source = each.Get();
            // The light is tested at the centre only, so one that reaches just the sphere's edge
            // adds nothing.
            if (!source || counted.Contains(source) || !source->AffectsPoint(s.boundCentre))
                continue;
            counted.Add(source);
            const float intensity = source->IntensityAtPoint(s.boundCentre, kLightMask);
            const vyk::Vec4& colour = source->GetColor();
            light[0] += colour.x * intensity;
            light[1] += colour.y * intensity;
            light[2] += colour.z * intensity;
            light[3] += colour.w * intensity;
        }
    }
    // The cells' ambient average; a sphere in no cell has no ambient light.
    if (!cells.IsEmpty()) {
        for (int32_t k = 0; k < 4; ++k)
            light[k] += ambient[k] / static_cast<float>(cells.Count());
    }
    const float* self = Get<PEAttrExternalLighting>().selfLighting;
    for (int32_t k = 0; k < 3; ++k)
        light[k] *= self[k];
    // Alpha comes from the self lighting alone and replaces whatever the sums gathered in it.
    light[3] = self[3];
    // Capped after the factors, so a sum of 1.6 with a factor of 0.5 still gives 0.8, where
    // capping first would give 0.5.
    for (float& component : light)
        component = std::min(component, 1.0f);
    s.lightColour = {light[0], light[1], light[2], light[3]};
}

// Can be called repeatedly: once the handle is cleared, further calls do nothing. A creature that
// is already gone needs no call, only the handle is dropped.
void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Detach()
{
    if (!m_attached)
        return;
    if (PhysAnimEntity* entity = m_attached->Get())
        entity->AttachEffect(owner, false);
    m_attached = nullptr;
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::Stop()
{
    GameParticleEffectImpl::Stop();
    Detach();
}

// Returns false, so that nothing is drawn, when the sphere's centre is beyond the cull distance.
// The radius does not count: with a distance of 100, a centre 120 away gives 14400 against 10000
// and is culled however large the sphere is. Without a render device there is no view position,
// and the test is left out.
bool Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::PrepareDraw()
{
    const bool culled = !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DisableSimulationCull) &&
                        !Get<PEAttrLOD>().neverCull && cullDistSq > 0.0f;
    if (culled) {
        if (const vyk::RenderDevice* device = vyk::RenderDevice::Instance()) {
            Vec3 view;
            device->GetViewPosition(&view);
            if ((gameState.boundCentre - view).LengthSquared() > cullDistSq)
                return false;
        }
    }
    return GameParticleEffectImpl::PrepareDraw();
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::EndStep(float, float)
{
    GameEffectState& s = gameState;
    if (Get<PEAttrBoundingVolume>().autoUpdate) {
        // The sphere only grows.
        if (s.maxDistSq > boundRadiusSq) {
            // The square and both radii change together. From 90000, a particle distance squared
            // of 160000 gives a radius of 400.
            boundRadiusSq = s.maxDistSq;
            s.boundRadius = std::sqrt(boundRadiusSq);
            drawable.boundsRadius = s.boundRadius;
        }
        // Reset so that the next step measures its own furthest distance.
        s.maxDistSq = 0.0f;
    }
    const Vec3 position = Position();
    // An exact comparison, so an effect at rest queues no update.
    if (!(position == lastPosition)) {
        // The centre is right at once for PrepareDraw; only the move between cells is put off. The
        // updater receives pointers, not values, and so sees a sphere that has grown by the time
        // it runs.
        transform.Transform(&s.boundCentre, drawable.boundsCentre);
        if (vyk::EffectManager* manager = vyk::EffectManager::Instance())
            manager->QueueDeleter(new EffectCellUpdater(owner, &drawable, &s.boundCentre, &s.boundRadius, s.space));
        lastPosition = position;
    }
    // Cleared only after the step, so a trigger set between two steps is seen by the whole of the
    // next one and by no later one.
    s.triggered = false;
    s.triggered2 = false;
}

// Turns the bone's new place into a velocity and leaves the effect at its old position with the
// new rotation. A bone that moved 2 units in a step of 0.5 gives a speed of 4, which RunEvents
// uses to carry the effect there piece by piece.
void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::FollowTrackedBone(PhysAnimEntity& entity, float dt)
{
    GameEffectState& s = gameState;
    const Vec3 old = Position();
    TrackBone(entity, s.trackBone, Get<PEAttrTrackCreature>().rotationRelative, s.trackOffset, s.trackMatrix,
              transform);
    // A step of no time has no velocity: the effect goes onto the bone at once.
    if (!(dt > 0.0f)) {
        s.trackVelocity.Zero();
        return;
    }
    s.trackVelocity = Position() - old;
    s.trackVelocity *= 1.0f / dt;
    // The rotation stays; the position moves there over the step.
    transform.SetTranslation(old);
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::StepEffect(float t, float dt)
{
    GameEffectState& s = gameState;
    // When the creature is missing this block leaves attractorPos as it was.
    if (Has(EffectAttr::AttractorTrackCreature) && s.attractorHandle && s.attractorHandle->Get()) {
        PhysAnimEntity& entity = *s.attractorHandle->Get();
        const int16_t joint = static_cast<int16_t>(s.attractorBone);
        Matrix bone;
        entity.GetTransform(&bone, joint);
        Vec3 position = entity.GetBonePosition(joint, true);
        position += s.attractorOffset;
        bone.Transform(&s.attractorPos, position);
    }
    // Comes before the floor and the relative attractors, which read the transform: they get this
    // step's rotation with the position from the step's start.
    if (Has(EffectAttr::TrackCreature)) {
        if (PhysAnimEntity* entity = Tracked())
            FollowTrackedBone(*entity, dt);
    }
    if (Has(EffectAttr::ZCollide)) {
        const PEAttrZCollide& floor = Get<PEAttrZCollide>();
        if (floor.relative && !effectRelative)
            s.zFloor = floor.zFloor + Position().z;
    }
    if (Has(EffectAttr::Attractor2) && Get<PEAttrAttractor2>().relative && !effectRelative)
        s.attractor2Pos = AttractorPosition(Get<PEAttrAttractor2>());
    if (Has(EffectAttr::Attractor) && Get<PEAttrAttractor>().relative && !effectRelative)
        s.attractorPos = AttractorPosition(Get<PEAttrAttractor>());
    if (Has(EffectAttr::CommonResistance)) {
        // The midpoint rule for speed lost to resistance. With dt 0.1 and resistance 2, a is 0.2
        // and the result 0.2 / 1.1 = 0.182, close to the exact 1 - e^-0.2 = 0.181. It is 1 at a =
        // 2 and stays below 2 for larger a.
        const float a = dt * Get<PEAttrCommonResistance>().resistance;
        s.resistanceStep = a / (a * 0.5f + 1.0f);
    }
    if (Has(EffectAttr::CommonGravity)) {
        // The change of velocity over the step, worked out once for all particles that share it.
        s.gravityStep = Get<PEAttrCommonGravity>().gravity;
        s.gravityStep *= dt;
    }
    // Trigger emission comes before the trigger stop: a stopping trigger still emits.
    if (Has(EffectAttr::EmitTrigger) && s.triggered) {
        for (int32_t k = 0; k < Burst(Get<PEAttrEmitTrigger>().count) && CanEmit(); ++k)
            EmitOne(t, 0.0f);
    }
    if (Has(EffectAttr::StopOnTrigger) && s.triggered) {
        if (Get<PEAttrStopOnTrigger>().stopEmitOnly)
            emitting = false;
        else
            owner->Stop();
        // Leaves before RunEvents, so no queued event runs in this step.
        return;
    }
    if (Has(EffectAttr::StopWhenEmpty)) {
        // Checked before RunEvents, so an effect that starts the step empty stops even if an
        // interval emission was due in it.
        if (liveCount > 0) {
            hadParticles = true;
        } else if (hadParticles) {
            owner->Stop();
            return;
        }
    }
    RunEvents(t, dt);
}

// Moves the effect through the step from event to event. With t 1.0, dt 0.1, a speed of 10 and an
// event at 1.04, it moves 0.4, runs the event there, then moves the remaining 0.6. An event may
// queue another that falls within the same step, and the loop picks that up too.
void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::RunEvents(float t, float dt)
{
    GameEffectState& s = gameState;
    const float end = t + dt;
    s.stepTime = dt;
    float cursor = t;
    float remaining = dt;
    // With tracking the effect moves in a straight line over the step, so each event's emission happens
    // where the effect is at the event's time.
    while (const vyk::EffectEventNode* event = eventQueue.Head()) {
        // The end is excluded: an event exactly at it belongs to the next step, so none runs
        // twice.
        if (!(event->time < end))
            break;
        // Copied before the pop, because the node may be used again when the handler schedules the
        // next event.
        const int32_t id = event->id;
        const float time = event->time;
        eventQueue.PopHead();
        if (Has(EffectAttr::TrackCreature)) {
            Vec3 moved = s.trackVelocity;
            moved *= time - cursor;
            moved += Position();
            transform.SetTranslation(moved);
        }
        if (Has(EffectAttr::EmitBones) && Tracked())
            transform.SetIdentity();
        if (!playing)
            return;
        cursor = time;
        // A stop event ends the step here: later events and the rest of the movement are left out.
        if (!RunEvent(id, time))
            return;
        remaining = end - cursor;
    }
    // Nothing is left to move in a step of no time, where FollowTrackedBone has already put the
    // effect on the bone.
    if (!(remaining > 0.0f))
        return;
    if (Has(EffectAttr::TrackCreature)) {
        Vec3 moved = s.trackVelocity;
        moved *= remaining;
        moved += Position();
        transform.SetTranslation(moved);
    }
    if (Has(EffectAttr::EmitBones) && Tracked())
        transform.SetIdentity();
}

float Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::PhaseLength(const float range[2])
{
    // A phase that takes no time would switch back and forth for ever at one instant.
    const float length = DrawIn(range);
    // Only a length of zero or less is replaced. A drawn 0.001 stays, whereas an emission interval
    // is raised to kMinInterval.
    return length > 0.0f ? length : kMinInterval;
}

// Runs one event at its own time and returns false when the step must end. Repeating events queue
// their successor from that time and not from the step's end, so their rhythm does not depend on
// the step length.
bool Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::RunEvent(int32_t id, float time)
{
    GameEffectState& s = gameState;
    switch (id) {
    case kStopEvent:
        if (Get<PEAttrStopAtTime>().stopEmitOnly)
            emitting = false;
        else
            owner->Stop();
        return false;
    case kScheduleEvent: {
        const PEAttrEmitSchedule& schedule = Get<PEAttrEmitSchedule>();
        // Switched first, so the length drawn next belongs to the phase now beginning. An event at
        // 1.0 that turns emission off with an off time of 2 comes back at 3.0.
        scheduleOn = !scheduleOn;
        eventQueue.Schedule(kScheduleEvent, time + PhaseLength(scheduleOn ? schedule.onTime : schedule.offTime));
        return true;
    }
    case kIntervalEvent:
        if ((!Has(EffectAttr::EmitSchedule) || scheduleOn) && s.intervalCount > 0) {
            for (int32_t k = 0; k < Burst(s.intervalCount) && CanEmit(); ++k)
                EmitOne(time, 0.0f);
        }
        // Queued in off phases as well, so the interval keeps running and emission resumes with
        // the next event after the schedule turns on.
        eventQueue.Schedule(kIntervalEvent, time + std::max(kMinInterval, DrawIn(s.intervalMin, s.intervalMax)));
        return true;
    default:
        return true;
    }
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::EmitOne(float t, float dt)
{
    if (!CanEmit())
        return;
    const Vec3 origin = Position();
    Vec3 position;
    Vec3 direction;
    // A particle born on a bone is placed in the world by the bone already. The steps make the transform
    // the identity before their events emit, but emission at the start or on a trigger finds it on the
    // bone, and placing the particle by it again would move it off the bone.
    const bool onBone = DrawFromEmitter(position, direction);
    // With effectRotRelative the drawn values stay in the effect's own frame. Otherwise they are
    // turned and moved into the world, and effectRelative takes the origin off again, leaving only
    // the turn: for an unturned effect at (100, 0, 0), a drawn (0, 0, 5) becomes (100, 0, 5) and
    // then (0, 0, 5).
    if (!effectRotRelative && !onBone) {
        transform.RotateVectorInPlace(&direction);
        Vec3 placed;
        transform.Transform(&placed, position);
        position = placed;
        if (effectRelative)
            position -= origin;
    }
    // Counted even when the particle is refused below.
    ++emissionCount;
    // Moves t from the effect's clock to the particles': with effectTime 5.0 and particleTime 4.8,
    // an emission at 5.05 is passed as 4.85.
    Emit(type.Get(), &position, &direction, t - (effectTime - particleTime), dt);
}

// Draws a birth place and direction, and returns true when a bone has already placed them in the
// world. The first emitter found in this order is used alone; with none, the particle starts at
// the origin and leaves upwards. EmitBones without a creature also gives that default and tries no
// other emitter.
bool Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::DrawFromEmitter(Vec3& position, Vec3& direction) const
{
    position.Zero();
    direction = kUp;
    if (Has(EffectAttr::EmitBones)) {
        PhysAnimEntity* entity = Tracked();
        if (entity)
            DrawFromBones(*entity, position, direction);
        return entity != nullptr;
    }
    if (Has(EffectAttr::SphereEmitter)) {
        position = DrawInBall(3);
        position *= Get<PEAttrSphereEmitter>().radius;
        direction = position.Normalized();
    } else if (Has(EffectAttr::CircleEmitter)) {
        position = DrawInBall(2);
        position *= Get<PEAttrCircleEmitter>().radius;
    } else if (Has(EffectAttr::BoxEmitter)) {
        const PEAttrBoxEmitter& box = Get<PEAttrBoxEmitter>();
        position.x = Around(box.halfX);
        position.y = Around(box.halfY);
        position.z = Around(box.halfZ);
    } else if (Has(EffectAttr::RectEmitter)) {
        const PEAttrRectEmitter& rect = Get<PEAttrRectEmitter>();
        position.x = Around(rect.halfX);
        position.y = Around(rect.halfY);
    } else if (Has(EffectAttr::LineEmitter)) {
        const PEAttrLineEmitter& line = Get<PEAttrLineEmitter>();
        position.x = Around(line.halfLength);
        if (line.spread != 0.0f) {
            // The angle is measured from +z towards y, up to spread on either side. At 30 degrees
            // the direction is (0, 0.5, 0.866), already of length 1.
            const float a = Around(line.spread);
            direction = {0.0f, std::sin(a), std::cos(a)};
        }
    }
    return false;
}

void Effect_111xxxxxxxxxxxxxxxx1xxxxx11xx::DrawFromBones(PhysAnimEntity& entity, Vec3& position, Vec3& direction) const
{
    const GameEffectState& s = gameState;
    int32_t bone = 0;
    // An empty list means bone 0. The draw stays below 1, so the index stays inside the list: with
    // 4 bones, 0.75 gives 3, the last.
    if (!s.bones.IsEmpty())
        bone = s.bones[static_cast<int32_t>(Draw() * s.bones.Count())];
    // A matrix of its own, so that choosing a bone for one particle leaves the effect's transform
    // alone.
    Matrix placed;
    TrackBone(entity, bone, Get<PEAttrTrackCreature>().rotationRelative, s.trackOffset, s.trackMatrix, placed);
    placed.GetTranslation(&position);
    placed.RotateVector(kBoneDirection, &direction);
}
