// 2,000 dynamic solid boxes drifting through a room, each a few percent of its size a frame in its own
// direction and bouncing off the walls, on the engine's broadphase (updated through UpdateSweptExtents,
// which sweeps each record's box over its frame of motion), beside Bullet's btAxisSweep3 and
// btDbvtBroadphase and a loop over every two boxes, all given the same swept boxes frame by frame. The
// motion is stepped outside the timed part. The agreement benchmark compares the pair sets once.

#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollideableData.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/ExtentsOrderedLists.h"
#include "vykSys/math/Random.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

using vyk::Box;
using vyk::Vec3;

constexpr int kBoxes = 2000;
// Boxes of side 2 in a room of side 40: each overlaps about two others at a time.
constexpr float kHalfSize = 1.0f;
constexpr float kRoom = 40.0f;
// 2.5% of the side a frame.
constexpr float kStep = 0.05f;
constexpr int kWarmUpFrames = 30;

float Uniform(vyk::Random& random, float lo, float hi)
{
    return lo + (hi - lo) * float(random.Next() >> 8) / float(1 << 24);
}

// The collideable behind each of the engine's records; the broadphase never asks it anything.
class Still final : public vyk::Collideable {
public:
    void GetTransform(vyk::Matrix* out, int16_t) override { *out = vyk::Matrix(); }
    void GetVelocities(uint32_t, Vec3* velocity, Vec3* angularVelocity, const vyk::Matrix&, float) override
    {
        velocity->Zero();
        angularVelocity->Zero();
    }
};

// Where every box is at the start of the frame, where it goes in the frame, and the box swept between.
class Room {
public:
    Room()
    {
        vyk::Random random;
        for (int i = 0; i < kBoxes; ++i) {
            m_positions.push_back({Uniform(random, 0, kRoom), Uniform(random, 0, kRoom), Uniform(random, 0, kRoom)});
            Vec3 direction{Uniform(random, -1, 1), Uniform(random, -1, 1), Uniform(random, -1, 1)};
            direction.Normalize();
            m_velocities.push_back(direction * kStep);
        }
        m_swept.resize(kBoxes);
        Sweep();
    }

    // Moves every box by its frame, turning back at the walls.
    void Step()
    {
        for (int i = 0; i < kBoxes; ++i) {
            Vec3& p = m_positions[i];
            Vec3& v = m_velocities[i];
            p += v;
            float* position = &p.x;
            float* velocity = &v.x;
            for (int axis = 0; axis < 3; ++axis) {
                if ((position[axis] < 0 && velocity[axis] < 0) || (position[axis] > kRoom && velocity[axis] > 0))
                    velocity[axis] = -velocity[axis];
            }
        }
        Sweep();
    }

    const Vec3& Position(int i) const { return m_positions[i]; }
    const Vec3& Velocity(int i) const { return m_velocities[i]; }
    const Box& Swept(int i) const { return m_swept[i]; }

private:
    // The box at the start and at the end of the frame, as the engine sweeps it.
    void Sweep()
    {
        const Vec3 half{kHalfSize, kHalfSize, kHalfSize};
        for (int i = 0; i < kBoxes; ++i) {
            const Vec3 end = m_positions[i] + m_velocities[i];
            m_swept[i] = vyk::UnionBox({m_positions[i] - half, m_positions[i] + half}, {end - half, end + half});
        }
    }

    std::vector<Vec3> m_positions;
    std::vector<Vec3> m_velocities;
    std::vector<Box> m_swept;
};

using PairSet = std::set<std::pair<int, int>>;

std::pair<int, int> Ordered(int a, int b)
{
    return a < b ? std::pair{a, b} : std::pair{b, a};
}

// The engine's broadphase over one dynamic record per box, each of its own collideable.
class Ours {
public:
    Ours(const Room& room)
    {
        vyk::Array<vyk::CollisionModel::SphereDesc> spheres;
        spheres.Add({{0, 0, 0}, kHalfSize, uint8_t(vyk::kCollisionSolid), 0});
        m_model.reset(vyk::CollisionModel::CreateFromSpheres(spheres));
        for (int i = 0; i < kBoxes; ++i) {
            vyk::Matrix at;
            at.SetTranslation(room.Position(i));
            m_records.push_back(std::make_unique<vyk::DynamicCollideableData>(
                &m_owners[i], m_model.get(), at, vyk::kCategoryDynamic, ~0u, vyk::Symbol(), 0));
            m_lists.Insert(m_records.back().get(), at);
        }
    }
    ~Ours()
    {
        for (const auto& record : m_records)
            m_lists.Remove(record->extents);
    }

    void Update(const Room& room)
    {
        const Vec3 still;
        for (int i = 0; i < kBoxes; ++i) {
            vyk::DynamicCollideableData& record = *m_records[i];
            record.transform.SetTranslation(room.Position(i));
            m_lists.UpdateSweptExtents(record.extents, record.transform, room.Velocity(i), still, 1.0f);
        }
    }

    PairSet Pairs() const
    {
        PairSet pairs;
        for (int i = 0; i < kBoxes; ++i) {
            for (const vyk::PairRecord* pair : m_records[i]->pairs)
                pairs.insert(Ordered(i, int(static_cast<Still*>(pair->other->owner) - m_owners.get())));
        }
        return pairs;
    }

private:
    vyk::BroadphasePools m_pools;
    vyk::ExtentsOrderedLists m_lists{m_pools};
    std::unique_ptr<vyk::CollisionModel> m_model;
    std::unique_ptr<Still[]> m_owners{new Still[kBoxes]};
    std::vector<std::unique_ptr<vyk::DynamicCollideableData>> m_records;
};

btVector3 Bt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

// One of Bullet's broadphases over one proxy per box, with its own dispatcher.
class Bullet {
public:
    // Bullet's handles know the box by its index.
    Bullet(std::unique_ptr<btBroadphaseInterface> broadphase, const Room& room)
        : m_dispatcher(&m_configuration), m_broadphase(std::move(broadphase))
    {
        for (int i = 0; i < kBoxes; ++i) {
            m_proxies.push_back(m_broadphase->createProxy(Bt(room.Swept(i).min), Bt(room.Swept(i).max), 0,
                                                          reinterpret_cast<void*>(intptr_t(i)),
                                                          btBroadphaseProxy::DefaultFilter,
                                                          btBroadphaseProxy::AllFilter, &m_dispatcher));
        }
        m_broadphase->calculateOverlappingPairs(&m_dispatcher);
    }
    ~Bullet()
    {
        for (btBroadphaseProxy* proxy : m_proxies)
            m_broadphase->destroyProxy(proxy, &m_dispatcher);
    }

    void Update(const Room& room)
    {
        for (int i = 0; i < kBoxes; ++i)
            m_broadphase->setAabb(m_proxies[i], Bt(room.Swept(i).min), Bt(room.Swept(i).max), &m_dispatcher);
        m_broadphase->calculateOverlappingPairs(&m_dispatcher);
    }

    PairSet Pairs()
    {
        PairSet pairs;
        btBroadphasePairArray& array = m_broadphase->getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < array.size(); ++i)
            pairs.insert(Ordered(int(intptr_t(array[i].m_pProxy0->m_clientObject)),
                                 int(intptr_t(array[i].m_pProxy1->m_clientObject))));
        return pairs;
    }

private:
    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    std::vector<btBroadphaseProxy*> m_proxies;
};

std::unique_ptr<btBroadphaseInterface> AxisSweep()
{
    const float margin = 10.0f;
    return std::make_unique<btAxisSweep3>(btVector3(-margin, -margin, -margin),
                                          btVector3(kRoom + margin, kRoom + margin, kRoom + margin), kBoxes + 2);
}

std::unique_ptr<btBroadphaseInterface> Dbvt()
{
    return std::make_unique<btDbvtBroadphase>();
}

// Every two boxes whose swept boxes overlap, touching included.
class BruteForce {
public:
    void Update(const Room& room)
    {
        m_pairs.clear();
        for (int i = 0; i < kBoxes; ++i) {
            const Box& a = room.Swept(i);
            for (int j = i + 1; j < kBoxes; ++j) {
                if (a.Overlaps(room.Swept(j)))
                    m_pairs.push_back({i, j});
            }
        }
    }

    PairSet Pairs() const { return PairSet(m_pairs.begin(), m_pairs.end()); }

private:
    std::vector<std::pair<int, int>> m_pairs;
};

// Runs frames of the room's motion through a broadphase, timing its updates alone.
template <typename Broadphase>
void Frames(benchmark::State& state, Room& room, Broadphase& broadphase)
{
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        room.Step();
        broadphase.Update(room);
    }
    for (auto _ : state) {
        state.PauseTiming();
        room.Step();
        state.ResumeTiming();
        broadphase.Update(room);
    }
    state.counters["pairs"] = double(broadphase.Pairs().size());
}

void EngineBroadphase(benchmark::State& state)
{
    Room room;
    Ours ours(room);
    Frames(state, room, ours);
}

void BulletAxisSweep3(benchmark::State& state)
{
    Room room;
    Bullet bullet(AxisSweep(), room);
    Frames(state, room, bullet);
}

void BulletDbvtBroadphase(benchmark::State& state)
{
    Room room;
    Bullet bullet(Dbvt(), room);
    Frames(state, room, bullet);
}

void BruteForceLoop(benchmark::State& state)
{
    Room room;
    BruteForce brute;
    Frames(state, room, brute);
}

// After the warm-up frames and as many again, the pair sets of all four: the engine's must equal the loop's
// exactly; Bullet's may hold more, since the sweep's quantised boxes and the tree's fattened leaves are
// larger than the boxes.
void PairAgreement(benchmark::State& state)
{
    for (auto _ : state) {
        Room room;
        Ours ours(room);
        Bullet axisSweep(AxisSweep(), room);
        Bullet dbvt(Dbvt(), room);
        BruteForce brute;
        for (int frame = 0; frame < 2 * kWarmUpFrames; ++frame) {
            room.Step();
            ours.Update(room);
            axisSweep.Update(room);
            dbvt.Update(room);
        }
        brute.Update(room);
        const PairSet exact = brute.Pairs();
        const PairSet engine = ours.Pairs();
        const PairSet sweep = axisSweep.Pairs();
        const PairSet tree = dbvt.Pairs();
        auto missing = [&](const PairSet& pairs) {
            return double(std::count_if(exact.begin(), exact.end(), [&](const auto& p) { return !pairs.count(p); }));
        };
        state.counters["exact"] = double(exact.size());
        state.counters["engine"] = double(engine.size());
        state.counters["sweep3"] = double(sweep.size());
        state.counters["dbvt"] = double(tree.size());
        state.counters["sweep3_missing"] = missing(sweep);
        state.counters["dbvt_missing"] = missing(tree);
        if (engine != exact)
            state.SkipWithError("the engine's pairs differ from the loop's");
    }
}

} // namespace

BENCHMARK(EngineBroadphase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletAxisSweep3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BulletDbvtBroadphase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BruteForceLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(PairAgreement)->Unit(benchmark::kMillisecond)->Iterations(1);
