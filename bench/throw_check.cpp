// The throw check of a held creature: 300 throws of a sphere of radius 10 over a generated terrain of
// 12,800 triangles in 16 tiles with a wall of 2 triangles across it, registered as one static group. A
// hundred throws land on the ground, a hundred hit the wall and drop to the ground below it, a hundred
// fly beside the terrain and are refused after eight seconds (127 sweeps each). CheckThrowTrajectory runs
// beside the same samples (every 1/16 s of the same parabola) swept with Bullet's convexSweepTest of a
// btSphereShape over one btBvhTriangleMeshShape of the same triangles, with the same drop after a steep
// contact. The agreement benchmark counts the throws for which both find the same contact sample (or both
// refuse the throw).

#include "game/ai/throw/TrajectoryChecks.h"
#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Random.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using vyk::Vec3;

// Tiles of 20 by 20 cells of 16 units, two triangles a cell: 800 triangles a tile, 16 tiles.
constexpr int kTiles = 4;
constexpr int kCells = 20;
constexpr float kCell = 16.0f;
constexpr float kWorld = kTiles * kCells * kCell;
constexpr float kWallX = 1000.0f;
constexpr float kWallTop = 3000.0f;
constexpr int kThrowsOfAKind = 100;
constexpr float kRadius = 10.0f;
constexpr float kStep = 0.0625f;
constexpr float kLongest = 8.0f;
constexpr float kFlatZ = 0.707106f;
constexpr uint32_t kMask = vyk::kCategoryStaticGeometry;

float Uniform(vyk::Random& random, float lo, float hi)
{
    return lo + (hi - lo) * float(random.Next() >> 8) / float(1 << 24);
}

class Standing final : public vyk::Collideable {
public:
    explicit Standing(const Vec3& position) { m_transform.SetTranslation(position); }
    void GetTransform(vyk::Matrix* out, int16_t) override { *out = m_transform; }
    void GetVelocities(uint32_t, Vec3* velocity, Vec3* angularVelocity, const vyk::Matrix&, float) override
    {
        velocity->Zero();
        angularVelocity->Zero();
    }

private:
    vyk::Matrix m_transform;
};

struct Throw {
    Vec3 start;
    Vec3 velocity;
};

btVector3 Bt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

// The terrain in both forms, and the throws, made once.
class World {
public:
    static World& Get()
    {
        static World world;
        return world;
    }

    std::vector<Throw> throws;
    std::unique_ptr<btCollisionWorld> bullet;

    ~World() { bullet.reset(); }

private:
    World()
    {
        vyk::SymbolManager::Create();
        vyk::CollisionManager::Create();
        vyk::Random random;
        m_mesh = std::make_unique<btTriangleMesh>();
        vyk::CollisionManager& manager = *vyk::CollisionManager::Instance();
        manager.BeginStaticBatch();
        for (int tx = 0; tx < kTiles; ++tx)
            for (int ty = 0; ty < kTiles; ++ty)
                AddTile(manager, random, tx, ty);
        // The wall faces -x, across the whole terrain.
        const std::vector<Vec3> wall = {{0, 0, -100}, {0, kWorld, -100}, {0, kWorld, kWallTop}, {0, 0, kWallTop}};
        AddModel(manager, wall, {0, 2, 1, 0, 3, 2}, {kWallX, 0, 0});
        manager.EndStaticBatch(this);
        MakeBullet();

        for (int i = 0; i < kThrowsOfAKind; ++i) {
            throws.push_back({{Uniform(random, 100, 600), Uniform(random, 100, kWorld - 100), 200},
                              {Uniform(random, -100, 150), Uniform(random, -100, 100), Uniform(random, 0, 200)}});
            throws.push_back({{Uniform(random, 800, 900), Uniform(random, 100, kWorld - 100), 300},
                              {Uniform(random, 400, 600), Uniform(random, -50, 50), Uniform(random, 0, 300)}});
            throws.push_back({{Uniform(random, -3000, -2000), Uniform(random, 0, kWorld), 200},
                              {Uniform(random, -50, 50), Uniform(random, -50, 50), Uniform(random, 0, 300)}});
        }
    }

    void AddTile(vyk::CollisionManager& manager, vyk::Random& random, int tx, int ty)
    {
        std::vector<Vec3> vertices;
        for (int x = 0; x <= kCells; ++x)
            for (int y = 0; y <= kCells; ++y) {
                const float gx = float(tx * kCells + x);
                const float gy = float(ty * kCells + y);
                const float roll = 12.0f * std::sin(gx * 0.11f) * std::cos(gy * 0.13f);
                vertices.push_back({float(x) * kCell, float(y) * kCell, std::floor(roll + Uniform(random, -2, 2))});
            }
        std::vector<int16_t> indices;
        auto corner = [](int x, int y) { return int16_t(x * (kCells + 1) + y); };
        for (int x = 0; x < kCells; ++x)
            for (int y = 0; y < kCells; ++y) {
                const int16_t quad[6] = {corner(x, y),     corner(x + 1, y),     corner(x + 1, y + 1),
                                         corner(x, y),     corner(x + 1, y + 1), corner(x, y + 1)};
                indices.insert(indices.end(), quad, quad + 6);
            }
        AddModel(manager, vertices, indices, {float(tx * kCells) * kCell, float(ty * kCells) * kCell, 0});
    }

    // One static model of the triangles, and the same triangles, placed, in Bullet's mesh.
    void AddModel(vyk::CollisionManager& manager, const std::vector<Vec3>& vertices,
                  const std::vector<int16_t>& indices, const Vec3& origin)
    {
        std::vector<vyk::CollisionInputPrim> prims(indices.size() / 3);
        for (size_t i = 0; i < prims.size(); ++i) {
            prims[i].type = vyk::CollisionInputPrim::kTriangle;
            prims[i].data = &indices[i * 3];
            m_mesh->addTriangle(Bt(vertices[size_t(indices[i * 3])] + origin),
                                Bt(vertices[size_t(indices[i * 3 + 1])] + origin),
                                Bt(vertices[size_t(indices[i * 3 + 2])] + origin));
        }
        m_models.emplace_back(vyk::CollisionModel::Build(int32_t(vertices.size()), vertices.data(),
                                                         int32_t(prims.size()), prims.data(), nullptr, nullptr,
                                                         nullptr));
        m_bodies.push_back(std::make_unique<Standing>(origin));
        manager.Add(m_bodies.back().get(), m_models.back().get(), vyk::kCategoryStatic | kMask, 0, "ground", 0);
    }

    void MakeBullet()
    {
        m_shape = std::make_unique<btBvhTriangleMeshShape>(m_mesh.get(), true);
        m_shape->setMargin(0.0f);
        m_configuration = std::make_unique<btDefaultCollisionConfiguration>();
        m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
        m_broadphase = std::make_unique<btDbvtBroadphase>();
        bullet = std::make_unique<btCollisionWorld>(m_dispatcher.get(), m_broadphase.get(), m_configuration.get());
        m_object = std::make_unique<btCollisionObject>();
        m_object->setCollisionShape(m_shape.get());
        bullet->addCollisionObject(m_object.get());
        bullet->updateAabbs();
    }

    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<Standing>> m_bodies;
    std::unique_ptr<btTriangleMesh> m_mesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_shape;
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btCollisionObject> m_object;
};

// The engine's contact sample: the number of samples swept up to the contact, -1 for a refusal.
int EngineContact(const Throw& t)
{
    std::unique_ptr<Trajectory> path(CheckThrowTrajectory(t.start, t.velocity, kRadius));
    return path ? path->segments[0].points.Count() - 1 : -1;
}

// Sweeps the sphere; on a hit, the normal and the point the sphere touches at.
bool BulletSweep(btCollisionWorld& world, const btSphereShape& shape, const Vec3& from, const Vec3& to,
                 btVector3* normal, Vec3* touching)
{
    btTransform start;
    btTransform end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(Bt(from));
    end.setOrigin(Bt(to));
    btCollisionWorld::ClosestConvexResultCallback result(start.getOrigin(), end.getOrigin());
    world.convexSweepTest(&shape, start, end, result);
    if (!result.hasHit())
        return false;
    *normal = result.m_hitNormalWorld;
    *touching = from + (to - from) * result.m_closestHitFraction;
    return true;
}

// The same samples of the same parabola swept by Bullet, with the same drop below a steep contact.
int BulletContact(btCollisionWorld& world, const btSphereShape& shape, const Throw& t)
{
    const float gravity = TrajectoryGravity();
    Vec3 previous = t.start;
    for (int step = 1;; ++step) {
        const float time = float(step) * kStep;
        if (time >= kLongest)
            return -1;
        const Vec3 sample = t.start + t.velocity * time - Vec3{0.0f, 0.0f, gravity * time * time};
        btVector3 normal;
        Vec3 contact;
        if (!BulletSweep(world, shape, previous, sample, &normal, &contact)) {
            previous = sample;
            continue;
        }
        if (normal.z() >= kFlatZ)
            return step;
        // Bullet reports the wall the sphere rests against at the drop's start; the engine's sweep, which
        // moves along the wall, does not. The drop starts a hundredth of a unit off it.
        const Vec3 off = contact + Vec3{normal.x(), normal.y(), normal.z()} * 0.01f;
        btVector3 below;
        Vec3 landing;
        if (!BulletSweep(world, shape, off, off - Vec3{0.0f, 0.0f, gravity * 64.0f}, &below, &landing) ||
            below.z() < kFlatZ)
            return -1;
        return step;
    }
}

void EngineThrowChecks(benchmark::State& state)
{
    const World& world = World::Get();
    for (auto _ : state)
        for (const Throw& t : world.throws)
            benchmark::DoNotOptimize(EngineContact(t));
    state.SetItemsProcessed(state.iterations() * int64_t(world.throws.size()));
}

void BulletThrowSweeps(benchmark::State& state)
{
    World& world = World::Get();
    const btSphereShape shape(kRadius);
    for (auto _ : state)
        for (const Throw& t : world.throws)
            benchmark::DoNotOptimize(BulletContact(*world.bullet, shape, t));
    state.SetItemsProcessed(state.iterations() * int64_t(world.throws.size()));
}

// How many throws both sides end at the same sample (or both refuse), of each kind.
void ContactAgreement(benchmark::State& state)
{
    World& world = World::Get();
    const btSphereShape shape(kRadius);
    int64_t same[3] = {};
    int64_t refused = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < world.throws.size(); ++i) {
            const int engine = EngineContact(world.throws[i]);
            same[i % 3] += engine == BulletContact(*world.bullet, shape, world.throws[i]);
            refused += engine < 0;
        }
    }
    state.counters["landing_same"] = double(same[0]);
    state.counters["wall_same"] = double(same[1]);
    state.counters["refusal_same"] = double(same[2]);
    state.counters["engine_refused"] = double(refused);
    state.counters["throws_of_a_kind"] = double(kThrowsOfAKind);
}

} // namespace

BENCHMARK(EngineThrowChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletThrowSweeps)->Unit(benchmark::kMillisecond);
BENCHMARK(ContactAgreement)->Unit(benchmark::kMillisecond)->Iterations(1);
