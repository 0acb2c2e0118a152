#pragma once

// A cell manager with cells and portals built in code, for the tests of cells, groups, portals and the
// registry.

#include "tests/support/ScopedService.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "tests/support/SymbolScope.h"
#include "vykScene/world/Cell.h"
#include "vykScene/world/CellGroup.h"
#include "vykScene/world/CellManager.h"
#include "vykScene/world/CellPortal.h"
#include "vykScene/world/Space.h"
#include "vykSys/math/Box.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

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

// A portal's name and the name of the cell it leads to.
struct PortalSpec {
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
inline RefCountPtr<Cell> MakeCell(const char* name, const Box& bounds, std::initializer_list<PortalSpec> portals = {})
{
    RefCountPtr<Cell> cell = new Cell(Name(name));
    cell->SetBounds(bounds);
    for (const PortalSpec& spec : portals)
        cell->AddPortal(SquarePortal(spec.name, spec.adjacent).Get());
    return cell;
}

// A box of side 2 around the point.
inline Box Around(const Vec3& centre)
{
    return Box{centre - Vec3{1, 1, 1}, centre + Vec3{1, 1, 1}};
}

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
        const vyk::DataBuffer written = m_bytes.Written();
        return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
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

class CellWorldFixture : public ::testing::Test {
protected:
    SymbolScope symbols;
    vyktest::ScopedService<vyk::CellManager> manager;
    vyk::Space space;
};

} // namespace celltest
