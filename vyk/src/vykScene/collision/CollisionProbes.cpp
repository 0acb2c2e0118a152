// The collision manager's queries: probes, sphere overlaps and triangle adjacency.

#include "vykScene/collision/CollisionGeometry.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/CollisionTiming.h"
#include "vykScene/collision/RecordSweep.h"

namespace vyk {

namespace {

// Whether the probe flags meet a model of the kind word as a prober's own record.
bool ProberKindMeets(uint32_t flags, int32_t kind)
{
    // A detector probe stands in the detector's role, so the prober's own record must be a
    // detector here, while the candidates are tested for the signal bit in CandidateKindMeets. One
    // matching pair of flag and kind bit is enough.
    return ((flags & kProbeSolid) && (kind & kCollisionSolid)) ||
           ((flags & kProbeDetector) && (kind & kCollisionDetector)) ||
           ((flags & kProbeFourthKind) && (kind & kCollisionFourthKind));
}

// Whether the probe flags meet a model of the kind word as a candidate.
bool CandidateKindMeets(uint32_t flags, int32_t kind)
{
    // Differs from ProberKindMeets in the detector line: detectors look for signals, so a detector
    // probe passes by a record that is a detector and no signal.
    return ((flags & kProbeSolid) && (kind & kCollisionSolid)) ||
           ((flags & kProbeDetector) && (kind & kCollisionSignal)) ||
           ((flags & kProbeFourthKind) && (kind & kCollisionFourthKind));
}

// The world box the record stands in: its static tree leaf's, or its extents in the broadphase (for a
// dynamic record the box of its last swept motion, which holds where it stands).
Box WorldBox(const CollideableData& record)
{
    // A record with a leaf may lack broadphase extents, so the leaf is asked first; without a
    // leaf, extents must be set, since they are read with no test.
    if (record.leaf)
        return record.leaf->box;
    const ExtentsRecord& extents = *record.extents;
    return {{extents.low.value[0], extents.low.value[1], extents.low.value[2]},
            {extents.high.value[0], extents.high.value[1], extents.high.value[2]}};
}

// The sphere overlap of one record: its box tree, then its spheres, in the model's space.
class SphereOverlap {
public:
    // The model is held by reference and its vertex store by pointer, so both must outlive this
    // object. The centre must already be in the model's space.
    SphereOverlap(const CollisionModel& model, const Vec3& centre, float radius)
        : m_model(model), m_store(model.VertexStore()), m_centre(centre), m_radius(radius)
    {
    }

    bool Touches() const
    {
        // A model without a box tree is decided by its spheres alone.
        if (m_model.Root() && Node(*m_model.Root()))
            return true;
        for (const CollisionSphere& sphere : m_model.Spheres()) {
            if (SpheresOverlap(m_centre, m_radius, sphere.centre, sphere.radius))
                return true;
        }
        return false;
    }

private:
    bool Node(const CollisionBoxNode& node) const
    {
        // Growing the box by the radius turns sphere against box into point against box. This lets
        // through some spheres near the corners: for a box from 0 to 10 and radius 2, the centre
        // (11.5, 11.5, 5) passes although it is about 2.12 from the edge. The triangle test
        // settles such cases.
        const Vec3 grow{m_radius, m_radius, m_radius};
        const Box box{m_store->Vertex(node.MinIndex()) - grow, m_store->Vertex(node.MaxIndex()) + grow};
        if (!box.ContainsPoint(m_centre))
            return false;
        // Inner nodes hold no triangles to test; a missing child counts as no touch, and the right
        // side is skipped once the left one touches.
        if (!node.leaf)
            return (node.left && Node(*node.left)) || (node.right && Node(*node.right));
        // Triangles take one or two words, so the next one is found by unpacking the one before
        // it; the count runs over triangles, not words. A leaf without words touches nothing.
        const uint32_t* word = node.words;
        for (int32_t i = 0; word && i < node.triangleCount; ++i) {
            CollisionPrimWord packed;
            word = packed.Unpack(word);
            const Vec3 p0 = m_store->Vertex(packed.vertex[0]);
            const Vec3 p1 = m_store->Vertex(packed.vertex[1]);
            const Vec3 p2 = m_store->Vertex(packed.vertex[2]);
            // The plane is written as normal.Dot(p) + d = 0, hence d = -p0.Dot(normal).
            const Vec3 normal = (p1 - p0).Cross(p2 - p0).Normalized();
            if (SphereTouchesTriangle(m_centre, m_radius, p0, p1, p2, normal, -p0.Dot(normal)))
                return true;
        }
        return false;
    }

    const CollisionModel& m_model;
    const CollisionVertexStore* m_store;
    Vec3 m_centre;
    float m_radius;
};

bool SphereOverlapsRecord(const Vec3& centre, float radius, const CollideableData& record)
{
    // The tree and spheres are stored in the model's space, so the centre is brought there instead
    // of moving the model out. A transform that neither turns nor scales needs a subtraction and
    // no matrix inversion.
    Vec3 local;
    if (TurnsOrScales(record.transform)) {
        Matrix inverse;
        record.transform.Inverted(&inverse);
        inverse.Transform(&local, centre);
    } else {
        Vec3 translation;
        record.transform.GetTranslation(&translation);
        local = centre - translation;
    }
    return SphereOverlap(*record.model, local, radius).Touches();
}

} // namespace

CollideableData* CollisionManager::ChooseProbeBody(const Collideable* prober, uint32_t mask, uint32_t flags)
{
    // The shared dummy record serves when there is no prober or its own record does not suit the
    // probe. Whatever is answered here must go back through ReleaseProbeBody.
    CollideableData* own = prober ? prober->Registration() : nullptr;
    // A clone starts with its source's pairs, and a static record pairs with no other static record: the
    // clone of a static prober would pass by the static geometry it overlaps. Only dynamic probers clone.
    if (!own || !own->extents || !own->IsDynamic() || !ProberKindMeets(flags, own->model->KindWord()))
        return m_dummyRecord;
    CollideableData* clone = m_broadphase.CloneForProbe(own);
    // The clone takes the probe's own mask and name, and no owner, so it does not pass for the
    // prober's own record.
    clone->owner = nullptr;
    clone->name = m_probeCloneName;
    clone->categories = kCategoryDynamic;
    clone->mask = mask;
    return clone;
}

void CollisionManager::ReleaseProbeBody(CollideableData* body)
{
    // The dummy record stays registered for the next probe; a clone belongs to this one probe and
    // is destroyed.
    if (body == m_dummyRecord)
        return;
    // The extents leave the broadphase before the record they stand for is deleted, or the
    // broadphase would be left with a dangling record.
    m_broadphase.Remove(body->extents);
    body->extents = nullptr;
    delete body;
}

bool CollisionManager::Probe(const Vec3& start, const Vec3& delta, Vec3* end, float radius, const Collideable* ignore,
                             ProbeResult* result, uint32_t mask, const ProbeOptions& options)
{
    // One stamp between each two parts of the probe: the body, its extents, the sweeps, the clean-up.
    CollisionTiming& timing = CollisionTiming::Global();
    // The stamps are differences of an unsigned 32-bit counter, so a single wrap of the counter
    // between two stamps still gives the right span.
    const uint32_t probeStamp = ReadCycleCounter();
    CollideableData* body = ChooseProbeBody(ignore, mask, options.flags);
    uint32_t stamp = ReadCycleCounter();
    timing.Add(CollisionCounter::NbodyCloneAndDelete, stamp - probeStamp);

    // The box takes in the whole path. The extents must be set before body->pairs is read below,
    // because the pairs are those of the place where the body stands.
    const Box box = ProbeBox(start, start + delta, radius);
    m_broadphase.SetExtents(body->extents, box);
    uint32_t next = ReadCycleCounter();
    timing.Add(CollisionCounter::NbodyUpdateExtents, next - stamp);
    stamp = next;

    const int32_t probeKind = (options.flags & kProbeDetector) ? kCollisionDetector : 0;
    const bool firstHit = options.mode == ProbeOptions::kFirstHit;
    // Hit times are fractions of delta, with 1 the end of the path. Each accepted hit lowers this
    // limit, which in turn shortens the later sweeps and box tests.
    float best = 1.0f;
    bool found = false;
    // Cleared up front, so a null collideable tells the caller of a miss.
    if (result)
        result->collideable = nullptr;
    SweepHit hit;
    const SweepSegment segment(start, delta);
    // Answers whether the probe is done: in mode 0 at the first hit.
    auto sweep = [&](CollideableData* record) {
        // The cheap rejections come before the sweep. With a null ignore, the owner test passes by
        // records that have no owner. The segment test uses the current best, so a box lying
        // wholly beyond the nearest hit costs no sweep.
        if (!record || record->owner == ignore || !(record->categories & mask) ||
            !CandidateKindMeets(options.flags, record->model->KindWord()) ||
            !segment.Reaches(best, radius, WorldBox(*record)))
            return false;
        // A hit at exactly the best time replaces the one before it, so of equal hits the last one
        // visited is reported.
        if (!SweepRecord(start, delta, radius, probeKind, *record, &hit, best, options) || hit.time > best)
            return false;
        best = hit.time;
        hit.second = record;
        found = true;
        if (result)
            result->Fill(*record, hit.secondFeature, hit.normal);
        // In nearest-hit mode the answer is false even after a hit, which keeps the search going
        // for a nearer one.
        return firstHit;
    };
    bool done = false;
    for (PairRecord* pair : body->pairs) {
        // The assignment is meant: done keeps the answer after the loop, so that a finished probe
        // skips the static records.
        if ((done = sweep(pair->other)))
            break;
    }
    if (!done)
        VisitStaticRecords(box, sweep);
    // On a miss *end keeps what the caller put there. A hit at 0.25 on a delta of 10 along x puts
    // the end 2.5 from the start.
    if (found)
        *end = start + delta * best;
    next = ReadCycleCounter();
    timing.Add(CollisionCounter::CoreSphere, next - stamp);
    stamp = next;

    ReleaseProbeBody(body);
    next = ReadCycleCounter();
    timing.Add(CollisionCounter::NbodyCloneAndDelete, next - stamp);
    timing.Add(CollisionCounter::ProbeTime, next - probeStamp);
    timing.Count(CollisionCounter::Probes);
    return found;
}

bool CollisionManager::OverlapSphere(const Vec3& centre, float radius, const Collideable* ignore, uint32_t mask)
{
    // Overlaps are asked of solids alone, both for the prober's own record and for the candidates.
    CollideableData* body = ChooseProbeBody(ignore, mask, kProbeSolid);
    // A path of no length gives the box around the resting sphere.
    const Box box = ProbeBox(centre, centre, radius);
    m_broadphase.SetExtents(body->extents, box);
    auto touches = [&](const CollideableData* record) {
        return record && record->owner != ignore && (record->categories & mask) &&
               (record->model->KindWord() & kCollisionSolid) && SphereOverlapsRecord(centre, radius, *record);
    };
    bool overlaps = false;
    for (const PairRecord* pair : body->pairs) {
        if ((overlaps = touches(pair->other)))
            break;
    }
    // Here the visitor's answer is the result itself, unlike in Probe, which gathers its result in
    // captured variables.
    if (!overlaps)
        overlaps = VisitStaticRecords(box, touches);
    ReleaseProbeBody(body);
    return overlaps;
}

bool CollisionManager::FindAdjacentPrim(const CollisionTriangle& triangle, CollisionTriangle* out, int32_t edge)
{
    // The triangle is looked up in the model its owner has registered now; a triangle of some
    // other model fails the range test below.
    const CollideableData* main = triangle.owner ? triangle.owner->Registration() : nullptr;
    if (!main || edge < 0 || edge > 2)
        return false;
    const CollisionModel& model = *main->model;
    const uint32_t* first = model.TriangleWords();
    const uint32_t* last = first + model.TriangleBytes() / 4;
    // A word outside the model's words, at either end, is not one of its triangles.
    if (!first || triangle.primWord < first || triangle.primWord >= last)
        return false;
    // The range test does not find triangle boundaries: primWord must point at a triangle's first
    // word, not at the second word of a wide one.
    CollisionPrimWord own;
    own.Unpack(triangle.primWord);
    // Edge e runs from corner e to the next, wrapping round: edge 2 joins corners 2 and 0.
    const uint16_t a = own.vertex[edge];
    const uint16_t b = own.vertex[(edge + 1) % 3];
    // The walk starts at the model's first word, since a position in the middle cannot tell where
    // a triangle begins. Its cost grows with the model's triangle count.
    for (const uint32_t* word = first; word < last;) {
        const uint32_t* candidate = word;
        CollisionPrimWord packed;
        word = packed.Unpack(word);
        // The triangle itself is told by address, so a second triangle with the same corners still
        // counts as a neighbour.
        if (candidate == triangle.primWord)
            continue;
        const auto holds = [&](uint16_t v) {
            return packed.vertex[0] == v || packed.vertex[1] == v || packed.vertex[2] == v;
        };
        // Corners are compared by vertex index in any order, so winding does not matter, but two
        // vertices at one place with different indices do not join. The first match in word order
        // is answered.
        if (holds(a) && holds(b)) {
            *out = CollisionTriangle::FromPrimWord(*main, candidate);
            return true;
        }
    }
    return false;
}

namespace {

ProbeOptions EntryOptions(uint32_t flags, int32_t mode = ProbeOptions::kNearestHit)
{
    // Shared by the free functions below, so that their probes differ just in flags and mode.
    ProbeOptions options;
    options.flags = flags;
    options.mode = mode;
    options.isStatic = 1;
    return options;
}

} // namespace

bool ProbeSweptSphereDelta(const Vec3& start, const Vec3& delta, Vec3* end, float radius, const Collideable* ignore,
                           ProbeResult* result, uint32_t mask, uint32_t flags)
{
    // Without a manager the probe answers false and leaves both *end and *result as they were.
    CollisionManager* manager = CollisionManager::Instance();
    return manager && manager->Probe(start, delta, end, radius, ignore, result, mask, EntryOptions(flags));
}

bool ProbeSweptSphere(const Vec3& start, Vec3* end, float radius, const Collideable* ignore, ProbeResult* result,
                      uint32_t mask, uint32_t flags)
{
    // The point at end is the target going in and the stopping point coming out. The delta is
    // worked out before the probe can overwrite it.
    return ProbeSweptSphereDelta(start, *end - start, end, radius, ignore, result, mask, flags);
}

bool ProbeLine(const Vec3& start, Vec3* end, const Collideable* ignore, ProbeResult* result, uint32_t mask,
               uint32_t flags)
{
    // A radius of zero makes the swept sphere a line.
    return ProbeSweptSphereDelta(start, *end - start, end, 0.0f, ignore, result, mask, flags);
}

bool ProbeLineDelta(const Vec3& start, const Vec3& delta, Vec3* end, const Collideable* ignore, ProbeResult* result,
                    uint32_t mask, uint32_t flags)
{
    return ProbeSweptSphereDelta(start, delta, end, 0.0f, ignore, result, mask, flags);
}

bool ProbeLineAny(const Vec3& start, const Vec3& end, uint32_t mask, uint32_t flags)
{
    CollisionManager* manager = CollisionManager::Instance();
    // The probe writes its stopping point on a hit; this copy takes it, as the caller asks just
    // whether the line is blocked.
    Vec3 stop = end;
    return manager && manager->Probe(start, end - start, &stop, 0.0f, nullptr, nullptr, mask,
                                     EntryOptions(flags, ProbeOptions::kFirstHit));
}

bool ProbeSphere(const Vec3& centre, float radius, const Collideable* ignore, uint32_t mask)
{
    CollisionManager* manager = CollisionManager::Instance();
    if (!manager)
        return false;
    // Overlaps are timed and counted under the same counters as probes.
    const uint32_t stamp = ReadCycleCounter();
    const bool overlaps = manager->OverlapSphere(centre, radius, ignore, mask);
    CollisionTiming& timing = CollisionTiming::Global();
    timing.Add(CollisionCounter::ProbeTime, ReadCycleCounter() - stamp);
    timing.Count(CollisionCounter::Probes);
    return overlaps;
}

bool FindAdjacentPrim(const CollisionTriangle& triangle, CollisionTriangle* out, int32_t edge)
{
    // False with no manager, the same answer as for an edge without a neighbour.
    CollisionManager* manager = CollisionManager::Instance();
    return manager && manager->FindAdjacentPrim(triangle, out, edge);
}

} // namespace vyk
