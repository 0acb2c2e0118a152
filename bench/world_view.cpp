// Drawing the world from a camera through its portals, and searching routes through its cells. The world is
// a generated 12 x 12 grid of rooms, each joined to its four neighbours by a door in the middle of the wall;
// the camera stands in a corner room and looks down the first row, through its doors. DrawSpace walks the
// doors from the camera's room and draws what it reaches; beside it, every room whose bounding sphere
// passes the device's view-volume test is drawn, as frustum culling alone would. Both draw on the recording
// device, whose view-volume test here is a real one. CellRoute::Find searches from the first room to the
// last, beside a plain Dijkstra over the same doors and crossing points with std::priority_queue.

#include "game/core/EngineServices.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykRender/camera/Camera.h"
#include "vykRender/camera/Viewport.h"
#include "vykRender/device/RenderItem.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/CellRoute.h"
#include "vykScene/world/PortalWalk.h"
#include "vykScene/world/Space.h"
#include "vykSys/math/Matrix.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using vyk::Cell;
using vyk::CellPortal;
using vyk::Matrix;
using vyk::RefCountPtr;
using vyk::Vec3;

constexpr int32_t kSide = 12;
constexpr float kRoom = 20.0f;
constexpr float kHeight = 10.0f;
constexpr float kDoorHalfWidth = 2.0f;
constexpr float kDoorHeight = 6.0f;

// The recording device with a perspective projection and a view-volume test of the sphere against the
// planes of view and projection (depth 0 to w), in place of its "nothing is culled".
class FrustumDevice final : public vyk::RecordingRenderDevice {
public:
    bool IsSphereCulled(const Matrix& transform, const Vec3& centre, float radius) const override
    {
        Vec3 world;
        transform.Transform(&world, centre);
        Matrix clip;
        clip.Multiply(GetProjectionTransform(), GetViewTransform());
        clip.Expand();
        // Rows are multiplied from the left, so each clip coordinate is a column.
        const auto column = [&clip](int32_t c) {
            return std::array<float, 4>{clip.m[0][c], clip.m[1][c], clip.m[2][c], clip.m[3][c]};
        };
        const std::array<float, 4> x = column(0), y = column(1), z = column(2), w = column(3);
        const std::array<float, 4> planes[] = {Add(w, x, 1), Add(w, x, -1), Add(w, y, 1), Add(w, y, -1), z,
                                               Add(w, z, -1)};
        for (const std::array<float, 4>& plane : planes) {
            const float length = std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
            const float distance = plane[0] * world.x + plane[1] * world.y + plane[2] * world.z + plane[3];
            if (distance < -radius * length)
                return true;
        }
        return false;
    }

private:
    static std::array<float, 4> Add(const std::array<float, 4>& a, const std::array<float, 4>& b, float sign)
    {
        return {a[0] + sign * b[0], a[1] + sign * b[1], a[2] + sign * b[2], a[3] + sign * b[3]};
    }
};

// The cell manager and what it needs, over a data folder of its own that holds a copy of the test region's
// files; started once, for both worlds, and left running to the end.
void StartEngine()
{
    static EngineServices* services = nullptr;
    if (services)
        return;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "bench_world_view";
    std::filesystem::remove_all(folder);
    for (const char* file :
         {"resources/levels/testcrypt/testcrypt.chn", "resources/models/boxcreature/boxcreature.chn"}) {
        const std::filesystem::path to = folder / "data" / file;
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(std::filesystem::path(VYK_SOURCE_DIR) / "data" / file, to);
    }
    vyk::SetInstallPath(folder.c_str());
    vyk::HDPathMode = vyk::kHDPathDataFolder;
    vyk::CreateFileSystemManager(vyk::String());
    EngineSettings settings;
    settings.loadOverrideFile = false;
    services = new EngineServices;
    services->Start({EngineService::Collision, EngineService::Cells}, settings);
}

struct TerrainItem final : vyk::RenderItem {
    void Draw() override {}
};

// The grid, its camera and its device, made once.
struct GridWorld {
    GridWorld()
    {
        StartEngine();
        vyk::RenderDevice::SetInstance(&device);
        Matrix projection;
        projection.SetPerspective(float(M_PI) / 2, 4.0f / 3.0f, 1.0f, 2000.0f);
        device.SetProjection(projection);
        group = new vyk::CellGroup(vyk::Symbol::FromText("grid"));
        group->SetSpace(&space);
        for (int32_t j = 0; j < kSide; ++j) {
            for (int32_t i = 0; i < kSide; ++i)
                AddRoom(i, j);
        }
        for (const RefCountPtr<Cell>& cell : rooms)
            cell->Register(vyk::CellManager::Instance());
        group->Register(vyk::CellManager::Instance());
        camera = new vyk::Camera(float(M_PI) / 2, 4.0f / 3.0f, 1.0f, 2000.0f);
        camera->LookAt({3, 9, 3}, {kRoom * kSide, 14, 3}, {0, 0, 1});
        viewport.SetCamera(camera.Get());
        device.SetView(&viewport);
    }

    static std::string Name(int32_t i, int32_t j) { return "room_" + std::to_string(i) + "_" + std::to_string(j); }

    void AddRoom(int32_t i, int32_t j)
    {
        RefCountPtr<Cell> cell = new Cell(vyk::Symbol::FromText(Name(i, j).c_str()));
        const Vec3 low{kRoom * float(i), kRoom * float(j), 0};
        cell->SetBounds(vyk::Box{low, low + Vec3{kRoom, kRoom, kHeight}});
        // Doors in the walls toward the neighbours, each facing into this room.
        const struct {
            int32_t di, dj;
        } sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& side : sides) {
            const int32_t ni = i + side.di, nj = j + side.dj;
            if (ni < 0 || nj < 0 || ni >= kSide || nj >= kSide)
                continue;
            const Vec3 centre = low + Vec3{kRoom * 0.5f * float(1 + side.di), kRoom * 0.5f * float(1 + side.dj), 0};
            const Vec3 across{float(side.dj != 0), float(side.di != 0), 0};
            const Vec3 door[] = {centre - across * kDoorHalfWidth, centre + across * kDoorHalfWidth,
                                 centre + across * kDoorHalfWidth + Vec3{0, 0, kDoorHeight},
                                 centre - across * kDoorHalfWidth + Vec3{0, 0, kDoorHeight}};
            RefCountPtr<CellPortal> portal = new CellPortal;
            portal->SetAdjacentName(vyk::Symbol::FromText(Name(ni, nj).c_str()));
            portal->SetPolygon(door, 4, {-float(side.di), -float(side.dj), 0});
            cell->AddPortal(portal.Get());
        }
        items.push_back(std::make_unique<TerrainItem>());
        vyk::RenderItem* item = items.back().get();
        cell->SetTerrainDrawables(&item, 1);
        group->AddCell(cell.Get());
        rooms.push_back(cell);
        cells.push_back(cell.Get());
    }

    FrustumDevice device;
    vyk::Space space;
    RefCountPtr<vyk::CellGroup> group;
    std::vector<RefCountPtr<Cell>> rooms;
    // The same rooms, as the drawing loops walk them.
    std::vector<Cell*> cells;
    std::vector<std::unique_ptr<TerrainItem>> items;
    RefCountPtr<vyk::Camera> camera;
    vyk::Viewport viewport{0, 0, 1, 1};
};

GridWorld& Grid()
{
    static GridWorld world;
    return world;
}


// The test region as the game loads it, from a copy of its files in a folder of its own, drawn on its own
// device from a camera in the nave.
struct RegionWorld {
    RegionWorld()
    {
        StartEngine();
        vyk::RenderDevice::SetInstance(&device);
        group = vyk::CellManager::Instance()->GetCellGroup(vyk::Symbol::FromText("testcrypt"));
        if (!group)
            abort();
        group->SetSpace(&space);
        for (int32_t i = 0; i < group->GetCellCount(); ++i)
            cells.push_back(group->GetCell(i));
        Matrix projection;
        projection.SetPerspective(float(M_PI) / 2, 4.0f / 3.0f, 1.0f, 2000.0f);
        device.SetProjection(projection);
        camera = new vyk::Camera(float(M_PI) / 2, 4.0f / 3.0f, 1.0f, 2000.0f);
        camera->LookAt({0, 384, 64}, {0, 960, 64}, {0, 0, 1});
        viewport.SetCamera(camera.Get());
        device.SetView(&viewport);
    }

    FrustumDevice device;
    vyk::Space space;
    RefCountPtr<vyk::CellGroup> group;
    std::vector<Cell*> cells;
    RefCountPtr<vyk::Camera> camera;
    vyk::Viewport viewport{0, 0, 1, 1};
};

RegionWorld& Region()
{
    static RegionWorld world;
    return world;
}

// Times the drawing of one view, then counts the cells one more view draws.
template <class World, class DrawView>
void TimeViews(benchmark::State& state, World& world, DrawView drawView)
{
    vyk::RenderDevice::SetInstance(&world.device);
    for (auto _ : state) {
        world.device.ClearCalls();
        drawView();
    }
    for (Cell* cell : world.cells)
        cell->ResetDrawn();
    drawView();
    int32_t drawn = 0;
    for (const Cell* cell : world.cells)
        drawn += cell->IsDrawn() ? 1 : 0;
    state.SetItemsProcessed(state.iterations());
    state.counters["cells"] = drawn;
}

template <class World>
void DrawSpaceThroughPortals(benchmark::State& state, World& world)
{
    TimeViews(state, world, [&world] { vyk::DrawSpace(world.camera.Get(), &world.space, false, nullptr); });
}

template <class World>
void DrawEveryCellInTheViewVolume(benchmark::State& state, World& world)
{
    TimeViews(state, world, [&world] {
        const Matrix identity;
        const int32_t stamp = ++vyk::viewStamp;
        for (Cell* cell : world.cells) {
            const vyk::OptionalBox& bounds = cell->GetBounds();
            const Vec3 centre = (bounds.min + bounds.max) * 0.5f;
            if (!world.device.IsSphereCulled(identity, centre, (bounds.max - centre).Length()))
                cell->Draw(stamp);
        }
    });
}

void GridThroughPortals(benchmark::State& state)
{
    DrawSpaceThroughPortals(state, Grid());
}
void GridViewVolume(benchmark::State& state)
{
    DrawEveryCellInTheViewVolume(state, Grid());
}
void RegionThroughPortals(benchmark::State& state)
{
    DrawSpaceThroughPortals(state, Region());
}
void RegionViewVolume(benchmark::State& state)
{
    DrawEveryCellInTheViewVolume(state, Region());
}

const Vec3 kRouteFrom{kRoom * 0.5f, kRoom * 0.3f, 2};
const Vec3 kRouteTo{kRoom * (kSide - 0.5f), kRoom * (kSide - 0.2f), 2};

// Dijkstra over the doors: a node per door, entered at the door's crossing point for the search's two
// points, and the goal; the doors of each room and each door's index are found once.
class DoorGraph {
public:
    explicit DoorGraph(const std::vector<RefCountPtr<Cell>>& rooms)
    {
        for (const RefCountPtr<Cell>& room : rooms) {
            for (int32_t p = 0; p < room->GetPortalCount(); ++p) {
                m_index[room->GetPortal(p)] = int32_t(m_doors.size());
                m_doors.push_back(room->GetPortal(p));
            }
        }
    }

    float ShortestLength(Cell* start, Cell* goal, const Vec3& from, const Vec3& to)
    {
        const int32_t goalNode = int32_t(m_doors.size());
        m_distance.assign(m_doors.size() + 1, INFINITY);
        m_crossing.assign(m_doors.size(), Vec3());
        m_crossed.assign(m_doors.size(), false);
        using Entry = std::pair<float, int32_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        const auto relax = [&](Cell* cell, const Vec3& at, float length) {
            if (cell == goal) {
                const float total = length + (to - at).Length();
                if (total < m_distance[goalNode]) {
                    m_distance[goalNode] = total;
                    open.push({total, goalNode});
                }
            }
            for (int32_t p = 0; p < cell->GetPortalCount(); ++p) {
                CellPortal* door = cell->GetPortal(p);
                const int32_t index = m_index[door];
                if (!m_crossed[index]) {
                    if (!door->GetAdjacentCell() || !door->CrossingPoint(&m_crossing[index], from, to))
                        continue;
                    m_crossed[index] = true;
                }
                const float next = length + (m_crossing[index] - at).Length();
                if (next < m_distance[index]) {
                    m_distance[index] = next;
                    open.push({next, index});
                }
            }
        };
        relax(start, from, 0.0f);
        while (!open.empty()) {
            const auto [length, node] = open.top();
            open.pop();
            if (length > m_distance[node])
                continue;
            if (node == goalNode)
                return length;
            relax(m_doors[node]->GetAdjacentCell(), m_crossing[node], length);
        }
        return INFINITY;
    }

private:
    std::vector<CellPortal*> m_doors;
    std::unordered_map<const CellPortal*, int32_t> m_index;
    std::vector<float> m_distance;
    std::vector<Vec3> m_crossing;
    std::vector<bool> m_crossed;
};

void CellRouteFind(benchmark::State& state)
{
    GridWorld& world = Grid();
    vyk::CellRoute route;
    for (auto _ : state) {
        if (!route.Find(&world.space, kRouteFrom, kRouteTo, FLT_MAX))
            abort();
        benchmark::ClobberMemory();
    }
    DoorGraph graph(world.rooms);
    const float dijkstra = graph.ShortestLength(world.rooms.front().Get(), world.rooms.back().Get(), kRouteFrom,
                                                kRouteTo);
    if (std::fabs(dijkstra - route.length) > 1e-3f * route.length) {
        std::fprintf(stderr, "the route's length %g differs from Dijkstra's %g\n", route.length, dijkstra);
        abort();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["doors"] = double(route.points.Count() - 2);
    state.counters["length"] = route.length;
}

void DijkstraOverTheDoors(benchmark::State& state)
{
    GridWorld& world = Grid();
    DoorGraph graph(world.rooms);
    float length = 0;
    for (auto _ : state) {
        length = graph.ShortestLength(world.rooms.front().Get(), world.rooms.back().Get(), kRouteFrom, kRouteTo);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["length"] = length;
}

} // namespace

BENCHMARK(GridThroughPortals);
BENCHMARK(GridViewVolume);
BENCHMARK(RegionThroughPortals);
BENCHMARK(RegionViewVolume);
BENCHMARK(CellRouteFind);
BENCHMARK(DijkstraOverTheDoors);
