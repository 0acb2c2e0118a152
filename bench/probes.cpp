// 100,000 line probes and 100,000 probes of a sphere of radius 1 through a generated world: a rolling
// terrain of 50,000 triangles in 100 tiles, registered as one static group, and 200 dynamic spheres above
// it. Each probe falls from the sky at a slant and ends below the ground; they come in runs of ten from
// one place, in the places' random order, as a creature's ground, sight and path probes come one after
// the other (the engine's probe body moves from one probe's box to the next). The engine's probes
// (ProbeLine, ProbeSweptSphere) run beside Bullet's rayTest and convexSweepTest with a btSphereShape over
// one btBvhTriangleMeshShape of the same triangles plus the same spheres, and beside a loop over every
// triangle and sphere with the engine's own swept tests, which is slow enough to run over the first 1,000
// probes only. The agreement benchmark compares the hit fractions of the three.

#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollisionGeometry.h"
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

#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using vyk::Vec3;

// Tiles of 25 by 10 cells of 8 units, two triangles a cell: 500 triangles a tile, 100 tiles.
constexpr int kTilesX = 10;
constexpr int kTilesY = 10;
constexpr int kCellsX = 25;
constexpr int kCellsY = 10;
constexpr float kCell = 8.0f;
// The ground measures 10 * 25 * 8 = 2,000 units by 10 * 10 * 8 = 800 units. The balls and the
// probe places are drawn within these bounds.
constexpr float kWorldX = kTilesX * kCellsX * kCell;
constexpr float kWorldY = kTilesY * kCellsY * kCell;
constexpr int kSpheres = 200;
constexpr int kProbes = 100000;
// Probes come in runs from one place, as a creature's ground, sight and path probes do.
constexpr int kProbesAPlace = 10;
// One probe of this loop tests 50,000 triangles and 200 spheres. The first 1,000 probes cover the
// first 100 places, ten from each.
constexpr int kBruteProbes = 1000;
constexpr float kProbeRadius = 1.0f;
// Tiles and balls are both registered with this category and every engine probe searches for it,
// so the dynamic balls are found along with the static ground. An object added without it would be
// missing from the engine's side alone.
constexpr uint32_t kMask = vyk::kCategoryStaticGeometry;

float Uniform(vyk::Random& random, float lo, float hi)
{
    // Dropping the low 8 bits of a 32-bit draw leaves 24, which a float holds exactly, so the
    // quotient runs from 0 to just under 1. The final addition can still round up to hi, so
    // callers must not rely on hi being excluded.
    return lo + (hi - lo) * float(random.Next() >> 8) / float(1 << 24);
}

// Whole-unit ground height at a grid corner: long rolls with some roughness.
float Height(vyk::Random& random, int x, int y)
{
    // The roll stays within 8 and 32 and the roughness adds at most 3 either way, so after
    // rounding to the nearest unit the ground lies between 5 and 35. The ball heights and the
    // probes' start and end heights depend on this range.
    const float roll = 20.0f + 12.0f * std::sin(float(x) * 0.13f) * std::cos(float(y) * 0.17f);
    return std::floor(roll + Uniform(random, -3.0f, 3.0f) + 0.5f);
}

// A collideable that stays where it was built: it supplies the placement of a tile or a ball,
// while the collision model holds the shape in local coordinates.
class Standing final : public vyk::Collideable {
public:
    explicit Standing(const Vec3& position) { m_transform.SetTranslation(position); }
    void GetTransform(vyk::Matrix* out, int16_t) override { *out = m_transform; }
    // Both outputs are written, since the caller passes them to be filled; zero tells it that the
    // body neither moves nor turns.
    void GetVelocities(uint32_t, Vec3* velocity, Vec3* angularVelocity, const vyk::Matrix&, float) override
    {
        velocity->Zero();
        angularVelocity->Zero();
    }

private:
    vyk::Matrix m_transform;
};

// A triangle in world coordinates with its plane worked out beforehand, so that the loop over
// every triangle spends its time on the sweep test and not on normals.
struct WorldTriangle {
    Vec3 p0, p1, p2, normal;
    float d;
    int32_t edgeClass;
};

struct WorldSphere {
    Vec3 centre;
    float radius;
};

struct ProbeMove {
    Vec3 start;
    Vec3 end;
};

btVector3 Bt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

// The world in the three forms, and the probes, made once.
class World {
public:
    static World& Get()
    {
        // Built on the first call, from whichever benchmark runs first. The benchmarks fetch it
        // before their timed loops, so the building is not measured.
        static World world;
        return world;
    }

    std::vector<WorldTriangle> triangles;
    std::vector<WorldSphere> spheres;
    std::vector<ProbeMove> probes;
    std::unique_ptr<btCollisionWorld> bullet;

    // Bullet's world goes first: it takes its objects out of the broadphase, which go with the members
    // declared after it.
    ~World() { bullet.reset(); }

private:
    World()
    {
        vyk::SymbolManager::Create();
        vyk::CollisionManager::Create();
        vyk::Random random;
        // One more corner than cells each way, 251 by 101. All heights are drawn before any tile
        // is made, so neighbouring tiles read the same values along their common edge and the
        // ground has no cracks.
        std::vector<std::vector<float>> heights(kTilesX * kCellsX + 1, std::vector<float>(kTilesY * kCellsY + 1));
        for (size_t x = 0; x < heights.size(); ++x)
            for (size_t y = 0; y < heights[x].size(); ++y)
                heights[x][y] = Height(random, int(x), int(y));

        vyk::CollisionManager& manager = *vyk::CollisionManager::Instance();
        manager.BeginStaticBatch();
        for (int tx = 0; tx < kTilesX; ++tx)
            for (int ty = 0; ty < kTilesY; ++ty)
                AddTile(manager, heights, tx, ty);
        manager.EndStaticBatch(this);

        // One descriptor is reused for all the balls, and only its radius changes before each
        // model is made. The sphere sits at the model's origin; its place in the world comes from
        // the Standing body.
        vyk::Array<vyk::CollisionModel::SphereDesc> ball;
        ball.Add({{0, 0, 0}, 0, vyk::kCollisionSolid, 0});
        for (int i = 0; i < kSpheres; ++i) {
            // With the radius below, the lowest point of a ball is no lower than 45 - 6 = 39,
            // clear of the highest ground at 35. Braces evaluate the draws from left to right, so
            // the same random sequence gives the same world with every compiler.
            const Vec3 centre{Uniform(random, 0, kWorldX), Uniform(random, 0, kWorldY), Uniform(random, 45, 70)};
            const float radius = std::floor(Uniform(random, 2, 6));
            ball[0].radius = radius;
            m_models.emplace_back(vyk::CollisionModel::CreateFromSpheres(ball));
            // The manager is given plain pointers, so the bodies and models are held through
            // unique_ptr: their addresses stay put when the vectors grow.
            m_bodies.push_back(std::make_unique<Standing>(centre));
            manager.Add(m_bodies.back().get(), m_models.back().get(), vyk::kCategoryDynamic | kMask, kMask, "ball", 0);
            spheres.push_back({centre, radius});
        }

        for (int i = 0; i < kProbes / kProbesAPlace; ++i) {
            // The margin of 60 covers the start's shift of 5 and the slant's 50, so a probe stays
            // at least 5 units inside the edge of the world, more than the sphere's radius of 1.
            const Vec3 place{Uniform(random, 60, kWorldX - 60), Uniform(random, 60, kWorldY - 60), 100};
            for (int j = 0; j < kProbesAPlace; ++j) {
                // Starts lie at heights 80 to 120, above the top of any ball (70 + 6 = 76) even
                // for the sphere of radius 1, so no probe begins in contact. A fall of 140 ends it
                // between -60 and -20, below the lowest ground at 5.
                const Vec3 start = place + Vec3{Uniform(random, -5, 5), Uniform(random, -5, 5), Uniform(random, -20, 20)};
                const Vec3 slant{Uniform(random, -50, 50), Uniform(random, -50, 50), -140};
                probes.push_back({start, start + slant});
            }
        }
        // Comes last because Bullet's world is made from the finished triangle and sphere lists.
        MakeBullet();
    }

    // Makes one tile's model in local coordinates, registers it at its origin, then reads the
    // triangles back from the model into the world list that Bullet and the plain loop use. All
    // three sides therefore work from the same packed vertices.
    void AddTile(vyk::CollisionManager& manager, const std::vector<std::vector<float>>& heights, int tx, int ty)
    {
        std::vector<Vec3> vertices;
        // The order, y running fastest, must match the numbering in corner below. The last row and
        // column repeat the first ones of the next tiles.
        for (int x = 0; x <= kCellsX; ++x)
            for (int y = 0; y <= kCellsY; ++y)
                vertices.push_back({float(x) * kCell, float(y) * kCell, heights[tx * kCellsX + x][ty * kCellsY + y]});
        std::vector<int16_t> indices;
        // Each x holds 11 vertices, so corner(1, 0) is 11 and corner(2, 3) is 25. The largest
        // index is 25 * 11 + 10 = 285, well within int16_t.
        auto corner = [](int x, int y) { return int16_t(x * (kCellsY + 1) + y); };
        for (int x = 0; x < kCellsX; ++x) {
            for (int y = 0; y < kCellsY; ++y) {
                // Both triangles run anticlockwise seen from above, so their normals point up: for
                // a flat cell the first gives (8, 0, 0) x (8, 8, 0) = (0, 0, 64).
                const int16_t quad[6] = {corner(x, y),     corner(x + 1, y),     corner(x + 1, y + 1),
                                         corner(x, y),     corner(x + 1, y + 1), corner(x, y + 1)};
                indices.insert(indices.end(), quad, quad + 6);
            }
        }
        std::vector<vyk::CollisionInputPrim> prims(indices.size() / 3);
        for (size_t i = 0; i < prims.size(); ++i) {
            prims[i].type = vyk::CollisionInputPrim::kTriangle;
            // Points into indices, which must not grow from here until the model is built, or the
            // pointers would dangle.
            prims[i].data = &indices[i * 3];
        }
        m_models.emplace_back(vyk::CollisionModel::Build(int32_t(vertices.size()), vertices.data(),
                                                         int32_t(prims.size()), prims.data(), nullptr, nullptr,
                                                         nullptr));
        // Tile (3, 2) starts at (600, 160, 0). The same origin is added to the vertices read back
        // below, which keeps the world list in line with the registered body.
        const Vec3 origin{float(tx * kCellsX) * kCell, float(ty * kCellsY) * kCell, 0};
        m_bodies.push_back(std::make_unique<Standing>(origin));
        manager.Add(m_bodies.back().get(), m_models.back().get(), vyk::kCategoryStatic | kMask, 0, "tile", 0);

        // The same triangles in the world, as the model packed them.
        const vyk::CollisionModel& model = *m_models.back();
        const uint32_t* word = model.TriangleWords();
        for (int32_t i = 0; i < model.TriangleCount(); ++i) {
            vyk::CollisionPrimWord packed;
            // Unpack returns where the next triangle's words begin, so the triangles can only be
            // read in sequence.
            word = packed.Unpack(word);
            WorldTriangle triangle;
            triangle.p0 = model.VertexStore()->Vertex(packed.vertex[0]) + origin;
            triangle.p1 = model.VertexStore()->Vertex(packed.vertex[1]) + origin;
            triangle.p2 = model.VertexStore()->Vertex(packed.vertex[2]) + origin;
            triangle.normal = (triangle.p1 - triangle.p0).Cross(triangle.p2 - triangle.p0).Normalized();
            // The plane is normal.Dot(p) + d = 0: level ground at height 20 has the normal (0, 0,
            // 1) and d = -20.
            triangle.d = -triangle.p0.Dot(triangle.normal);
            triangle.edgeClass = packed.edgeClass;
            triangles.push_back(triangle);
        }
    }

    void MakeBullet()
    {
        m_mesh = std::make_unique<btTriangleMesh>();
        for (const WorldTriangle& t : triangles)
            m_mesh->addTriangle(Bt(t.p0), Bt(t.p1), Bt(t.p2));
        // The shape builds its tree in the constructor and keeps a pointer to the mesh, so the
        // mesh must be filled first and must outlive it.
        m_terrainShape = std::make_unique<btBvhTriangleMeshShape>(m_mesh.get(), true);
        // Bullet's default margin would thicken the triangles in a sphere sweep and bring the hits
        // forward, shifting the fractions compared with the engine's.
        m_terrainShape->setMargin(0.0f);
        m_configuration = std::make_unique<btDefaultCollisionConfiguration>();
        m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
        m_broadphase = std::make_unique<btDbvtBroadphase>();
        bullet = std::make_unique<btCollisionWorld>(m_dispatcher.get(), m_broadphase.get(), m_configuration.get());
        // The triangles are already in world coordinates, so this object keeps its identity
        // transform.
        m_objects.push_back(std::make_unique<btCollisionObject>());
        m_objects.back()->setCollisionShape(m_terrainShape.get());
        bullet->addCollisionObject(m_objects.back().get());
        for (const WorldSphere& sphere : spheres) {
            m_sphereShapes.push_back(std::make_unique<btSphereShape>(sphere.radius));
            m_objects.push_back(std::make_unique<btCollisionObject>());
            btTransform place;
            place.setIdentity();
            place.setOrigin(Bt(sphere.centre));
            // Placed before it is added, because adding it computes its bounds in the broadphase
            // from the transform.
            m_objects.back()->setWorldTransform(place);
            m_objects.back()->setCollisionShape(m_sphereShapes.back().get());
            bullet->addCollisionObject(m_objects.back().get());
        }
        bullet->updateAabbs();
    }

    // Members are destroyed in reverse order, so the objects go before the shapes they point to,
    // the dispatcher before its configuration and the terrain shape before its mesh.
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<Standing>> m_bodies;
    std::unique_ptr<btTriangleMesh> m_mesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_terrainShape;
    std::vector<std::unique_ptr<btSphereShape>> m_sphereShapes;
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::vector<std::unique_ptr<btCollisionObject>> m_objects;
};

// The hit fraction of each side, 1 for a miss.
float EngineFraction(const ProbeMove& probe, float radius)
{
    // The probe moves this copy to where it stopped, so the caller's end point survives to measure
    // the whole move.
    Vec3 end = probe.end;
    if (!vyk::ProbeSweptSphere(probe.start, &end, radius, nullptr, nullptr, kMask, vyk::kProbeSolid))
        return 1.0f;
    const Vec3 move = probe.end - probe.start;
    // Projects the distance covered onto the move: a probe falling straight down by 140 and
    // stopped after 70 gives 70 * 140 / 19,600 = 0.5. The divisor cannot be zero, as each probe
    // falls by 140.
    return (end - probe.start).Dot(move) / move.Dot(move);
}

float BulletFraction(btCollisionWorld& world, const ProbeMove& probe, float radius, const btSphereShape& shape)
{
    const btVector3 from = Bt(probe.start);
    const btVector3 to = Bt(probe.end);
    // Radius 0 stands for a line, which goes to Bullet's ray test and leaves the shape unused.
    // Otherwise the shape must have been made with this same radius, since only the shape decides
    // what is swept.
    if (radius == 0.0f) {
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        world.rayTest(from, to, result);
        return result.hasHit() ? result.m_closestHitFraction : 1.0f;
    }
    btTransform start;
    btTransform end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(from);
    end.setOrigin(to);
    btCollisionWorld::ClosestConvexResultCallback result(from, to);
    world.convexSweepTest(&shape, start, end, result);
    return result.hasHit() ? result.m_closestHitFraction : 1.0f;
}

float BruteFraction(const World& world, const ProbeMove& probe, float radius)
{
    const Vec3 move = probe.end - probe.start;
    // A miss leaves 1, the same value the other two sides return. Each test is given the whole
    // move as its limit, not the best time so far, so the result does not depend on the order of
    // the triangles.
    float best = 1.0f;
    for (const WorldTriangle& t : world.triangles) {
        vyk::SweepHit hit;
        if (vyk::SweptSphereVsTriangle(probe.start, move, radius, t.p0, t.p1, t.p2, t.normal, t.d, &hit, 1.0f,
                                       t.edgeClass) &&
            hit.time < best)
            best = hit.time;
    }
    for (const WorldSphere& sphere : world.spheres) {
        vyk::SweepHit hit;
        if (vyk::SweptSphereVsSphere(probe.start, move, radius, sphere.centre, sphere.radius, &hit, 1.0f) &&
            hit.time < best)
            best = hit.time;
    }
    return best;
}

void EngineProbes(benchmark::State& state, float radius)
{
    const World& world = World::Get();
    for (auto _ : state) {
        for (const ProbeMove& probe : world.probes) {
            // A fresh copy for each probe, because a hit overwrites it; sharing one would shorten
            // later probes.
            Vec3 end = probe.end;
            benchmark::DoNotOptimize(
                vyk::ProbeSweptSphere(probe.start, &end, radius, nullptr, nullptr, kMask, vyk::kProbeSolid));
        }
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}

void BulletProbes(benchmark::State& state, float radius)
{
    World& world = World::Get();
    // The line runs never sweep this shape, so its radius of 1 there only gives the constructor a
    // usable value.
    const btSphereShape shape(radius == 0.0f ? 1.0f : radius);
    for (auto _ : state) {
        for (const ProbeMove& probe : world.probes)
            benchmark::DoNotOptimize(BulletFraction(*world.bullet, probe, radius, shape));
    }
    state.SetItemsProcessed(state.iterations() * kProbes);
}

void BruteForceProbes(benchmark::State& state, float radius)
{
    const World& world = World::Get();
    for (auto _ : state) {
        for (int i = 0; i < kBruteProbes; ++i)
            benchmark::DoNotOptimize(BruteFraction(world, world.probes[i], radius));
    }
    // Counts the shorter run, so that the rate per probe can be set beside those of the full runs.
    state.SetItemsProcessed(state.iterations() * kBruteProbes);
}

// A registered benchmark takes only the state, so these wrappers fix the radius. Zero turns the
// swept sphere into a line.
void EngineLineProbes(benchmark::State& state) { EngineProbes(state, 0.0f); }
void BulletRayTest(benchmark::State& state) { BulletProbes(state, 0.0f); }
void BruteForceLineProbes(benchmark::State& state) { BruteForceProbes(state, 0.0f); }
void EngineSphereProbes(benchmark::State& state) { EngineProbes(state, kProbeRadius); }
void BulletConvexSweepTest(benchmark::State& state) { BulletProbes(state, kProbeRadius); }
void BruteForceSphereProbes(benchmark::State& state) { BruteForceProbes(state, kProbeRadius); }

// Over the probes the loop over everything also runs: how many fractions of the engine equal the loop's,
// and how many lie within 0.001 of Bullet's, for lines and for spheres.
void FractionAgreement(benchmark::State& state)
{
    World& world = World::Get();
    const btSphereShape shape(kProbeRadius);
    // The first index is the kind, line or sphere; the second is equal to the loop, near Bullet,
    // and hits of the engine. Two misses count as agreement, since both sides then return 1.
    int64_t counts[2][3] = {};
    for (auto _ : state) {
        for (int kind = 0; kind < 2; ++kind) {
            const float radius = kind == 0 ? 0.0f : kProbeRadius;
            for (int i = 0; i < kBruteProbes; ++i) {
                const ProbeMove& probe = world.probes[i];
                const float engine = EngineFraction(probe, radius);
                const float brute = BruteFraction(world, probe, radius);
                const float bullet = BulletFraction(*world.bullet, probe, radius, shape);
                // A move is 140 to about 157 units long, so 1e-5 allows for rounding of some
                // 0.0015 units against the loop, while 1e-3 allows Bullet's different arithmetic
                // up to about 0.15 units.
                counts[kind][0] += std::fabs(engine - brute) <= 1e-5f;
                counts[kind][1] += std::fabs(engine - bullet) <= 1e-3f;
                counts[kind][2] += engine < 1.0f;
            }
        }
    }
    state.counters["line_same_as_loop"] = double(counts[0][0]);
    state.counters["line_near_bullet"] = double(counts[0][1]);
    state.counters["line_hits"] = double(counts[0][2]);
    state.counters["sphere_same_as_loop"] = double(counts[1][0]);
    state.counters["sphere_near_bullet"] = double(counts[1][1]);
    state.counters["sphere_hits"] = double(counts[1][2]);
    state.counters["probes"] = double(kBruteProbes);
}

} // namespace

BENCHMARK(EngineLineProbes)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletRayTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BruteForceLineProbes)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineSphereProbes)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletConvexSweepTest)->Unit(benchmark::kMillisecond);
BENCHMARK(BruteForceSphereProbes)->Unit(benchmark::kMillisecond);
// One iteration, because the counts add up across iterations: a second would double them while the
// probes counter stayed at 1,000.
BENCHMARK(FractionAgreement)->Unit(benchmark::kMillisecond)->Iterations(1);
