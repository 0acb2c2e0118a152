#pragma once

// What the tests of model files and render data chunks share: a pixmap lookup that knows a few names,
// payloads built with the chunk writer and read back with their symbol table, and the symbol manager's
// lifetime around each test.

#include "tests/support/EngineScope.h"
#include "tests/support/FakePixmap.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/PixmapLookup.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace modeltest {

using Slot = vyk::RenderModelElementIndex;

class NamedPixmap : public vyktest::FakePixmap {
public:
    NamedPixmap(const char* name, bool usesAlpha) : FakePixmap(1, 1, 0, usesAlpha) { SetName(vyk::Symbol::FromText(name)); }
};

// The loaded pixmaps by name; installed while it exists.
class FakePixmaps : public vyk::PixmapLookup {
public:
    FakePixmaps() { SetInstance(this); }
    ~FakePixmaps() override { SetInstance(nullptr); }

    vyk::Pixmap* Add(const char* name, bool usesAlpha = false)
    {
        vyk::RefCountPtr<vyk::Pixmap>& slot = m_pixmaps[name];
        slot = new NamedPixmap(name, usesAlpha);
        return slot.Get();
    }
    vyk::Pixmap* GetPixmap(const vyk::Symbol& name) override
    {
        auto found = m_pixmaps.find(name.CText());
        return found != m_pixmaps.end() ? found->second.Get() : nullptr;
    }

private:
    std::map<std::string, vyk::RefCountPtr<vyk::Pixmap>> m_pixmaps;
};

// Collision data that is a list of bytes: "collmodl" holds an int32 primitive count and that many bytes.
// Bytes written through a resource output (names numbered in symbols), and an input over them that
// reads names through the same table.
class Payload {
public:
    explicit Payload(const std::function<void(vyk::ChunkOutput&)>& write,
                     vyk::ChunkOutput::Mode mode = vyk::ChunkOutput::kBinary);

    vyk::MemResourceInput& Input();
    const std::string& Bytes() const { return m_bytes; }

    vyk::SymbolTable symbols;

private:
    std::string m_bytes;
    std::unique_ptr<vyk::MemResourceInput> m_input;
};

// Where two render data differ, slot by slot over their effective elements: "" when every element holds
// the same records (pixmaps compared by name, attribute tables by field names and types).
std::string ElementDifference(const vyk::RenderModelData& a, const vyk::RenderModelData& b);

// A chunk of that id and version around what body writes.
void Chunk(vyk::ChunkOutput& out, const char* id, uint32_t version, const std::function<void()>& body);
inline void Chunk(vyk::ChunkOutput& out, const char* id, const std::function<void()>& body)
{
    Chunk(out, id, 0, body);
}

// The bytes as "aa bb cc ..." for readable failures.
std::string Hex(const std::string& bytes);

// The symbol manager for the test, and what every model file test has installed.
class ModelFileTest : public EngineFixture {
protected:
    ModelFileTest() { services = {EngineService::Symbols}; }
    void TearDown() override
    {
        m_pixmaps.reset();
        EngineFixture::TearDown();
    }
    FakePixmaps& Pixmaps()
    {
        if (!m_pixmaps)
            m_pixmaps = std::make_unique<FakePixmaps>();
        return *m_pixmaps;
    }

private:
    std::unique_ptr<FakePixmaps> m_pixmaps;
};

} // namespace modeltest
