/*
 * Builds Trajectory objects from a launch, a drop or a plain move, and gives ownership of each to
 * the caller. A throw is stepped along its parabola with sphere sweeps until something is touched.
 * The contact then either ends the path or starts a second segment that falls straight down. A
 * drop is that falling segment alone, and both share the downward sweep and the landing tests. The
 * linear move probes nothing, so it has no refusal and no null result.
 */
#include "game/ai/throw/TrajectoryChecks.h"

#include "game/messages/CollideableFlags.h"
#include "game/messages/GameDebugFlags.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/log/DebugLog.h"

#include <cmath>
#include <memory>

namespace {

// Must stay above kThrowDropDepth, which is computed from it: initialisers in one file run in the
// order of declaration.
const float kThrowGravity = TrajectoryGravity();
// With the limit of 8 seconds the flight gets at most 127 sweeps: step 127 is at 7.9375 s, and
// step 128 reaches 8.0 and is refused before it is probed.
constexpr float kThrowSampleStep = 0.0625f;
constexpr float kThrowLongestFlight = 8.0f;
// A surface within about 45 degrees of horizontal.
constexpr float kLandingNormalZ = 0.707106f;
// How far below a drop is looked for: 64 seconds' worth of gravity.
const float kThrowDropDepth = kThrowGravity * 64.0f;
constexpr uint32_t kThrowEmbedMask = 0x200600;
constexpr uint32_t kThrowSweepMask = 0x620;
constexpr uint32_t kThrowSweepOption = 2;

// Prints only while the trajectory debug flag is set; the caller returns its own null or false
// either way.
void RefuseTrajectory(const char* check, const char* reason, const char* name = nullptr)
{
    if (!DebugFlags::IsSet(kDebugGame, GameDebugFlag::DebugTrajectories))
        return;
    if (name)
        DebugPrint("%s: %s: %s\n", check, reason, name);
    else
        DebugPrint("%s: %s\n", check, reason);
}

// The owner of the surface hit: its creature's name, else the terrain's.
const char* LandingSurfaceName(const vyk::ProbeResult& hit)
{
    if (Creature* owner = hit.collideable ? Creature::AsCreature(hit.collideable) : nullptr)
        return owner->Name().CText();
    return "terrain";
}

// A landing the flight may end on: flat, and neither a platform nor a pressure plate.
bool IsLandingAccepted(const char* check, const vyk::ProbeResult& hit, bool testSlope)
{
    // For a unit normal, a 30 degree slope has z of about 0.87 and passes, while a 60 degree slope
    // has 0.5 and is refused. The order of the three tests decides only which reason is printed.
    if (testSlope && hit.normal.z < kLandingNormalZ) {
        RefuseTrajectory(check, "landed on non-horizontal surface", LandingSurfaceName(hit));
        return false;
    }
    if (GetPlatformCreature(hit)) {
        RefuseTrajectory(check, "landed on Platform");
        return false;
    }
    if (GetPressurePlateCreature(hit)) {
        RefuseTrajectory(check, "landed on PressurePlate");
        return false;
    }
    return true;
}

// Sweeps the sphere straight down from the point; the landing point and its hit, or false when nothing is
// below within reach.
bool SweepDownFrom(const vyk::Vec3& from, float radius, const Creature* ignore, vyk::Vec3& landing,
               vyk::ProbeResult& hit)
{
    // The landing goes in as the far end of the sweep and comes back as the place where the sphere
    // stopped, so it means nothing to a caller that gets false.
    landing = from - vyk::Vec3{0.0f, 0.0f, kThrowDropDepth};
    hit.Clear();
    hit.collideable = nullptr;
    return vyk::ProbeSweptSphere(from, &landing, radius, ignore, &hit, kThrowSweepMask, kThrowSweepOption);
}

// The time to fall the height, as the square root of height over gravity. The deepest sweep,
// kThrowGravity * 64, thus takes 8 seconds, the same limit as a flight. A height of zero or less
// gives 0, which keeps a negative number out of the square root.
float DropTime(float height)
{
    return height > 0.0f ? std::sqrt(height / kThrowGravity) : 0.0f;
}

} // namespace

Trajectory* CheckThrowTrajectory(const vyk::Vec3& start, const vyk::Vec3& velocity, float radius)
{
    static constexpr const char* kCheck = "CheckThrowTrajectory";
    if (vyk::ProbeSphere(start, radius, nullptr, kThrowEmbedMask)) {
        RefuseTrajectory(kCheck, "starting pos is embedded");
        return nullptr;
    }
    // Whatever is refused below is freed with these.
    std::unique_ptr<Trajectory> path(new (vyk::AllocKind::Game) Trajectory);
    TrajectorySegment flight;
    flight.startPos = start;
    flight.evaluator = new (vyk::AllocKind::Game) ParabolicTrajectoryEvaluator(start, velocity);
    flight.points.Add(start);
    path->AddSegment(flight);
    // The samples below must go to the segment held by the path, not to the local flight. Adding
    // the drop segment later may move the array, so this reference must not be used after that.
    TrajectorySegment& a = path->segments[0];

    vyk::ProbeResult hit;
    vyk::Vec3 previous = start;
    vyk::Vec3 contact;
    float contactTime = 0.0f;
    // Each sweep starts where the last one ended, so the sphere covers the whole chain of chords
    // and a thin obstacle between two samples is still met.
    for (int32_t step = 1;; ++step) {
        const float t = float(step) * kThrowSampleStep;
        if (t >= kThrowLongestFlight) {
            RefuseTrajectory(kCheck, "trying to check super-long trajectory");
            return nullptr;
        }
        vyk::Vec3 sample;
        a.evaluator->Evaluate(t, sample);
        hit.Clear();
        hit.collideable = nullptr;
        const bool touched = vyk::ProbeSweptSphere(previous, &sample, radius, nullptr, &hit, kThrowSweepMask, kThrowSweepOption);
        // Added after the probe, so that the last point of the flight is the contact and not the
        // unobstructed sample.
        a.points.Add(sample);
        if (touched) {
            contact = sample;
            // The time kept is that of the start of the touching step: a contact during step 3,
            // between 0.125 and 0.1875 s, is recorded as 0.125.
            contactTime = t - kThrowSampleStep;
            break;
        }
        previous = sample;
    }

    // A surface flat enough ends the flight here, and the slope need not be tested again. Anything
    // steeper, such as a wall or a ceiling, sends the object down from the contact, and there the
    // slope does count.
    if (hit.normal.z >= kLandingNormalZ) {
        if (!IsLandingAccepted(kCheck, hit, false))
            return nullptr;
        path->endPoint = contact;
        path->duration = contactTime;
    } else {
        vyk::Vec3 landing;
        vyk::ProbeResult below;
        if (!SweepDownFrom(contact, radius, nullptr, landing, below)) {
            RefuseTrajectory(kCheck, "trying to check super-long trajectory");
            return nullptr;
        }
        if (!IsLandingAccepted(kCheck, below, true))
            return nullptr;
        TrajectorySegment drop;
        drop.startPos = contact;
        // The drop begins at the moment the flight ends, and the total duration below is this time
        // plus the fall.
        drop.startTime = contactTime;
        drop.evaluator = new (vyk::AllocKind::Game) ParabolicTrajectoryEvaluator(contact, vyk::Vec3{});
        drop.points.Add(contact);
        drop.points.Add(landing);
        path->AddSegment(drop);
        path->endPoint = landing;
        path->duration = contactTime + DropTime(contact.z - landing.z);
    }
    path->radius = radius;
    return path.release();
}

Trajectory* CheckDropTrajectory(const vyk::Vec3& start, float radius, Creature* creature)
{
    static constexpr const char* kCheck = "CheckDropTrajectory";
    if (vyk::ProbeSphere(start, radius, creature, kThrowEmbedMask)) {
        RefuseTrajectory(kCheck, "starting pos is embedded");
        return nullptr;
    }
    vyk::Vec3 landing;
    vyk::ProbeResult below;
    if (!SweepDownFrom(start, radius, creature, landing, below)) {
        RefuseTrajectory(kCheck, "trying to check super-long trajectory");
        return nullptr;
    }
    if (!IsLandingAccepted(kCheck, below, true))
        return nullptr;
    // Allocated only after the last refusal, so the early returns have nothing to free.
    auto* path = new (vyk::AllocKind::Game) Trajectory;
    TrajectorySegment drop;
    drop.startPos = start;
    drop.evaluator = new (vyk::AllocKind::Game) ParabolicTrajectoryEvaluator(start, vyk::Vec3{});
    drop.points.Add(start);
    drop.points.Add(landing);
    path->AddSegment(drop);
    path->endPoint = landing;
    path->duration = DropTime(start.z - landing.z);
    path->radius = radius;
    return path;
}

Trajectory* MakeLinearTrajectory(const vyk::Vec3& from, const vyk::Vec3& to)
{
    const vyk::Vec3 d = to - from;
    float duration = std::sqrt(std::fabs(d.z) / kThrowGravity);
    // Keeps a level move from having zero duration, which the division below could not take. A
    // level move of 30 units gets 0.1 s and a speed of 300.
    if (duration < 0.1f)
        duration = 0.1f;
    auto* path = new (vyk::AllocKind::Game) Trajectory;
    TrajectorySegment move;
    move.startPos = from;
    // The velocity is the whole offset divided by the duration, so the move arrives at its end
    // point exactly when the duration runs out.
    move.evaluator = new (vyk::AllocKind::Game) LinearTrajectoryEvaluator(from, d * (1.0f / duration));
    move.points.Add(from);
    move.points.Add(to);
    path->AddSegment(move);
    path->endPoint = to;
    path->duration = duration;
    return path;
}
