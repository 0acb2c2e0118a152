// Reading a planning file of 20,000 nodes from memory: PlanningData::Read with its checks of every count,
// index and list and its filling of the blocks, beside a plain reader of the same bytes into std::vector
// records and a std::map of std::set blocks that checks nothing.
//
// The graph is laid out by hand: 100 rows of 200 nodes 60 units apart, runs of five joined in a row, every
// tenth connection over a bend kept in a link info, and the blocks marked at 90.
//
// Beside them, figures with nothing to compare them to: the generation of a level's graph of about 5,000
// nodes, PlanningGraphBuilder::Generate into fresh data every time, over a generated terrain of 196 tiles of
// 500 units, each a static collideable of the terrain kind in one static group: open ground rolling by at
// most 6 units, one tile in eight with two walls standing on it. One plan helper asks for the whole level
// at a spacing of 120, as the crypt's helpers do. And the same for the bundled test crypt, loaded by the
// game as its tests load it: what a forced generation does when the crypt loads. Both report the nodes and
// connections made.

#include "bench/support/TerrainTiles.h"
#include "game/core/Game.h"
#include "game/planning/PlanningSystem.h"
#include "game/planning/data/PlanningGraphBuilder.h"
#include "game/planning/debug/PlannerBehaviors.h"
#include "game/planning/graph/PlanningData.h"
#include "platform/store/SettingsStore.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/MsgTypeScope.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykApp/frame/ProcessLayer.h"
#include "vykApp/system/PcSettings.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/RegionManager.h"
#include "vykSys/debug/Options.h"
#include "vykSys/math/Random.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/TimeDatabase.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchterrain::TerrainTile;
using benchterrain::TileMesh;
using benchterrain::Uniform;
using benchterrain::Wall;

constexpr int32_t kRows = 100;
constexpr int32_t kColumns = 200;
constexpr int32_t kNodes = kRows * kColumns;

struct File {
    File()
    {
        vyk::SymbolManager::Create();
        PlanningData data;
        PlanningGraph& graph = *data.graph;
        for (int32_t i = 0; i < kNodes; ++i)
            graph.AddNode({60.0f * static_cast<float>(i % kColumns), 60.0f * static_cast<float>(i / kColumns), 0});
        RoutePoints straight(vyk::AllocKind::PlannerEci);
        // Nodes are taken from the head of the in-use list, so index i sits where AddNode put the i-th.
        for (int32_t i = 0; i + 1 < kNodes; ++i) {
            if (i % 5 == 4)
                continue;
            if (i % 10 == 0) {
                RoutePoints bend(vyk::AllocKind::PlannerEci);
                RoutePoint point;
                point.position = graph.NodePosition(i);
                bend.Add(point);
                point.position = graph.NodePosition(i) + vyk::Vec3{30, 20, 0};
                bend.Add(point);
                point.position = graph.NodePosition(i + 1);
                bend.Add(point);
                graph.AddConnection(i, i + 1, bend, 0, vyk::String());
            } else {
                graph.AddConnection(i, i + 1, straight, PlanningGraph::kLinkDirect, vyk::String());
            }
        }
        data.blockIndex->MarkForExpansion(vyk::Box{{0, 0, 0}, {60.0f * kColumns, 60.0f * kRows, 10}}, 90.0f);
        vyk::Array<uint8_t> written(vyk::AllocKind::Planner);
        if (!data.WriteFile(written))
            abort();
        bytes.assign(written.begin(), written.end());
    }

    std::vector<uint8_t> bytes;
};

File& Generated()
{
    static File file;
    return file;
}

void ReadPlanningFile(benchmark::State& state)
{
    File& file = Generated();
    const vyk::String name = vyk::String::FromText("bench.pln");
    for (auto _ : state) {
        vyk::MemResourceInput input(file.bytes.data(), static_cast<int32_t>(file.bytes.size()));
        PlanningData data;
        if (!data.Read(input, name) || data.graph->NodeRecordCount() < kNodes)
            abort();
        benchmark::DoNotOptimize(data.blockIndex->BlockCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes.size()));
    state.counters["KB"] = double(file.bytes.size()) / 1024;
}

struct PlainNode {
    float x, y, z;
    int16_t firstLink, nextNode;
    int32_t flags, type;
};
struct PlainLink {
    int16_t target, nextLink, flags;
    uint16_t info;
};
struct PlainPoint {
    float x, y, z;
    int32_t kind;
};
struct PlainGraph {
    int16_t firstNode = -1, freeNode = -1, freeLink = -1;
    std::vector<PlainNode> nodes;
    std::vector<PlainLink> links;
    std::vector<std::vector<PlainPoint>> infos;
    std::map<int32_t, float> spacings;
    std::map<int32_t, std::set<int32_t>> blocks;
};

template <typename T>
T Take(const uint8_t*& at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    at += sizeof value;
    return value;
}

void PlainPlanningReader(benchmark::State& state)
{
    File& file = Generated();
    for (auto _ : state) {
        PlainGraph graph;
        const uint8_t* at = file.bytes.data() + 32;
        graph.firstNode = Take<int16_t>(at);
        graph.freeNode = Take<int16_t>(at);
        graph.freeLink = Take<int16_t>(at);
        at += 2;
        graph.nodes.resize(static_cast<size_t>(Take<int32_t>(at)));
        std::memcpy(graph.nodes.data(), at, graph.nodes.size() * sizeof(PlainNode));
        at += graph.nodes.size() * sizeof(PlainNode);
        graph.links.resize(static_cast<size_t>(Take<int32_t>(at)));
        std::memcpy(graph.links.data(), at, graph.links.size() * sizeof(PlainLink));
        at += graph.links.size() * sizeof(PlainLink);
        graph.infos.resize(static_cast<size_t>(Take<int32_t>(at)));
        for (std::vector<PlainPoint>& info : graph.infos) {
            info.resize(static_cast<size_t>(Take<int32_t>(at)));
            std::memcpy(info.data(), at, info.size() * sizeof(PlainPoint));
            at += info.size() * sizeof(PlainPoint);
        }
        at += 16;
        const int32_t blockCount = Take<int32_t>(at);
        for (int32_t i = 0; i < blockCount; ++i) {
            const int32_t bx = Take<int32_t>(at), by = Take<int32_t>(at), bz = Take<int32_t>(at);
            graph.spacings[PlanBlockIndex::BlockKey(bx, by, bz)] = Take<float>(at);
        }
        for (int32_t node = graph.firstNode; node != -1; node = graph.nodes[static_cast<size_t>(node)].nextNode) {
            const PlainNode& record = graph.nodes[static_cast<size_t>(node)];
            graph.blocks[PlanBlockIndex::BlockKey(PlanBlockIndex::BlockCoordinateXY(record.x),
                                                  PlanBlockIndex::BlockCoordinateXY(record.y),
                                                  PlanBlockIndex::BlockCoordinateZ(record.z))]
                .insert(node);
        }
        if (graph.nodes.size() < static_cast<size_t>(kNodes))
            abort();
        benchmark::DoNotOptimize(graph.blocks.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.bytes.size()));
}

// The generated level: 14 by 14 tiles of 500 units, 10 by 10 cells a tile, the ground 40 units up so that
// it lies within one layer of blocks.
constexpr int kTiles = 14;
constexpr float kTile = 500.0f;
constexpr int kTileCells = 10;
constexpr float kGround = 40.0f;
constexpr float kHelperSpacing = 120.0f;
// The helper's box stops short of the level's edges: the blocks it touches are sampled whole.
constexpr float kHelperHalfSize = 3400.0f;

// Rolling ground of two triangles a cell, facing up, meeting its neighbours at height 0 on the tile's edges.
void RollingGround(TileMesh& mesh, float amplitude)
{
    const float cell = kTile / float(kTileCells);
    for (int i = 0; i <= kTileCells; ++i)
        for (int j = 0; j <= kTileCells; ++j)
            mesh.Vertex({float(i) * cell, float(j) * cell,
                         amplitude * std::sin(float(M_PI) * float(i) / kTileCells) *
                             std::sin(float(M_PI) * float(j) / kTileCells)});
    auto corner = [](int i, int j) { return int16_t(i * (kTileCells + 1) + j); };
    for (int i = 0; i < kTileCells; ++i) {
        for (int j = 0; j < kTileCells; ++j) {
            mesh.Triangle(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
            mesh.Triangle(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
        }
    }
}

// The level, its region and the plan helper standing in its middle, with the services the builder
// reaches, for one run of the case: the crypt's case brings up the game's own.
class Level {
public:
    Level()
    {
        if (!vyk::SymbolManager::Instance())
            vyk::SymbolManager::Create();
        vyk::RegisterCommonMsgTypes();
        vyk::CollisionManager::Create();
        CommonSpaceManager::Create();
        vyk::CreatureTick::Create();
        PlanningSystem::SetQuiet(true);
        vyk::Random random;
        vyk::CollisionManager& manager = *vyk::CollisionManager::Instance();
        manager.BeginStaticBatch();
        for (int tx = 0; tx < kTiles; ++tx)
            for (int ty = 0; ty < kTiles; ++ty)
                AddTile(manager, random, tx, ty);
        manager.EndStaticBatch(this);
        AddHelper();
    }
    ~Level()
    {
        vyk::CreatureTick::Instance()->ClearAllCreatures();
        vyk::CreatureTick::Destroy();
        CommonSpaceManager::Destroy();
        vyk::CollisionManager& manager = *vyk::CollisionManager::Instance();
        manager.RemoveStaticGroup(this);
        for (const auto& tile : m_tiles)
            manager.Remove(tile.get());
        vyk::CollisionManager::Destroy();
        SetPlanningReady(false);
        PlanningSystem::SetQuiet(false);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    RegionDBase region;

private:
    void AddTile(vyk::CollisionManager& manager, vyk::Random& random, int tx, int ty)
    {
        TileMesh mesh;
        RollingGround(mesh, Uniform(random, -6.0f, 6.0f));
        if (Uniform(random, 0.0f, 1.0f) < 0.125f) {
            for (int w = 0; w < 2; ++w) {
                const float length = Uniform(random, 150.0f, 350.0f);
                const float along = Uniform(random, 50.0f, 450.0f - length);
                const float across = Uniform(random, 50.0f, 440.0f);
                const bool alongX = Uniform(random, 0.0f, 1.0f) < 0.5f;
                const vyk::Vec3 low = alongX ? vyk::Vec3{along, across, -10.0f} : vyk::Vec3{across, along, -10.0f};
                const vyk::Vec3 high = alongX ? vyk::Vec3{along + length, across + 10.0f, 60.0f}
                                              : vyk::Vec3{across + 10.0f, along + length, 60.0f};
                Wall(mesh, low, high);
            }
        }
        m_models.push_back(mesh.BuildModel());
        m_tiles.push_back(std::make_unique<TerrainTile>(vyk::Vec3{float(tx) * kTile, float(ty) * kTile, kGround}));
        // Static geometry that blocks paths, as the level's own geometry is registered.
        manager.Add(m_tiles.back().get(), m_models.back().get(),
                    vyk::kCategoryStatic | vyk::kCategoryStaticGeometry | vyk::kCategoryObstacle, 0, "tile", 0);
    }

    void AddHelper()
    {
        const float middle = kTile * kTiles / 2.0f;
        const vyk::Vec3 at{middle, middle, kGround};
        CreatureCreateInfo info;
        info.position = &at;
        info.region = &region;
        auto* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        auto* helper = new (vyk::AllocKind::Behaviors) PlanHelperBehavior;
        creature->SetTopBehavior(helper);
        helper->SetCreature(creature);
        const PlanHelperInitData init{2.0f * kHelperHalfSize, 2.0f * kHelperHalfSize, 60.0f, kHelperSpacing};
        helper->Init(&init);
        helper->Start(&init, nullptr);
    }

    // Fresh message type ids for the run, as at program start, and again after it.
    MsgTypeScope m_msgTypes;
    std::vector<std::unique_ptr<vyk::CollisionModel>> m_models;
    std::vector<std::unique_ptr<TerrainTile>> m_tiles;
};

// The crypt loaded as the game tests load it: the game started on a copy of its bundled data in a scratch
// home, its main layer made and the level loaded, for one run of the case; then shut down and the copy
// removed.
class LoadedCrypt {
public:
    LoadedCrypt()
    {
        char folder[] = "/tmp/bench_planning_XXXXXX";
        if (!mkdtemp(folder))
            abort();
        m_home = folder;
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const char* value = getenv(name);
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        setenv("HOME", m_home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home + "/data").c_str(), 1);
        std::filesystem::create_directories(m_home + "/run");
        setenv("XDG_RUNTIME_DIR", (m_home + "/run").c_str(), 1);
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        std::filesystem::copy(VYK_SOURCE_DIR "/data", m_home + "/data", std::filesystem::copy_options::recursive);
        // The copy's times are arbitrary: the shipped planning file is made the newest, so that loading reads
        // it rather than generating.
        std::filesystem::last_write_time(m_home + "/data/resources/levels/testcrypt/testcrypt.pln",
                                         std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));

        PcSettings::Create();
        m_game = vyk::GameBase::Create<Game>();
        vyk::SettingsStore store(vyk::String::FromText((m_home + "/settings.reg").c_str()));
        store.SetText("Software\\Wexmoor\\Ashgrave 2", "InstallPath", vyk::String::FromText(m_home.c_str()));
        const char* argv[] = {"ashgrave2"};
        vyk::PosixArgs* args = vyk::PosixArgs::Create(1, argv, "Ashgrave 2");
        m_game->SetConfigDefaults();
        args->Load(&store);
        PcSettings::Instance()->SetDefaults();
        Args::SetString("basePath", vyk::String::FromText(""));
        Args::SetString("Volume", vyk::String::FromText(""));
        Args::SetString("Level", vyk::String::FromText("testcrypt"));
        Debug::TimeDatabase::Create();
        vyk::CreateFileSystemManager(Args::GetString("Volume", Args::EmptyString));
        if (!m_game->Init())
            abort();
        m_layer = m_game->CreateMainLayer();
        if (!m_layer)
            abort();
        GameSpecificBase::Instance()->LoadRegion(vyk::String::FromText("testcrypt"));
        crypt = vyk::RegionManager::Instance()->Find(vyk::String::FromText("testcrypt"));
        if (!crypt)
            abort();
        PlanningSystem::SetQuiet(true);
    }
    ~LoadedCrypt()
    {
        PlanningSystem::SetQuiet(false);
        vyk::ProcessLayer::Delete(m_layer);
        m_game->Shutdown();
        vyk::DeleteFileSystemManager();
        Debug::TimeDatabase::Destroy();
        vyk::PosixArgs::Destroy();
        vyk::SetInstallPath("");
        vyk::GameBase::Destroy();
        PcSettings::Destroy();
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
        std::filesystem::remove_all(m_home);
    }
    LoadedCrypt(const LoadedCrypt&) = delete;
    LoadedCrypt& operator=(const LoadedCrypt&) = delete;

    RegionDBase* crypt = nullptr;

private:
    // Fresh message type ids and game handlers, as at program start, and again after the run.
    GameMsgTypeScope m_msgTypes;
    std::string m_home;
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    Game* m_game = nullptr;
    vyk::ProcessLayer* m_layer = nullptr;
};

// Generates the region's graph into fresh data every iteration; the counts of the last go as counters.
void GenerateGraphs(benchmark::State& state, RegionDBase& region, int32_t fewestNodes)
{
    int32_t nodes = 0;
    int32_t links = 0;
    int32_t connections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<PlanningData>();
        state.ResumeTiming();
        PlanningGraphBuilder::Generate(*data, region);
        state.PauseTiming();
        const PlanningGraph& graph = *data->graph;
        nodes = graph.CountNodes();
        links = 0;
        connections = 0;
        for (int32_t node = graph.FirstNode(); node != -1; node = graph.NextNode(node)) {
            for (int32_t link = graph.FirstLink(node); link != -1; link = graph.NextLink(link)) {
                ++links;
                // A connection both ways is two links, counted once.
                const int32_t target = graph.LinkTarget(link);
                connections += node < target || !graph.HasLink(target, node);
            }
        }
        data.reset();
        state.ResumeTiming();
    }
    if (nodes < fewestNodes)
        abort();
    state.counters["nodes"] = nodes;
    state.counters["connections"] = connections;
    state.counters["links"] = links;
}

void GenerateLevelGraph(benchmark::State& state)
{
    Level level;
    GenerateGraphs(state, level.region, 4000);
}

// What a forced generation of the crypt does when it loads: its whole graph made anew.
void GenerateCryptGraph(benchmark::State& state)
{
    LoadedCrypt loaded;
    GenerateGraphs(state, *loaded.crypt, 40);
}

} // namespace

BENCHMARK(ReadPlanningFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainPlanningReader)->Unit(benchmark::kMicrosecond);
BENCHMARK(GenerateLevelGraph)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GenerateCryptGraph)->Unit(benchmark::kMillisecond);
