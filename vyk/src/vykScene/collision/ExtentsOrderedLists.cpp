#include "vykScene/collision/ExtentsOrderedLists.h"

#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace vyk {

namespace {

constexpr AllocTag kNbodyTag = MakeAllocTag(AllocKind::CollNbody);
// The sentinels' values: the head below every record on every axis, the tail above.
constexpr float kHeadLow = -FLT_MAX;
constexpr float kHeadHigh = -FLT_MAX / 2.0f;
constexpr float kTailLow = FLT_MAX / 2.0f;
constexpr float kTailHigh = FLT_MAX;
// Validation reports a record with more pairs than this, or in a state no record reaches.
constexpr int32_t kMaxPlausiblePairs = 10000;
constexpr int32_t kFirstImpossibleState = 3;

void LinkAfter(Endpoint* endpoint, Endpoint* after, int32_t axis)
{
    endpoint->previous[axis] = after;
    endpoint->next[axis] = after->next[axis];
    after->next[axis]->previous[axis] = endpoint;
    after->next[axis] = endpoint;
}

bool KindsMeet(int32_t a, int32_t b)
{
    return ((a & b) & (kCollisionSolid | kCollisionFourthKind)) != 0
           || ((a & kCollisionDetector) && (b & kCollisionSignal))
           || ((a & kCollisionSignal) && (b & kCollisionDetector));
}

void SetSentinel(ExtentsRecord* sentinel, float low, float high)
{
    for (int32_t axis = 0; axis < 3; ++axis) {
        sentinel->low.value[axis] = low;
        sentinel->high.value[axis] = high;
    }
}

// Whether the moving record's box overlaps, on all three axes with equal values overlapping, the box of the
// record whose endpoint it crossed. The crossed endpoint's values, which the walk has just read, are looked
// at first: most crossings are of boxes apart on another axis, and half of those show it there.
bool BoxesOverlap(const ExtentsRecord* moving, const Endpoint* crossed)
{
    const ExtentsRecord* other = crossed->record;
    if (crossed->kind == Endpoint::kLow) {
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (moving->high.value[axis] < crossed->value[axis])
                return false;
        }
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (moving->low.value[axis] > other->high.value[axis])
                return false;
        }
        return true;
    }
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (moving->low.value[axis] > crossed->value[axis])
            return false;
    }
    for (int32_t axis = 0; axis < 3; ++axis) {
        if (moving->high.value[axis] < other->low.value[axis])
            return false;
    }
    return true;
}

// The matrix's turn without its translation, its rows written out even for the identity.
Matrix TurnOnly(const Matrix& transform)
{
    Matrix turn = transform.Expanded();
    turn.kind = Matrix::kLinear;
    return turn;
}

Vec3 Lower(const Vec3& a, const Vec3& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vec3 Upper(const Vec3& a, const Vec3& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

} // namespace

BroadphasePools::BroadphasePools()
    : pairs(sizeof(PairRecord), kFirstBlocks, kGrowBlocks, 0),
      extents(sizeof(ExtentsRecord), kFirstBlocks, kGrowBlocks, 0)
{
    pairs.SetName("PairRecords");
    extents.SetName("AABBs");
}

ExtentsOrderedLists::ExtentsOrderedLists(BroadphasePools& pools)
    : m_pools(pools), m_head(NewRecord(nullptr)), m_tail(NewRecord(nullptr))
{
    SetSentinel(m_head, kHeadLow, kHeadHigh);
    SetSentinel(m_tail, kTailLow, kTailHigh);
    for (int32_t axis = 0; axis < 3; ++axis) {
        m_first[axis] = &m_head->low;
        m_head->low.next[axis] = &m_head->high;
        m_head->high.previous[axis] = &m_head->low;
        m_head->high.next[axis] = &m_tail->low;
        m_tail->low.previous[axis] = &m_head->high;
        m_tail->low.next[axis] = &m_tail->high;
        m_tail->high.previous[axis] = &m_tail->low;
    }
}

ExtentsOrderedLists::~ExtentsOrderedLists()
{
    FreeRecord(m_tail);
    FreeRecord(m_head);
}

ExtentsRecord* ExtentsOrderedLists::NewRecord(CollideableData* owner)
{
    ExtentsRecord* record = new (m_pools.extents.Alloc(sizeof(ExtentsRecord), kNbodyTag)) ExtentsRecord;
    record->owner = owner;
    record->low.kind = Endpoint::kLow;
    record->low.record = record;
    record->high.kind = Endpoint::kHigh;
    record->high.record = record;
    return record;
}

void ExtentsOrderedLists::FreeRecord(ExtentsRecord* record)
{
    record->~ExtentsRecord();
    m_pools.extents.Free(record);
}

// The values stay between the sentinels, so that no walk passes them: a box that reaches beyond them, or to
// an infinity, is held at their inner ends. A value that is not a number would neither move nor stop a
// walk: on that axis the box is parked at the top, where it overlaps no box of the world.
void ExtentsOrderedLists::SetValues(ExtentsRecord* record, const Box& box)
{
    const float* low = &box.min.x;
    const float* high = &box.max.x;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const bool parked = std::isnan(low[axis]) || std::isnan(high[axis]);
        record->low.value[axis] = parked ? kTailLow : std::clamp(low[axis], kHeadHigh, kTailLow);
        record->high.value[axis] = parked ? kTailLow : std::clamp(high[axis], kHeadHigh, kTailLow);
    }
}

void ExtentsOrderedLists::Insert(CollideableData* record, const Matrix& transform)
{
    ExtentsRecord* extents = NewRecord(record);
    record->extents = extents;
    SetValues(extents, TransformBox(LocalBox(*record->model), transform));
    // Both endpoints start at the bottom of every list, the low one first; sorting them up crosses the
    // low endpoint of every record below the new box, which pairs them.
    for (int32_t axis = 0; axis < 3; ++axis) {
        LinkAfter(&extents->high, &m_head->high, axis);
        LinkAfter(&extents->low, &m_head->high, axis);
    }
    Reorder(extents);
}

void ExtentsOrderedLists::Unlink(Endpoint* endpoint, int32_t axis)
{
    Endpoint* previous = endpoint->previous[axis];
    Endpoint* next = endpoint->next[axis];
    if (previous)
        previous->next[axis] = next;
    else
        m_first[axis] = next;
    if (next)
        next->previous[axis] = previous;
}

void ExtentsOrderedLists::Remove(ExtentsRecord* extents)
{
    if (!extents)
        return;
    for (int32_t axis = 0; axis < 3; ++axis) {
        Unlink(&extents->low, axis);
        Unlink(&extents->high, axis);
    }
    if (extents->owner)
        ClearPairs(extents->owner);
    FreeRecord(extents);
}

void ExtentsOrderedLists::SetExtents(ExtentsRecord* extents, const Box& box)
{
    if (!extents)
        return;
    SetValues(extents, box);
    Reorder(extents);
}

void ExtentsOrderedLists::UpdateSweptExtents(ExtentsRecord* extents, const Matrix& transform, const Vec3& velocity,
                                             const Vec3& angularVelocity, float dt)
{
    if (!extents)
        return;
    SetValues(extents, SweptBox(*extents->owner, transform, velocity, angularVelocity, dt));
    Reorder(extents);
}

// The two endpoints are taken apart by the moves each case makes, in an order that never has one step
// over the other: a box that moves up moves its high end first, one that moves down its low end first.
void ExtentsOrderedLists::Reorder(ExtentsRecord* record)
{
    Endpoint* low = &record->low;
    Endpoint* high = &record->high;
    for (int32_t axis = 0; axis < 3; ++axis) {
        const Endpoint* afterLow = low->next[axis] == high ? high->next[axis] : low->next[axis];
        const Endpoint* beforeHigh = high->previous[axis] == low ? low->previous[axis] : high->previous[axis];
        const float lowValue = low->value[axis];
        const float highValue = high->value[axis];
        const bool highUp = highValue > high->next[axis]->value[axis];
        const bool highDown = highValue < beforeHigh->value[axis];
        if (lowValue > afterLow->value[axis]) {
            if (highUp) {
                MoveUp(high, axis);
                MoveUp(low, axis);
            } else {
                MoveUp(low, axis);
                if (highDown)
                    MoveDown(high, axis);
            }
        } else if (lowValue < low->previous[axis]->value[axis]) {
            MoveDown(low, axis);
            if (highUp)
                MoveUp(high, axis);
            else if (highDown)
                MoveDown(high, axis);
        } else if (highUp) {
            MoveUp(high, axis);
        } else if (highDown) {
            MoveDown(high, axis);
        }
    }
}

void ExtentsOrderedLists::MoveUp(Endpoint* endpoint, int32_t axis)
{
    const float value = endpoint->value[axis];
    Endpoint* stop = endpoint->next[axis];
    CollideableData* owner = endpoint->record->owner;
    while (value > stop->value[axis]) {
        if (endpoint->kind == Endpoint::kLow && stop->kind == Endpoint::kHigh) {
            if (!owner->pairs.IsEmpty())
                RemovePair(owner, stop->record->owner);
        } else if (endpoint->kind == Endpoint::kHigh && stop->kind == Endpoint::kLow) {
            TestPair(endpoint->record, stop);
        }
        stop = stop->next[axis];
    }
    if (stop == endpoint->next[axis])
        return;
    Unlink(endpoint, axis);
    LinkAfter(endpoint, stop->previous[axis], axis);
}

void ExtentsOrderedLists::MoveDown(Endpoint* endpoint, int32_t axis)
{
    const float value = endpoint->value[axis];
    Endpoint* stop = endpoint->previous[axis];
    CollideableData* owner = endpoint->record->owner;
    while (value < stop->value[axis]) {
        if (endpoint->kind == Endpoint::kLow && stop->kind == Endpoint::kHigh) {
            TestPair(endpoint->record, stop);
        } else if (endpoint->kind == Endpoint::kHigh && stop->kind == Endpoint::kLow) {
            if (!owner->pairs.IsEmpty())
                RemovePair(owner, stop->record->owner);
        }
        stop = stop->previous[axis];
    }
    if (stop == endpoint->previous[axis])
        return;
    Unlink(endpoint, axis);
    LinkAfter(endpoint, stop, axis);
}

void ExtentsOrderedLists::TestPair(const ExtentsRecord* moving, const Endpoint* crossed)
{
    if (!BoxesOverlap(moving, crossed))
        return;
    CollideableData* first = moving->owner;
    CollideableData* second = crossed->record->owner;
    if (!first || !second || first->owner == second->owner)
        return;
    if (!((first->categories | second->categories) & kCategoryDynamic))
        return;
    if (KindsMeet(first->model->KindWord(), second->model->KindWord()))
        AddPair(first, second);
}

void ExtentsOrderedLists::AddPair(CollideableData* a, CollideableData* b)
{
    for (const PairRecord* pair : a->pairs) {
        if (pair->other == b)
            return;
    }
    PairRecord* toB = new (m_pools.pairs.Alloc(sizeof(PairRecord), kNbodyTag)) PairRecord;
    PairRecord* toA = new (m_pools.pairs.Alloc(sizeof(PairRecord), kNbodyTag)) PairRecord;
    toB->other = b;
    toA->other = a;
    toA->partner = a->pairs.Insert(a->pairs.begin(), toB);
    toB->partner = b->pairs.Insert(b->pairs.begin(), toA);
}

void ExtentsOrderedLists::FreePairRecord(PairRecord* pair)
{
    pair->~PairRecord();
    m_pools.pairs.Free(pair);
}

void ExtentsOrderedLists::RemovePair(CollideableData* a, CollideableData* b)
{
    if (!a || !b)
        return;
    for (auto it = a->pairs.begin(); it != a->pairs.end(); ++it) {
        PairRecord* pair = *it;
        if (pair->other != b)
            continue;
        PairRecord* mirrored = *pair->partner;
        b->pairs.Erase(pair->partner);
        a->pairs.Erase(it);
        FreePairRecord(mirrored);
        FreePairRecord(pair);
        return;
    }
}

void ExtentsOrderedLists::ClearPairs(CollideableData* a)
{
    while (!a->pairs.IsEmpty()) {
        PairRecord* pair = a->pairs.Front();
        PairRecord* mirrored = *pair->partner;
        pair->other->pairs.Erase(pair->partner);
        a->pairs.PopFront();
        FreePairRecord(mirrored);
        FreePairRecord(pair);
    }
}

DynamicCollideableData* ExtentsOrderedLists::CloneForProbe(CollideableData* record)
{
    ExtentsRecord* source = record->extents;
    if (!source)
        return nullptr;
    auto* clone = new (AllocKind::CollCds) DynamicCollideableData(
        record->owner, record->model, record->transform, record->categories, record->mask, record->name,
        record->haltWord);
    ExtentsRecord* extents = NewRecord(clone);
    clone->extents = extents;
    // Equal values: right after the source's endpoints the order holds without sorting.
    for (int32_t axis = 0; axis < 3; ++axis) {
        extents->low.value[axis] = source->low.value[axis];
        extents->high.value[axis] = source->high.value[axis];
        LinkAfter(&extents->low, &source->low, axis);
        LinkAfter(&extents->high, &source->high, axis);
    }
    for (const PairRecord* pair : record->pairs)
        AddPair(clone, pair->other);
    return clone;
}

bool ExtentsOrderedLists::Validate() const
{
    bool valid = true;
    bool reportedOrder = false;
    for (int32_t axis = 0; axis < 3; ++axis) {
        for (const Endpoint* endpoint = m_first[axis]; endpoint; endpoint = endpoint->next[axis]) {
            const Endpoint* previous = endpoint->previous[axis];
            if (previous && endpoint->value[axis] < previous->value[axis] && !reportedOrder) {
                DebugPrint("The collision system's extents ordered lists are in an invalid state\n");
                reportedOrder = true;
                valid = false;
                // The walk starts over so that the pair lists of every record are still looked at.
                axis = -1;
                break;
            }
            const CollideableData* owner = endpoint->record->owner;
            if (owner && (owner->pairs.Count() > kMaxPlausiblePairs || owner->state >= kFirstImpossibleState)) {
                DebugPrint("Collideable has extremly large pair list - probably an bug.\n");
                valid = false;
            }
        }
    }
    return valid;
}

Box LocalBox(const CollisionModel& model)
{
    const CollisionVertexStore* vertices = model.VertexStore();
    const CollisionBoxNode* root = model.Root();
    const int32_t count = vertices ? vertices->VertexCount() : 0;
    if (!root || root->MinIndex() >= count || root->MaxIndex() >= count)
        return Box{};
    return {vertices->Vertex(root->MinIndex()), vertices->Vertex(root->MaxIndex())};
}

// The box of the eight corners turned by the 3x3 part, computed per axis: each output coordinate of a
// corner is the sum, in row order, of one term per input axis, and rounded addition never decreases when a
// term grows, so the smallest (largest) sum over the corners is the sum of the smallest (largest) terms.
// This gives the corners' box bit for bit.
Box TransformBox(const Box& local, const Matrix& transform)
{
    if (transform.kind == Matrix::kIdentity)
        return local;
    const float* low = &local.min.x;
    const float* high = &local.max.x;
    float lowSum[3];
    float highSum[3];
    for (int32_t column = 0; column < 3; ++column) {
        for (int32_t row = 0; row < 3; ++row) {
            const float a = low[row] * transform.m[row][column];
            const float b = high[row] * transform.m[row][column];
            const float smaller = std::min(a, b);
            const float larger = std::max(a, b);
            lowSum[column] = row == 0 ? smaller : lowSum[column] + smaller;
            highSum[column] = row == 0 ? larger : highSum[column] + larger;
        }
    }
    Box world{{lowSum[0], lowSum[1], lowSum[2]}, {highSum[0], highSum[1], highSum[2]}};
    if (transform.kind > Matrix::kLinear) {
        const Vec3 translation{transform.m[3][0], transform.m[3][1], transform.m[3][2]};
        world.min += translation;
        world.max += translation;
    }
    return world;
}

// Both boxes share the turned corners when nothing turns: they differ by their translations alone.
Box SweptBox(const CollideableData& record, const Matrix& transform, const Vec3& velocity,
             const Vec3& angularVelocity, float dt)
{
    const Box local = LocalBox(*record.model);
    Matrix turn = TurnOnly(transform);
    const Box turned = TransformBox(local, turn);
    Vec3 translation;
    transform.GetTranslation(&translation);
    const Box start{turned.min + translation, turned.max + translation};
    const Vec3 advance = translation + Vec3{dt * velocity.x, dt * velocity.y, dt * velocity.z};
    const float speed = angularVelocity.Length();
    if (speed == 0.0f)
        return UnionBox(start, {turned.min + advance, turned.max + advance});
    // Turned about its own position: the rows turn, the translation stays.
    Matrix rotation;
    rotation.SetAxisAngle(angularVelocity * (1.0f / speed), speed * dt);
    turn.MultiplyRotation(rotation);
    const Box end = TransformBox(local, turn);
    return UnionBox(start, {end.min + advance, end.max + advance});
}

Box ProbeBox(const Vec3& start, const Vec3& end, float radius)
{
    const float grow = radius < kMinProbeMargin ? kMinProbeMargin : radius;
    const Vec3 margin{grow, grow, grow};
    return {Lower(start, end) - margin, Upper(start, end) + margin};
}

Box UnionBox(const Box& a, const Box& b)
{
    return {Lower(a.min, b.min), Upper(a.max, b.max)};
}

} // namespace vyk
