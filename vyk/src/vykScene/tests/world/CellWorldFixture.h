#pragma once

// A cell manager with cells and portals built in code, for the tests of cells, groups, portals and the
// registry.

#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScratchFolder.h"
#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/Model.h"
#include "vykRender/placement/StaticModelInst.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Space.h"
#include "vykScene/world/Terrain.h"
#include "vykSys/math/Box.h"

#include "vykFile/tests/MemoryFiles.h"
#include "vykFile/tests/ChunkBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace celltest {

using vyk::Box;
using vyk::Cell;
using vyk::CellGroup;
using vyk::CellPortal;
using vyk::RefCountPtr;
using vyk::Symbol;
using vyk::Vec3;

inline Symbol Name(const char* text)
{
    return Symbol::FromText(text);
}

// A reel of two frames with one translation channel.
inline RefCountPtr<vyk::AnimReelChunk> TwoFrameReel()
{
    RefCountPtr<vyk::AnimReelChunk> chunk(new (vyk::AllocKind::Misc) vyk::AnimReelChunk);
    chunk->nFrames = 2;
    vyk::AnimChannelChunk channel;
    channel.deltaTime = 1.0f / 30.0f;
    channel.sampleCount = 2;
    const float samples[] = {0.0f, 1.0f};
    channel.data = vyk::Array<uint8_t>(8, 0, vyk::AllocKind::AnimReel);
    std::memcpy(channel.data.begin(), samples, sizeof samples);
    chunk->channels.Add(std::move(channel));
    chunk->associations.Add({0, vyk::AnimReel::kTranslationField, 1, 0});
    return chunk;
}

// A portal's name and the name of the cell it leads to.
struct PortalLink {
    const char* name;
    const char* adjacent;
};

// A unit square of the plane z = 0 around the origin, seen from +z.
inline RefCountPtr<CellPortal> SquarePortal(const char* name, const char* adjacent)
{
    RefCountPtr<CellPortal> portal = new CellPortal;
    portal->SetName(Name(name));
    portal->SetAdjacentName(Name(adjacent));
    const Vec3 square[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    portal->SetPolygon(square, 4, {0, 0, 1});
    return portal;
}

// A cell of the bounds with the portals, not registered.
inline RefCountPtr<Cell> MakeCell(const char* name, const Box& bounds, std::initializer_list<PortalLink> portals = {})
{
    RefCountPtr<Cell> cell = new Cell(Name(name));
    cell->SetBounds(bounds);
    for (const PortalLink& link : portals)
        cell->AddPortal(SquarePortal(link.name, link.adjacent).Get());
    return cell;
}

// Hall index of a row of halls side by side along x, 10 units wide: x from 10 index to 10 index + 10, y from
// -20 to 20 and z from -5 to 5. Added to the group and registered with the manager.
inline Cell* AddHall(CellGroup& group, vyk::CellManager& manager, const char* name, int32_t index)
{
    RefCountPtr<Cell> cell = new Cell(Name(name));
    cell->SetBounds(Box{{10.0f * float(index), -20, -5}, {10.0f * float(index) + 10, 20, 5}});
    group.AddCell(cell.Get());
    cell->Register(&manager);
    return cell.Get();
}

// A door of the cell toward the named cell: a square of side 2 in the plane x, centred on y, facing +x. The
// cell's portals are linked again.
inline CellPortal* AddDoor(Cell* from, const char* to, float x, float y = 0.0f)
{
    RefCountPtr<CellPortal> portal = new CellPortal;
    portal->SetAdjacentName(Name(to));
    const Vec3 square[] = {{x, y - 1, -1}, {x, y + 1, -1}, {x, y + 1, 1}, {x, y - 1, 1}};
    portal->SetPolygon(square, 4, {1, 0, 0});
    from->AddPortal(portal.Get());
    vyk::LinkCellPortals(from);
    return portal.Get();
}

// A box of side 2 around the point.
inline Box Around(const Vec3& centre)
{
    return Box{centre - Vec3{1, 1, 1}, centre + Vec3{1, 1, 1}};
}

// A terrain's placement whose world box is the unit cube around its transform's translation.
class BoxPlacement final : public vyk::StaticModelInst {
public:
    explicit BoxPlacement(vyk::StaticModelInstRecord& record)
        : StaticModelInst(record.model, record.terrain, record.transform, nullptr, false, 0, false),
          m_transform(record.transform)
    {
    }
    const vyk::Matrix& GetTransform() const override { return m_transform; }
    bool Draw() override { return false; }
    void ReleaseSourceElements(int32_t value) override { renderStates.push_back(value); }
    bool GetWorldBox(Box* out) const override
    {
        Vec3 at;
        m_transform.GetTranslation(&at);
        *out = Box{at - Vec3{0.5f, 0.5f, 0.5f}, at + Vec3{0.5f, 0.5f, 0.5f}};
        return true;
    }

    std::vector<int32_t> renderStates;

private:
    vyk::Matrix m_transform;
};

// A rigid render object whose terrains stand as BoxPlacements.
class BoxRenderModel final : public vyk::RigidRenderModel {
public:
    void Draw(vyk::RenderContext*) override {}
    void AttachContext(vyk::RenderContext*) override {}
    vyk::RenderObjectState* GetState() override { return nullptr; }
    vyk::RenderModelData* GetRenderData() override { return nullptr; }
    void SetName(const char*) override {}
    bool GetFlag() override { return false; }
    vyk::StaticModelInst* CreateInstance(vyk::StaticModelInstRecord& record) override
    {
        return new BoxPlacement(record);
    }
    void MarkSkySphere() override {}
};

// Terrains whose boxes are unit cubes around where they stand, made from one shared rock model.
class BoxTerrains {
public:
    RefCountPtr<vyk::Terrain> At(const char* name, const Vec3& at)
    {
        if (!m_model)
            m_model = new vyk::RigidModel(Name("rock"), nullptr, new BoxRenderModel, nullptr, vyk::KeywordTable());
        vyk::Matrix place;
        place.SetTranslation(at);
        return new vyk::Terrain(Name(name), place, place, nullptr, m_model.Get(), nullptr, 0);
    }

private:
    RefCountPtr<vyk::Model> m_model;
};

// Records written by a test through an output that numbers names in its own table, read back through the
// same table.
class RecordBytes {
public:
    explicit RecordBytes(vyk::ChunkOutput::Mode mode = vyk::ChunkOutput::kBinary)
        : m_bytes(mode, 64, vyk::AllocKind::Cell), m_out(&m_bytes, &table)
    {
    }

    vyk::ChunkOutput& Out() { return m_out; }
    // The bytes written so far, every open chunk closed.
    std::string Bytes()
    {
        m_out.CloseAll();
        return BytesOf(m_bytes);
    }
    // Reads from the bytes written so far.
    template <class ReadAll>
    void Read(ReadAll readAll)
    {
        const std::string bytes = Bytes();
        vyk::MemResourceInput input(bytes.data(), int32_t(bytes.size()));
        input.SetSymbolTableShared(&table);
        readAll(input);
    }

    vyk::SymbolTable table;

private:
    vyk::MemChunkOutput m_bytes;
    vyk::ResourceOutput m_out;
};

// The file of the game's data folder into the scratch folder's "data" folder, at the same place.
inline void CopyGameFile(ScratchFolder& scratch, const std::string& file)
{
    std::ifstream in(std::string(VYK_GAME_DATA) + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty()) << file;
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1))
        scratch.MakeFolder("data" + file.substr(0, slash));
    scratch.Write("data" + file, bytes);
}

// The settings of a test that reads the game's files from disc: no override file, which no test writes.
inline EngineSettings DiscSettings()
{
    EngineSettings settings;
    settings.loadOverrideFile = false;
    return settings;
}

class CellWorldFixture : public ::testing::Test {
protected:
    SymbolScope symbols;
    vyktest::ScopedService<vyk::CellManager> manager;
    vyk::Space space;
};

// The engine's collision and cell manager over files in memory, for the tests that load and build groups.
class CellEngineFixture : public EngineFixture {
protected:
    void SetUp() override
    {
        services = {EngineService::Collision, EngineService::Cells};
        settings.dataPath = "c:/game/data/";
        settings.loadOverrideFile = false;
        EngineFixture::SetUp();
        manager = vyk::CellManager::Instance();
    }

    ScopedMemoryFileSystem files;
    LogCapture log;
    vyk::CellManager* manager = nullptr;
};

} // namespace celltest
