// 10,000 walks of 300 units over a generated terrain of 50,000 triangles in 250 tiles of 200 triangles, each
// tile its own static collideable of the terrain kind, all in one static group: open ground that barely
// rolls, ridges from gentle to too steep to walk, stairs of 4-unit steps up and down, and ground with two
// walls standing on it. The models keep their vertices in whole units; both sides take the triangles as the
// models packed them. Each walk starts from a foot point on walkable ground, in a random direction.
//
// The same job, not the same steps: the walker follows the faces it stands on, edge to edge, and probes
// its body only where it must; Bullet's side is a sphere character of radius 15 over one
// btBvhTriangleMeshShape of the same triangles, which moves in strides of 15 units, each a convexSweepTest
// of a btSphereShape forward (lifted by the step height, to climb steps) and one down to the ground. Both
// slide along what stops them by the cosine and refuse ground steeper than 35 degrees. The agreement case
// compares the end points of the walks that stay on open ground.

#include "bench/support/TerrainTiles.h"
#include "game/planning/walker/Polywalker.h"
#include "vykScene/collision/Collideable.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/collision/ProbeResult.h"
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

using benchterrain::TerrainTile;
using benchterrain::TileMesh;
using benchterrain::Uniform;
using benchterrain::Wall;
using vyk::Vec3;

// 25 by 10 tiles of 500 units, 200 triangles a tile: cells of 50, so that a walk of 300 crosses fewer faces
// than the 31 segments a walker's step allows.
constexpr int kTilesX = 25;
constexpr int kTilesY = 10;
constexpr float kTile = 500.0f;
// The stairs and walls are laid out on a tile of 200 and stretched.
constexpr float kScale = kTile / 200.0f;
constexpr int kTileCells = 10;
constexpr int kWalks = 10000;
constexpr float kWalkLength = 300.0f;
// Walks start this far from the world's edge, so that none walks off it.
constexpr float kMargin = kWalkLength + 20.0f;
constexpr uint32_t kMask = vyk::kCategoryStaticGeometry;

// The sphere character: the walker's body radius, the stride, how high it steps (a stride up a slope of
// 35 degrees rises 10.5) and how far it drops.
constexpr float kRadius = 15.0f;
constexpr float kStride = 15.0f;
constexpr float kStepUp = 12.0f;
constexpr float kDropDown = 20.0f;
constexpr int kMaxStrides = 64;
// cos 35 degrees: the steepest ground either side stands on.
constexpr float kWalkableZ = 0.81915f;
// End points of walks on open ground agree within 1% of the walk.
constexpr float kAgreeTolerance = 3.0f;

enum TileKind { kOpen, kRidge, kStairs, kWalls };

struct Walk {
    Vec3 foot;
    Vec3 direction;
    bool openGround;
};

btVector3 Bt(const Vec3& v)
{
    return {v.x, v.y, v.z};
}

Vec3 FromBt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

// A height field of lines xs by ys (heights[i][j] at xs[i], ys[j]), two triangles a cell facing up. A
// column of width 0 between two lines at the same x with different heights is a riser: a vertical step.
// Swapped turns the field a quarter (x for y), keeping its faces outward.
void HeightField(TileMesh& mesh, const std::vector<float>& xs, const std::vector<float>& ys,
                 const std::vector<std::vector<float>>& heights, bool swapped)
{
    const int16_t first = int16_t(mesh.vertices.size());
    for (size_t i = 0; i < xs.size(); ++i)
        for (size_t j = 0; j < ys.size(); ++j)
            mesh.Vertex(swapped ? Vec3{ys[j], xs[i], heights[i][j]} : Vec3{xs[i], ys[j], heights[i][j]});
    auto corner = [&](size_t i, size_t j) { return int16_t(first + i * ys.size() + j); };
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const int16_t a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1), d = corner(i, j + 1);
            if (swapped) {
                mesh.Triangle(a, c, b);
                mesh.Triangle(a, d, c);
            } else {
                mesh.Triangle(a, b, c);
                mesh.Triangle(a, c, d);
            }
        }
    }
}

std::vector<float> Lines(int count, float width)
{
    std::vector<float> lines;
    for (int i = 0; i <= count; ++i)
        lines.push_back(float(i) * width / float(count));
    return lines;
}

// The world in both forms and the walks, made once. Every tile meets its neighbours at height 0.
class World {
public:
    static World& Get()
    {
        static World world;
        return world;
    }

    std::vector<Walk> walks;
    std::unique_ptr<btCollisionWorld> bullet;
    // The unit normal of each triangle, in the order of Bullet's mesh.
    std::vector<Vec3> faceNormals;
    int32_t triangleCount = 0;

    // Bullet's world goes first: it takes its objects out of the broadphase, which go with the members
    // declared after it.
    ~World() { bullet.reset(); }

private:
    struct Box {
        Vec3 low, high;
    };

    World()
    {
        vyk::SymbolManager::Create();
        vyk::CollisionManager::Create();
        vyk::Random random;
        m_mesh = std::make_unique<btTriangleMesh>();
        vyk::CollisionManager& manager = *vyk::CollisionManager::Instance();
        manager.BeginStaticBatch();
        for (int tx = 0; tx < kTilesX; ++tx)
            for (int ty = 0; ty < kTilesY; ++ty)
                AddTile(manager, random, tx, ty);
        manager.EndStaticBatch(this);
        MakeBullet();
        MakeWalks(random);
    }

    TileKind KindAt(float x, float y) const
    {
        const int tx = std::clamp(int(x / kTile), 0, kTilesX - 1);
        const int ty = std::clamp(int(y / kTile), 0, kTilesY - 1);
        return m_kinds[tx * kTilesY + ty];
    }

    void AddTile(vyk::CollisionManager& manager, vyk::Random& random, int tx, int ty)
    {
        const float roll = Uniform(random, 0.0f, 1.0f);
        const TileKind kind = roll < 0.4f ? kOpen : roll < 0.6f ? kRidge : roll < 0.8f ? kStairs : kWalls;
        m_kinds.push_back(kind);
        const bool swapped = Uniform(random, 0.0f, 1.0f) < 0.5f;
        TileMesh mesh;
        std::vector<float> xs = Lines(kTileCells, kTile);
        std::vector<float> ys = xs;
        std::vector<std::vector<float>> heights;
        if (kind == kOpen) {
            // A roll of at most 6 units, about 5 degrees at its steepest.
            const float amplitude = Uniform(random, -6.0f, 6.0f);
            for (float x : xs) {
                heights.emplace_back();
                for (float y : ys)
                    heights.back().push_back(amplitude * std::sin(float(M_PI) * x / kTile) *
                                             std::sin(float(M_PI) * y / kTile));
            }
        } else if (kind == kRidge) {
            // Up to the middle and down again: 11 to 42 degrees, the steepest unwalkable.
            const float peak = Uniform(random, 20.0f, 90.0f) * kScale;
            for (float x : xs) {
                const float height = peak * (1.0f - std::fabs(x - kTile / 2) / (kTile / 2));
                heights.push_back(std::vector<float>(ys.size(), height));
            }
        } else if (kind == kStairs) {
            // Two steps of 4 up and two down, each riser a column of width 0.
            xs = {0, 20, 40, 40, 80, 80, 120, 120, 160, 160, 200};
            for (float& x : xs)
                x *= kScale;
            const float levels[] = {0, 0, 0, 4, 4, 8, 8, 4, 4, 0, 0};
            for (float level : levels)
                heights.push_back(std::vector<float>(ys.size(), level));
        } else {
            // Flat ground of 180 triangles and two walls of 10, 10 thick and 60 high, off the tile's edges.
            ys = Lines(kTileCells - 1, kTile);
            heights.assign(xs.size(), std::vector<float>(ys.size(), 0.0f));
            for (int w = 0; w < 2; ++w) {
                const float length = Uniform(random, 60.0f, 140.0f) * kScale;
                const float along = Uniform(random, 20.0f * kScale, 180.0f * kScale - length);
                const float across = Uniform(random, 20.0f, 170.0f) * kScale;
                const bool alongX = Uniform(random, 0.0f, 1.0f) < 0.5f;
                const Vec3 low = alongX ? Vec3{along, across, -10.0f} : Vec3{across, along, -10.0f};
                const Vec3 high = alongX ? Vec3{along + length, across + 10.0f, 60.0f}
                                         : Vec3{across + 10.0f, along + length, 60.0f};
                Wall(mesh, low, high);
            }
        }
        HeightField(mesh, xs, ys, heights, swapped);

        m_models.push_back(mesh.BuildModel());
        const Vec3 origin{float(tx) * kTile, float(ty) * kTile, 0};
        m_tiles.push_back(std::make_unique<TerrainTile>(origin));
        manager.Add(m_tiles.back().get(), m_models.back().get(), vyk::kCategoryStatic | kMask, 0, "tile", 0);
        triangleCount += int32_t(mesh.indices.size() / 3);
        // The same triangles for Bullet, as the model packed them.
        const vyk::CollisionModel& model = *m_models.back();
        const uint32_t* word = model.TriangleWords();
        for (int32_t i = 0; i < model.TriangleCount(); ++i) {
            vyk::CollisionPrimWord packed;
            word = packed.Unpack(word);
            const Vec3 a = model.VertexStore()->Vertex(packed.vertex[0]) + origin;
            const Vec3 b = model.VertexStore()->Vertex(packed.vertex[1]) + origin;
            const Vec3 c = model.VertexStore()->Vertex(packed.vertex[2]) + origin;
            m_mesh->addTriangle(Bt(a), Bt(b), Bt(c));
            faceNormals.push_back((b - a).Cross(c - a).Normalized());
        }
    }

    void MakeBullet()
    {
        m_terrainShape = std::make_unique<btBvhTriangleMeshShape>(m_mesh.get(), true);
        m_terrainShape->setMargin(0.0f);
        m_configuration = std::make_unique<btDefaultCollisionConfiguration>();
        m_dispatcher = std::make_unique<btCollisionDispatcher>(m_configuration.get());
        m_broadphase = std::make_unique<btDbvtBroadphase>();
        bullet = std::make_unique<btCollisionWorld>(m_dispatcher.get(), m_broadphase.get(), m_configuration.get());
        m_terrain = std::make_unique<btCollisionObject>();
        m_terrain->setCollisionShape(m_terrainShape.get());
        bullet->addCollisionObject(m_terrain.get());
        bullet->updateAabbs();
    }

    // Foot points on walkable ground where the body fits, found by the engine's line probe; a walk is on
    // open ground when its straight line stays on open tiles.
    void MakeWalks(vyk::Random& random)
    {
        const float worldX = float(kTilesX) * kTile;
        const float worldY = float(kTilesY) * kTile;
        while (int(walks.size()) < kWalks) {
            const Vec3 top{Uniform(random, kMargin, worldX - kMargin), Uniform(random, kMargin, worldY - kMargin), 200};
            Vec3 foot = top - Vec3{0, 0, 400};
            vyk::ProbeResult hit;
            if (!vyk::ProbeLine(top, &foot, nullptr, &hit, kMask, vyk::kProbeSolid) || hit.normal.z < 0.9f ||
                foot.z > 30.0f || vyk::ProbeSphere(foot + Vec3{0, 0, 25}, 15.0f, nullptr, kMask))
                continue;
            const float angle = Uniform(random, 0.0f, 2.0f * float(M_PI));
            const Vec3 direction{std::cos(angle), std::sin(angle), 0};
            bool open = true;
            for (float s = 0; s <= kWalkLength + kRadius && open; s += 10.0f) {
                const Vec3 at = foot + direction * s;
                open = KindAt(at.x, at.y) == kOpen;
            }
            walks.push_back({foot, direction, open});
        }
    }

    std::vector<TileKind> m_kinds;
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<TerrainTile>> m_tiles;
    std::unique_ptr<btTriangleMesh> m_mesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_terrainShape;
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<btCollisionDispatcher> m_dispatcher;
    std::unique_ptr<btDbvtBroadphase> m_broadphase;
    std::unique_ptr<btCollisionObject> m_terrain;
};

// The nearest hit of a sweep and the triangle it met.
struct NearestTriangle : btCollisionWorld::ClosestConvexResultCallback {
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override
    {
        if (result.m_localShapeInfo)
            triangle = result.m_localShapeInfo->m_triangleIndex;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }
    int triangle = -1;
};

// One sweep of the sphere: the fraction reached (1 for no hit), the normal of the contact and the normal of
// the face that stopped it.
float Sweep(const World& world, const btSphereShape& sphere, const Vec3& from, const Vec3& to, Vec3* normal,
            Vec3* faceNormal)
{
    btTransform start;
    btTransform end;
    start.setIdentity();
    end.setIdentity();
    start.setOrigin(Bt(from));
    end.setOrigin(Bt(to));
    NearestTriangle result(start.getOrigin(), end.getOrigin());
    world.bullet->convexSweepTest(&sphere, start, end, result);
    if (!result.hasHit())
        return 1.0f;
    *normal = FromBt(result.m_hitNormalWorld);
    *faceNormal = result.triangle >= 0 ? world.faceNormals[size_t(result.triangle)] : *normal;
    return result.m_closestHitFraction;
}

// The sphere character's walk: the foot point it ends on.
Vec3 BulletWalk(const World& world, const btSphereShape& sphere, const Walk& walk)
{
    Vec3 centre = walk.foot + Vec3{0, 0, kRadius};
    Vec3 direction = walk.direction;
    float left = kWalkLength;
    // A character pressed into a corner slides back and forth: the strides are bounded.
    for (int strides = 0; strides < kMaxStrides && left > 0.001f; ++strides) {
        const float stride = std::min(kStride, left);
        const Vec3 lifted = centre + Vec3{0, 0, kStepUp};
        Vec3 normal;
        Vec3 face;
        const float reached = Sweep(world, sphere, lifted, lifted + direction * stride, &normal, &face);
        // Stopped short of the contact, so that the next sweep does not start in it.
        const float moved = reached < 1.0f ? std::max(0.0f, reached * stride - 0.01f) : stride;
        Vec3 blocking;
        bool blocked = reached < 1.0f;
        if (blocked)
            blocking = normal;
        const Vec3 ahead = lifted + direction * moved;
        const Vec3 below = ahead - Vec3{0, 0, kStepUp + kDropDown};
        const float dropped = Sweep(world, sphere, ahead, below, &normal, &face);
        // No ground within the drop ends the walk (it would fall). A steep face stops the stride where it
        // began, when the sphere rests on it rather than on an edge, as it does on a step's lip, touching it
        // at a slant.
        if (dropped >= 1.0f)
            break;
        if (face.z < kWalkableZ && normal.Dot(face) > 0.99f) {
            blocked = true;
            blocking = face;
        } else {
            centre = ahead + (below - ahead) * dropped;
            left -= moved;
        }
        if (blocked) {
            // Slide along what stopped it, by the cosine of the turn.
            Vec3 across{blocking.x, blocking.y, 0};
            if (across.Dot(across) < 1e-6f)
                break;
            across = across.Normalized();
            const Vec3 slide = direction - across * direction.Dot(across);
            const float cosine = std::sqrt(slide.Dot(slide));
            if (cosine < 0.001f || direction.Dot(across) >= 0.0f)
                break;
            left *= cosine;
            direction = slide * (1.0f / cosine);
        }
    }
    return centre - Vec3{0, 0, kRadius};
}

// The walker's walk from a start on the foot point: the point it ends on, the foot point when it cannot
// start there.
Vec3 WalkerWalk(Polywalker& walker, const Walk& walk)
{
    if (!walker.Start(nullptr, walk.foot, kMask))
        return walk.foot;
    return walker.Walk(walk.direction, kWalkLength);
}

void WalkerWalks(benchmark::State& state)
{
    World& world = World::Get();
    Polywalker walker;
    for (auto _ : state) {
        for (const Walk& walk : world.walks)
            benchmark::DoNotOptimize(WalkerWalk(walker, walk));
    }
    state.SetItemsProcessed(state.iterations() * kWalks);
    state.SetLabel("same job, not the same steps: the walker follows faces edge to edge");
}

void BulletSphereWalks(benchmark::State& state)
{
    World& world = World::Get();
    const btSphereShape sphere(kRadius);
    for (auto _ : state) {
        for (const Walk& walk : world.walks)
            benchmark::DoNotOptimize(BulletWalk(world, sphere, walk));
    }
    state.SetItemsProcessed(state.iterations() * kWalks);
    state.SetLabel("same job, not the same steps: strides of two sphere sweeps");
}

float Reach(const Walk& walk, const Vec3& end)
{
    const Vec3 flat{end.x - walk.foot.x, end.y - walk.foot.y, 0};
    return std::sqrt(flat.Dot(flat));
}

// Over every walk: how many the walker started, how far each side got on average and how many walks each
// stopped short; over the walks on open ground, how many end points lie within the tolerance of each other.
void WalkAgreement(benchmark::State& state)
{
    World& world = World::Get();
    const btSphereShape sphere(kRadius);
    Polywalker walker;
    double open = 0, agree = 0, started = 0, reach[2] = {}, stopped[2] = {};
    for (auto _ : state) {
        for (const Walk& walk : world.walks) {
            started += walker.Start(nullptr, walk.foot, kMask);
            const Vec3 ends[2] = {WalkerWalk(walker, walk), BulletWalk(world, sphere, walk)};
            for (int side = 0; side < 2; ++side) {
                reach[side] += Reach(walk, ends[side]);
                stopped[side] += Reach(walk, ends[side]) < kWalkLength - kAgreeTolerance;
            }
            if (walk.openGround) {
                ++open;
                const Vec3 apart = ends[0] - ends[1];
                agree += apart.Dot(apart) <= kAgreeTolerance * kAgreeTolerance;
            }
        }
    }
    state.counters["walks"] = kWalks;
    state.counters["walker_started"] = started;
    state.counters["walker_mean_reach"] = reach[0] / kWalks;
    state.counters["bullet_mean_reach"] = reach[1] / kWalks;
    state.counters["walker_stopped_short"] = stopped[0];
    state.counters["bullet_stopped_short"] = stopped[1];
    state.counters["open_walks"] = open;
    state.counters["open_ends_agree"] = agree;
    state.counters["triangles"] = world.triangleCount;
}

} // namespace

BENCHMARK(WalkerWalks)->Unit(benchmark::kMillisecond);
BENCHMARK(BulletSphereWalks)->Unit(benchmark::kMillisecond);
BENCHMARK(WalkAgreement)->Unit(benchmark::kMillisecond)->Iterations(1);
