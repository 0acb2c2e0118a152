#pragma once

#include "vykSys/containers/List.h"
#include "vykSys/math/Box.h"
#include "vykSys/memory/FixedAllocator.h"

#include <cstdint>

namespace vyk {

class CollideableData;
class CollisionModel;
class DynamicCollideableData;
class Matrix;
struct ExtentsRecord;

// One end of a record's box on the three axis lists: the minimum (low) or the maximum (high) on each axis.
struct Endpoint {
    enum Kind : int32_t { kLow = 1, kHigh = 2 };

    int32_t kind = 0;
    float value[3] = {};
    Endpoint* previous[3] = {};
    Endpoint* next[3] = {};
    ExtentsRecord* record = nullptr;
};

// A record's box in the broadphase, one block of the extents pool. The two sentinels have no owner.
struct ExtentsRecord {
    CollideableData* owner = nullptr;
    Endpoint low;
    Endpoint high;
};

// One side of a pair, one block of the pair pool: the record it is held by pairs with other, and partner
// is the node of other's pair list that holds the mirrored side.
struct PairRecord {
    // Set when made; the resolution marks the pairs it must look at again.
    uint8_t mark = 1;
    CollideableData* other = nullptr;
    List<PairRecord*>::iterator partner;
};

// The block pools the broadphase takes its records from: "PairRecords" with one pair record a block and
// "AABBs" with one extents record a block, each 200 blocks first and 100 more at a time.
struct BroadphasePools {
    static constexpr size_t kFirstBlocks = 200;
    static constexpr size_t kGrowBlocks = 100;

    BroadphasePools();

    FixedAllocator pairs;
    FixedAllocator extents;
};

// The broadphase: the boxes of the records on three sorted lists of endpoints, one per axis, and for each
// record the list of records it pairs with. Two records pair while their boxes overlap on all three axes
// (touching counts), they belong to different collideables, at least one is dynamic, and their model kinds
// meet: solid with solid, a detector with a signal, the fourth kind with itself. Moves are incremental:
// an endpoint steps over its neighbours until the order holds again, and pairs change only where a high
// endpoint and a low endpoint cross. An endpoint stops at an equal value, so boxes that come to touch pair
// only once their endpoints cross, and a pair is kept while the boxes touch. A record's values lie between
// the sentinels' inner ends whatever box it is given, so that no walk passes a sentinel: an infinite end is
// held there, and an axis with a value that is not a number is parked at the top.
class ExtentsOrderedLists {
public:
    explicit ExtentsOrderedLists(BroadphasePools& pools);
    // Frees the sentinels; every record must have been removed.
    ~ExtentsOrderedLists();
    ExtentsOrderedLists(const ExtentsOrderedLists&) = delete;
    ExtentsOrderedLists& operator=(const ExtentsOrderedLists&) = delete;

    // Gives the record an extents record for its model's box under the transform, sorts it in and pairs it.
    void Insert(CollideableData* record, const Matrix& transform);
    // Unlinks the extents record, drops every pair of its owner and frees it; nothing for null. The caller
    // clears the owner's extents field.
    void Remove(ExtentsRecord* extents);
    // Nothing for null.
    void SetExtents(ExtentsRecord* extents, const Box& box);
    // The owner's box swept from the transform over dt seconds of the motion; nothing for null.
    void UpdateSweptExtents(ExtentsRecord* extents, const Matrix& transform, const Vec3& velocity,
                            const Vec3& angularVelocity, float dt);
    // A new dynamic record with the record's owner, model, transform, words and name, placed on the record's
    // box with all its pairs; null when the record is not in the broadphase.
    DynamicCollideableData* CloneForProbe(CollideableData* record);
    // Reports an axis list out of order and records with implausibly long pair lists; true when nothing
    // was reported. Repairs nothing.
    bool Validate() const;

    // Both sides of a pair; nothing when it exists already.
    void AddPair(CollideableData* a, CollideableData* b);
    // Both sides; nothing when there is no such pair.
    void RemovePair(CollideableData* a, CollideableData* b);
    // Every pair of a, on both sides.
    void ClearPairs(CollideableData* a);

    // The head sentinel's low endpoint, which starts every axis list.
    const Endpoint* First(int32_t axis) const { return m_first[axis]; }

private:
    ExtentsRecord* NewRecord(CollideableData* owner);
    void FreeRecord(ExtentsRecord* record);
    void SetValues(ExtentsRecord* record, const Box& box);
    void Reorder(ExtentsRecord* record);
    void MoveUp(Endpoint* endpoint, int32_t axis);
    void MoveDown(Endpoint* endpoint, int32_t axis);
    // Pairs the moving record with the record whose endpoint it crossed when their boxes overlap and they
    // can meet.
    void TestPair(const ExtentsRecord* moving, const Endpoint* crossed);
    void Unlink(Endpoint* endpoint, int32_t axis);
    void FreePairRecord(PairRecord* pair);

    BroadphasePools& m_pools;
    Endpoint* m_first[3];
    ExtentsRecord* m_head;
    ExtentsRecord* m_tail;
};

// The model's box in its own space: the corners named by its root node.
Box LocalBox(const CollisionModel& model);
// The world box of the eight corners of the local box under the transform.
Box TransformBox(const Box& local, const Matrix& transform);
// The union of the record's world box under the transform and under the transform advanced by dt of the
// motion: translated by dt x velocity and turned about its own position by the angular velocity.
Box SweptBox(const CollideableData& record, const Matrix& transform, const Vec3& velocity,
             const Vec3& angularVelocity, float dt);
// The smallest box holding both.
Box UnionBox(const Box& a, const Box& b);
// The box of the two points grown by the radius, and at least by kMinProbeMargin, on every side.
inline constexpr float kMinProbeMargin = 0.01f;
Box ProbeBox(const Vec3& start, const Vec3& end, float radius);

} // namespace vyk
