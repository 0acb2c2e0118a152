// The collision manager's resolution of the frame: every dynamic record that moved replays its motion in
// time order, stopping and sliding at each contact, and the owners are told what they met.

#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/CollisionTiming.h"
#include "vykScene/collision/RecordSweep.h"
#include "vykSys/debug/DebugFlags.h"

#include <bit>
#include <cmath>

namespace vyk {

namespace {

// Bounds the passes of the solid loop in one frame. When it is reached, the loop ends and the
// motion still left is not carried out.
constexpr int32_t kMaxSteps = 100;
// Records slower than these, in units and radians per second, stop.
constexpr float kSlowSpeed = 0.005f;
constexpr float kSlowTurn = 0.001f;
// Intervals shorter than this, in seconds, are not stepped.
constexpr float kMinStep = 0.001f;
// A turning pair's sweep is shortened to this share of its last hit time, at most kRefineSweeps times;
// hits and sweeps shorter than kMinRefineTime end the refinement.
constexpr float kRefineShare = 0.9f;
constexpr int32_t kRefineSweeps = 5;
constexpr float kMinRefineTime = 0.00001f;
// Planes a record advances against are moved in by this share of its speed across them.
constexpr float kSlideMargin = 0.01f;
// The bits of the model's joint id that name a joint other than the root.
constexpr int32_t kJointIdBits = 0x8FFF;

// The distance a record keeps from what it touched, spread over the step: the spacing of single-precision
// floats at 150000, so that positions out to that far still move away from a surface they reach.
float Skin()
{
    // Adding one to the bits of a float gives the next larger one. 150000 lies between 2^17 and
    // 2^18, where floats with 23 fraction bits are 2^-6 apart, so the skin is 0.015625.
    static const float skin = std::bit_cast<float>(std::bit_cast<uint32_t>(150000.0f) + 1) - 150000.0f;
    return skin;
}

bool IsSlow(const CollideableData& record)
{
    // Both speeds must be low: a record that spins in place, or drifts without turning, goes on.
    return record.GetVelocity().Length() < kSlowSpeed && record.GetAngularVelocity().Length() < kSlowTurn;
}

void StopIfSlow(CollideableData& record)
{
    if (IsSlow(record))
        record.Reset();
}

// Whether a phase of these flags checks a moving record of this kind.
bool PhaseMeetsMover(uint32_t flags, int32_t kind)
{
    // A detector phase starts from either role, since a moving signal may run into a detector at
    // rest.
    return ((flags & kProbeSolid) && (kind & kCollisionSolid)) ||
           ((flags & kProbeDetector) && (kind & (kCollisionDetector | kCollisionSignal)));
}

// Whether a phase of these flags sweeps a moving record of kind s against a record of kind f.
bool PhaseMeetsPair(uint32_t flags, int32_t s, int32_t f)
{
    // Solids meet solids, but detection needs opposite roles: two pure detectors or two pure
    // signals do not meet.
    return ((flags & kProbeSolid) && (s & kCollisionSolid) && (f & kCollisionSolid)) ||
           ((flags & kProbeDetector) && (((s & kCollisionDetector) && (f & kCollisionSignal)) ||
                                         ((s & kCollisionSignal) && (f & kCollisionDetector))));
}

// Whether a sphere of these kind bits sweeps in a phase of these flags.
bool PhaseMeetsSphere(uint32_t flags, int32_t kind)
{
    // Tested per sphere, because the spheres of one model may carry kinds of their own.
    return ((flags & kProbeSolid) && (kind & kCollisionSolid)) ||
           ((flags & kProbeDetector) && (kind & (kCollisionDetector | kCollisionSignal))) ||
           ((flags & kProbeFourthKind) && (kind & kCollisionFourthKind));
}

bool MasksMeet(const CollideableData& a, const CollideableData& b)
{
    // One side's interest is enough: a record whose mask ignores the other is still swept when the
    // other's mask takes it in.
    return (a.categories & b.mask) || (b.categories & a.mask);
}

// The position moved by velocity x step, kept inside the constraint planes and the contact's plane, each
// moved in by a share of the speed across it and all by the skin.
Vec3 AdvancePosition(const Vec3& position, const Vec3& velocity, float step, const ConstraintPlaneList& constraints,
                     const Vec3* contactNormal)
{
    // A record that just turns keeps its position; the skin must not push it away from its planes.
    if (velocity == Vec3())
        return position;
    // The planes bound the velocity, not the position. The extra place is for the contact's plane,
    // so constraints.count may not exceed kMaxClampPlanes.
    Plane planes[kMaxClampPlanes + 1];
    int32_t count = 0;
    for (int32_t i = 0; i < constraints.count; ++i) {
        const Plane& plane = constraints.planes[i];
        // The part of the velocity that runs along the plane. Sliding at 10 units per second
        // lowers d by 0.1, so the record must leave the plane at that speed at least and does not
        // graze into it.
        const Vec3 across = velocity - plane.normal * plane.normal.Dot(velocity);
        planes[count++] = {plane.normal, plane.d - kSlideMargin * across.Length()};
    }
    if (contactNormal)
        planes[count++] = {*contactNormal, -velocity.Dot(*contactNormal)};
    // Divided by the step because the result is multiplied by it again: with a step of 0.01 the
    // skin is 1.5625 as a speed and 0.015625 as a distance. The step must be above zero.
    const float skin = Skin() / step;
    for (int32_t i = 0; i < count; ++i)
        planes[i].d -= skin;
    return position + ClampPointToPlanes(velocity, count, planes) * step;
}

} // namespace

void CollisionManager::Resolve(float dt)
{
    // Owners measure their motion over the frame's time: a frame of no time moves nothing.
    if (dt > 0.0f) {
        {
            CollisionTimer timer(CollisionCounter::GetVelocities);
            GatherMovingRecords(dt);
        }
        {
            // The extents must cover the whole frame's motion before the phases below read the
            // pairs, or a record met late in the frame would have no pair.
            CollisionTimer timer(CollisionCounter::InitialNbodyUpdate);
            for (DynamicCollideableData* record : m_moving)
                m_broadphase.UpdateSweptExtents(record->extents, record->transform, record->velocity,
                                                record->angularVelocity, dt);
        }
        {
            // Detection comes first, while transforms and velocities are still those the owners
            // gave; the solid phase changes both.
            CollisionTimer timer(CollisionCounter::CollideDetectors);
            CollideDetectors(dt);
        }
        CollisionTimer timer(CollisionCounter::CollideSolidGeometry);
        CollideSolidGeometry(dt);
        // The next frame's GetVelocities is handed this transform, so it is the resolved one,
        // after all stops and slides.
        for (DynamicCollideableData* record : m_moving)
            record->previousTransform = record->transform;
        // Owners are called after all motion is settled and previousTransform is stored, so no
        // callback runs in the middle of the stepping.
        DeliverDetectorResults();
        CollisionTimer postmortemTimer(CollisionCounter::PostmortemCallbacks);
        DeliverPostmortems();
    }
    // Also reached for a frame of no time, as is the clearing of the lists below.
    PrintTiming();
    m_moving.Clear();
    m_detectorReports.Clear();
    m_solidReports.Clear();
}

void CollisionManager::GatherMovingRecords(float dt)
{
    m_moving.Clear();
    for (CollideableData* entry : m_dynamic) {
        DynamicCollideableData* record = entry->AsDynamic();
        if (!record)
            continue;
        // Constraint planes last for one frame: contacts add them, and the velocity is held
        // against all of them until they are dropped here.
        record->constraints->count = 0;
        record->owner->GetVelocities(record->model->BoneKey(), &record->velocity, &record->angularVelocity,
                                     record->previousTransform, dt);
        // Only an exact zero counts as rest here. Resting records are not stepped, but moving ones
        // can still hit them through their pairs.
        record->resting = record->velocity == Vec3() && record->angularVelocity == Vec3();
        if (!record->resting)
            m_moving.Add(record);
    }
}

void CollisionManager::MarkPairs()
{
    CollisionTimer timer(CollisionCounter::MarkPairs);
    for (DynamicCollideableData* record : m_moving) {
        // A mark means the pair has yet to be swept with the present motions.
        for (PairRecord* pair : record->pairs)
            pair->mark = 1;
    }
}

void CollisionManager::CheckCollisions(Array<SweepHit>& contacts, float dt, float t0, const ProbeOptions& options)
{
    // Sweeps start from where the records stand now, at time t0, and look over what is left of the
    // frame.
    const float remaining = dt - t0;
    for (DynamicCollideableData* mover : m_moving) {
        // Its marks are left alone, so a moving partner still sweeps the pair from its own side.
        if (mover->resting)
            continue;
        const int32_t moverKind = mover->model->KindWord();
        const bool checks = PhaseMeetsMover(options.flags, moverKind) && mover != m_dummyRecord;
        for (PairRecord* pair : mover->pairs) {
            CollideableData* other = pair->other;
            if (checks && pair->mark && other != m_dummyRecord &&
                PhaseMeetsPair(options.flags, moverKind, other->model->KindWord()) && MasksMeet(*mover, *other)) {
                SweepHit hit;
                if (PairSweepRefined(*mover, *other, &hit, remaining, options)) {
                    // Hits are timed from the current step; adding t0 makes them frame times,
                    // comparable with contacts kept from earlier passes. A hit 0.005 into a sweep
                    // that began at 0.010 is filed at 0.015.
                    hit.time += t0;
                    hit.first = mover;
                    hit.second = other;
                    contacts.Add(hit);
                }
            }
            // Both halves of the pair are unmarked, even if the pair was not swept. The partner
            // would otherwise sweep it again in this pass, and untouched pairs would be swept
            // again in the next.
            pair->mark = 0;
            (*pair->partner)->mark = 0;
        }
        if (!m_staticGroups.IsEmpty())
            CheckStaticTree(*mover, contacts, t0, remaining, options);
    }
}

void CollisionManager::CheckStaticTree(DynamicCollideableData& mover, Array<SweepHit>& contacts, float t0,
                                       float remaining, const ProbeOptions& options)
{
    // Static records are found by the box of the mover's remaining motion, without pairs or marks.
    const Box box = SweptBox(mover, mover.transform, mover.velocity, mover.angularVelocity, remaining);
    const int32_t moverKind = mover.model->KindWord();
    VisitStaticRecords(box, [&](CollideableData* record) {
        if (!MasksMeet(mover, *record) || !PhaseMeetsPair(options.flags, moverKind, record->model->KindWord()))
            return false;
        SweepHit hit;
        if (PairSweepRefined(mover, *record, &hit, remaining, options)) {
            hit.time += t0;
            hit.first = &mover;
            hit.second = record;
            contacts.Add(hit);
        }
        // False keeps the visit going: contacts with all the static records met are wanted, not
        // just the first.
        return false;
    });
}

bool CollisionManager::PairSweepRefined(CollideableData& a, CollideableData& b, SweepHit* hit, float T,
                                        const ProbeOptions& options)
{
    CollisionTiming::Global().Count(CollisionCounter::PairChecks);
    // Without turning the spheres move in straight lines, which one sweep follows, so no
    // refinement is needed.
    if (a.GetAngularVelocity() == Vec3() && b.GetAngularVelocity() == Vec3())
        return PairSweep(a, b, hit, T, options);
    if (!PairSweep(a, b, hit, T, options))
        return false;
    if (hit->time < kMinRefineTime)
        return true;
    for (int32_t i = 0; i < kRefineSweeps; ++i) {
        // A sweep replaces the arc of a turning sphere by a straight motion fitted to its time, so
        // the hit is tried again over a shorter time. After a hit at 0.5 the next sweep covers
        // 0.45: a miss there confirms 0.5, while a hit at 0.4 leads to a sweep over 0.36.
        const float shorter = kRefineShare * hit->time;
        if (shorter <= kMinRefineTime)
            return true;
        SweepHit again;
        if (!PairSweep(a, b, &again, shorter, options))
            return true;
        *hit = again;
    }
    // Hits kept turning up however much the time was shortened, so no free motion could be
    // established. The pair is reported as stuck at once, with no normal; CollideSolidGeometry
    // then resets both records instead of sliding them.
    hit->Clear();
    hit->hit = 1;
    hit->time = 0.0f;
    hit->contactKind = kContactStuck;
    hit->normal.Zero();
    hit->firstPlaneOffset = 0.0f;
    hit->secondPlaneOffset = 0.0f;
    return true;
}

bool CollisionManager::PairSweep(CollideableData& a, CollideableData& b, SweepHit* hit, float T,
                                 const ProbeOptions& options)
{
    const CollideableData* faster = nullptr;
    // With spheres on both sides, each sphere pair would be swept twice. The faster turner's
    // spheres are skipped when it is the target, so they are swept just as it plays the sweeper,
    // where its turning bends the path. On equal turning a counts as the faster.
    if (!a.model->Spheres().IsEmpty() && !b.model->Spheres().IsEmpty())
        faster = b.GetAngularVelocity().Length() > a.GetAngularVelocity().Length() ? &b : &a;
    bool found = false;
    for (int32_t side = 0; side < 2; ++side) {
        CollideableData& sweeper = side == 0 ? a : b;
        const CollideableData& target = side == 0 ? b : a;
        ProbeOptions sweepOptions = options;
        if (&target == faster)
            sweepOptions.flags |= kProbeSkipSpheres;
        Vec3 position;
        sweeper.transform.GetTranslation(&position);
        // Each side sweeps its spheres against the other record, so a model without spheres takes
        // part purely as a target.
        const Vec3& angular = sweeper.GetAngularVelocity();
        for (const CollisionSphere& sphere : sweeper.model->Spheres()) {
            if (!PhaseMeetsSphere(options.flags, sphere.kind))
                continue;
            Vec3 centre;
            sweeper.transform.Transform(&centre, sphere.centre);
            // The turning part of the sphere's motion, taken about the record's position; a centre
            // farther out is carried farther. It is added to the velocity to make one straight
            // sweep.
            const Vec3 turning = RotationalDisplacement(angular, centre - position, Vec3{}, T);
            SweepHit candidate;
            if (!SweepRecord(centre, sweeper.GetVelocity() + turning, sphere.radius, sphere.kind, target, &candidate,
                             T, sweepOptions, m_timePrims))
                continue;
            // Strictly earlier hits replace the kept one, so on equal times a's spheres win over
            // b's, and earlier spheres over later ones.
            if (found && !(candidate.time < hit->time))
                continue;
            found = true;
            *hit = candidate;
            if (side == 0) {
                hit->firstFeature.kind = kFeatureSphere;
                hit->firstFeature.sphere = &sphere;
                // How much of the turning goes along the normal. ContactResponse gives it to
                // SlideOnPlane as the plane's distance, so the linear velocity allows for it.
                hit->firstPlaneOffset = turning.Dot(candidate.normal);
            } else {
                // Told from a's side: b's sphere met a's feature.
                hit->normal = -candidate.normal;
                hit->firstFeature = candidate.secondFeature;
                hit->firstPlaneOffset = candidate.secondPlaneOffset;
                hit->secondFeature.kind = kFeatureSphere;
                hit->secondFeature.sphere = &sphere;
                // The normal was turned round just above, so the minus sign makes this the turning
                // along the candidate's own normal, the same measure as on a's side.
                hit->secondPlaneOffset = -turning.Dot(hit->normal);
            }
        }
    }
    return found;
}

void CollisionManager::CollideDetectors(float dt)
{
    MarkPairs();
    Array<SweepHit> detections(AllocKind::CollTemp);
    // Detection does not stop motion: one pass over the full frame files the hits, and no record
    // is advanced or slowed.
    const ProbeOptions options{kProbeDetector, ProbeOptions::kNearestHit, 0};
    {
        CollisionTimer timer(CollisionCounter::CheckCollisions);
        CheckCollisions(detections, dt, 0.0f, options);
    }
    // Newest first.
    for (int32_t i = detections.Count() - 1; i >= 0; --i) {
        // Filed once from each side, so both owners hear of the meeting.
        FileReport(m_detectorReports, detections[i], true);
        FileReport(m_detectorReports, detections[i], false);
    }
}

void CollisionManager::CollideSolidGeometry(float dt)
{
    const ProbeOptions options{kProbeSolid, ProbeOptions::kNearestHit, 0};
    Array<SweepHit> contacts(AllocKind::CollTemp);
    CollisionTiming& timing = CollisionTiming::Global();
    float used = 0.0f;
    MarkPairs();
    // Each pass finds contacts, moves everything to the earliest, answers that one and starts
    // over. Contacts still waiting keep the loop going even when the frame's time is used up.
    for (int32_t steps = 0; steps < kMaxSteps && (used < dt || !contacts.IsEmpty()); ++steps) {
        for (DynamicCollideableData* record : m_moving)
            StopIfSlow(*record);
        {
            CollisionTimer timer(CollisionCounter::CheckCollisionsSolid);
            // Switched on around this check alone, so sweeps of the detector phase run without it.
            m_timePrims = true;
            CheckCollisions(contacts, dt, used, options);
            m_timePrims = false;
        }
        // Of equal times, the contact found first.
        const SweepHit* earliest = nullptr;
        for (const SweepHit& contact : contacts) {
            if (!earliest || contact.time < earliest->time)
                earliest = &contact;
        }
        float next = earliest ? earliest->time : dt;
        float step = next - used;
        // Very short steps are dropped. With used at 0.0100 and a contact at 0.0104 nothing moves,
        // the contact is answered and time stays at 0.0100. With no contact, next remains dt and
        // the loop ends, leaving out less than a millisecond of motion.
        if (step < kMinStep) {
            step = 0.0f;
            if (earliest)
                next = used;
        }
        if (step > 0.0f) {
            CollisionTimer timer(CollisionCounter::AdvanceCds);
            // Records move with the velocities the contact was found with, so this comes before
            // the response changes them.
            AdvanceRecords(step, earliest);
        }
        if (earliest) {
            // A copy is needed: earliest points into contacts, which RemoveContacts rearranges
            // below.
            const SweepHit contact = *earliest;
            DynamicCollideableData* a = contact.first->AsDynamic();
            DynamicCollideableData* b = contact.second->AsDynamic();
            // A static side has no dynamic record and gets no report.
            if (a)
                FileReport(m_solidReports, contact, true);
            if (b)
                FileReport(m_solidReports, contact, false);
            // A stuck contact has a zero normal, so there is no plane to slide on.
            if (contact.contactKind == kContactStuck) {
                contact.first->Reset();
                contact.second->Reset();
            } else {
                ContactResponse(*contact.first, *contact.second, contact.normal, contact.firstPlaneOffset,
                                contact.secondPlaneOffset);
            }
            // The response changed these two motions, so what was swept with the old ones no
            // longer holds. Their pairs are marked again from both halves, their extents swept
            // anew and their waiting contacts dropped; other records keep theirs.
            for (DynamicCollideableData* record : {a, b}) {
                if (!record)
                    continue;
                for (PairRecord* pair : record->pairs) {
                    pair->mark = 1;
                    (*pair->partner)->mark = 1;
                }
                // Here used is still the start of the step, so the box covers at least the time
                // that is left.
                m_broadphase.UpdateSweptExtents(record->extents, record->transform, record->velocity,
                                                record->angularVelocity, dt - used);
                RemoveContacts(contacts, record);
            }
        }
        used = next;
        timing.Count(CollisionCounter::TimeSteps);
    }
}

void CollisionManager::AdvanceRecords(float step, const SweepHit* contact)
{
    // The contact's normal points toward the first record, so the second needs it reversed to be
    // held on its own side.
    const Vec3 reversed = contact ? -contact->normal : Vec3{};
    for (DynamicCollideableData* record : m_moving) {
        if (record->resting)
            continue;
        const Vec3* contactNormal = nullptr;
        if (contact && record == contact->first)
            contactNormal = &contact->normal;
        else if (contact && record == contact->second)
            contactNormal = &reversed;
        Vec3 position;
        record->transform.GetTranslation(&position);
        record->transform.SetTranslation(
            AdvancePosition(position, record->velocity, step, *record->constraints, contactNormal));
        const float turn = record->angularVelocity.Length();
        // Guards the division that makes the axis. A turn of (0, 0, 2) over a step of 0.25 is half
        // a radian about z.
        if (turn > 0.0f) {
            Matrix rotation;
            rotation.SetAxisAngle(record->angularVelocity * (1.0f / turn), turn * step);
            record->transform.MultiplyRotation(rotation);
        }
    }
}

void CollisionManager::ContactResponse(CollideableData& a, CollideableData& b, const Vec3& normal, float offsetA,
                                       float offsetB)
{
    DynamicCollideableData* dynamicA = a.AsDynamic();
    DynamicCollideableData* dynamicB = b.AsDynamic();
    // Two records closing along the normal share the smaller of their approaches.
    float extraA = 0.0f;
    float extraB = 0.0f;
    if (dynamicB) {
        // The normal points from b to a, so m is a's speed toward b and o is b's speed toward a.
        const float m = -a.GetVelocity().Dot(normal);
        const float o = b.GetVelocity().Dot(normal);
        // Unequal signs mean that one record follows while the other backs away. With m = 5 and o
        // = -2, extraA is 2 and extraB -2: a may go on at 2, the speed b retreats at, and b must
        // keep retreating at 2 or more. If both approach, the extras stay 0 and neither may go on
        // along the normal.
        if ((m < 0.0f) != (o < 0.0f)) {
            if (std::fabs(o) > std::fabs(m)) {
                extraA = m;
                extraB = -m;
            } else {
                extraA = -o;
                extraB = o;
            }
        }
    }
    // Kept to find out below whether the response changed anything.
    const Vec3 velocityA = a.GetVelocity();
    const Vec3 angularA = a.GetAngularVelocity();
    const Vec3 velocityB = b.GetVelocity();
    const Vec3 angularB = b.GetAngularVelocity();

    if (a.haltWord != 0 || !dynamicA)
        a.Reset();
    else
        SlideOnPlane(*dynamicA, normal, extraA + offsetA);
    // A static b offers a plane to slide on but has no motion to change.
    if (dynamicB) {
        if (b.haltWord != 0)
            b.Reset();
        else
            SlideOnPlane(*dynamicB, -normal, extraB + offsetB);
    }
    StopIfSlow(a);
    StopIfSlow(b);
    // With all motions unchanged the same contact would be found again in the next pass, and the
    // loop would spend its steps on it. Stopping both records ends that.
    if (a.GetVelocity() == velocityA && a.GetAngularVelocity() == angularA && b.GetVelocity() == velocityB &&
        b.GetAngularVelocity() == angularB) {
        a.Reset();
        b.Reset();
    }
}

void CollisionManager::SlideOnPlane(DynamicCollideableData& record, const Vec3& normal, float distance)
{
    ConstraintPlaneList& constraints = *record.constraints;
    // A plane that cannot be added leaves no slide that obeys all contacts, so the record stops.
    if (!AddConstraintPlane(&constraints, normal, distance)) {
        record.Reset();
        return;
    }
    // Clamped against all the planes gathered this frame, not just the new one, so a slide off one
    // wall does not lead back through an earlier one.
    record.velocity = ClampToConstraintPlanes(record.velocity, constraints.count, constraints.planes);
    // Nothing left to slide along: the spin ends too, and resting takes the record out of later
    // sweeps and advances.
    if (record.velocity == Vec3()) {
        record.angularVelocity.Zero();
        record.resting = true;
    }
}

void CollisionManager::FileReport(ReportMap& reports, const SweepHit& contact, bool firstSide)
{
    ContactReport report;
    const CollideableData& first = *contact.first;
    const CollideableData& second = *contact.second;
    // The normal points from the second side toward the first: the second's outward normal.
    if (firstSide) {
        report.own.Fill(first, contact.firstFeature, -contact.normal);
        report.other.Fill(second, contact.secondFeature, contact.normal);
    } else {
        report.own.Fill(second, contact.secondFeature, contact.normal);
        report.other.Fill(first, contact.firstFeature, -contact.normal);
    }
    // Keyed by owner, so contacts of several records of one owner arrive in a single list, in the
    // order filed.
    Collideable* owner = report.own.collideable;
    auto entry = reports.Find(owner);
    if (entry == reports.end())
        entry = reports.Insert(owner, Array<ContactReport>(AllocKind::CollTemp)).first;
    entry->second.Add(report);
}

void CollisionManager::RemoveContacts(Array<SweepHit>& contacts, const CollideableData* record)
{
    // Closes the gaps in place and keeps the order, on which the choice among equal times depends.
    // Removing A from A-B, C-D, A-E moves C-D to the front and drops the last two.
    int32_t kept = 0;
    for (int32_t i = 0; i < contacts.Count(); ++i) {
        if (contacts[i].first != record && contacts[i].second != record)
            contacts[kept++] = contacts[i];
    }
    while (contacts.Count() > kept)
        contacts.RemoveLast();
}

Array<ContactReport> CollisionManager::TakeFirstReports(ReportMap& reports, Collideable** collideable)
{
    // The map must not be empty. The entry is taken out before its owner is called, so changes to
    // the map during the callback do not touch the list being read.
    auto entry = reports.begin();
    *collideable = entry->first;
    Array<ContactReport> taken = std::move(entry->second);
    reports.Erase(entry);
    return taken;
}

void CollisionManager::DeliverDetectorResults()
{
    // The map is looked at afresh after each callback, so reports dropped meanwhile by
    // ForgetReports are not delivered.
    while (!m_detectorReports.IsEmpty()) {
        Collideable* collideable = nullptr;
        const Array<ContactReport> reports = TakeFirstReports(m_detectorReports, &collideable);
        collideable->DetectorResults(reports.begin(), reports.Count());
    }
}

void CollisionManager::DeliverPostmortems()
{
    while (!m_solidReports.IsEmpty()) {
        Collideable* collideable = nullptr;
        const Array<ContactReport> reports = TakeFirstReports(m_solidReports, &collideable);
        const CollideableData* main = collideable->Registration();
        // The owner has no registered record any more, so there is no state to report and its
        // contacts are dropped.
        if (!main)
            continue;
        PostmortemReport report;
        report.transform = main->transform;
        report.velocity = main->GetVelocity();
        report.angularVelocity = main->GetAngularVelocity();
        // Points into the local array, so the owner may read the reports during Postmortem but not
        // keep the pointer.
        report.reports = reports.begin();
        report.reportCount = reports.Count();
        const int16_t jointId = main->model->JointId();
        if (jointId & kJointIdBits) {
            // The report places the object, not the joint its main model hangs on.
            Matrix root;
            Matrix joint;
            collideable->GetTransform(&root, 0);
            collideable->GetTransform(&joint, jointId);
            Vec3 rootPosition;
            Vec3 jointPosition;
            Vec3 position;
            root.GetTranslation(&rootPosition);
            joint.GetTranslation(&jointPosition);
            report.transform.GetTranslation(&position);
            // Shifts the position by the joint's offset from the root: with the root at height 0,
            // the joint at 2 and the record at 5, the object is reported at 3. The rotation stays
            // the record's.
            report.transform.SetTranslation(position + rootPosition - jointPosition);
        }
        collideable->Postmortem(&report);
    }
}

void CollisionManager::ForgetReports(Collideable* collideable)
{
    // The maps hold plain pointers that delivery calls through, so a collideable must be forgotten
    // here before it is destroyed.
    m_detectorReports.Erase(collideable);
    m_solidReports.Erase(collideable);
}

void CollisionManager::PrintTiming()
{
    RenderDevice* device = RenderDevice::Instance();
    // Nothing is drawn without a device or with the timing flag off; the counters are still
    // gathered.
    if (!device || !DebugFlags::IsTimingSet(DebugTimingFlag::CollisionTimes))
        return;
    CollisionTiming::Global().Report(*device, m_dynamic.Count(), m_records.Count());
}

} // namespace vyk
