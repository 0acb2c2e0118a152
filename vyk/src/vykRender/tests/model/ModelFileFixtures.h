#pragma once

// What the model file tests share: a pixmap lookup that knows a few names, a recording collision hook,
// payloads built with the chunk writer and read back with their symbol table, and the symbol manager's
// lifetime around each test.

#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/model/ModelCollisionHook.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/texture/PixmapLookup.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace modeltest {

using Slot = vyk::RenderModelElementIndex;

class NamedPixmap : public vyk::Pixmap {
public:
    NamedPixmap(const char* name, bool usesAlpha) : m_usesAlpha(usesAlpha) { SetName(vyk::Symbol::FromText(name)); }
    bool UsesAlpha() const override { return m_usesAlpha; }
    bool IsTranslucent() const override { return m_usesAlpha; }
    int32_t GetWidth() const override { return 1; }
    int32_t GetHeight() const override { return 1; }
    int32_t GetMemorySize() const override { return 4; }
    int32_t GetBitsPerPixel() const override { return 32; }

private:
    bool m_usesAlpha;
};

// The loaded pixmaps by name; installed while it exists.
class FakePixmaps : public vyk::PixmapLookup {
public:
    FakePixmaps() { Install(this); }
    ~FakePixmaps() override { Install(nullptr); }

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
class FakeCollisionSource : public vyk::CollisionSourceData {
public:
    int32_t PrimitiveCount() const override { return static_cast<int32_t>(primitives.size()); }
    const vyk::KeywordTable& DefaultAttributes() const override { return defaults; }
    const vyk::Array<vyk::KeywordTable>& PrimitiveAttributes() const override { return perPrimitive; }
    void SetModelAttributes(const vyk::KeywordTable& attributes) override { modelAttributes = attributes; }
    uint32_t Version() const override { return 2; }
    void Write(vyk::ChunkOutput& output) const override;

    std::vector<uint8_t> primitives;
    vyk::KeywordTable defaults;
    vyk::Array<vyk::KeywordTable> perPrimitive;
    vyk::KeywordTable modelAttributes;
};

class FakeChain : public vyk::CollisionModelChain {
public:
    explicit FakeChain(int32_t models) : count(models) {}
    int32_t count;
};

// Records what it was asked; chains are stored as an int32 count.
class RecordingCollisionHook : public vyk::ModelCollisionHook {
public:
    RecordingCollisionHook() { Install(this); }
    ~RecordingCollisionHook() override { Install(nullptr); }

    vyk::CollisionSourceData* ReadSource(vyk::ResourceInput& input, uint32_t version) override;
    vyk::CollisionModelChain* BuildFromSource(const vyk::CollisionSourceData& source,
                                              const vyk::Array<vyk::BoneData>& joints) override;
    void WriteChain(const vyk::CollisionModelChain& chain, vyk::ChunkOutput& output) override;
    vyk::CollisionModelChain* ReadChain(vyk::ResourceInput& input, const vyk::KeywordTable& defaultAttributes,
                                        const vyk::Array<vyk::KeywordTable>& primitiveAttributes) override;
    void DebugDraw(const vyk::CollisionModelChain& chain, const vyk::Matrix& transform, uint16_t drawFlags,
                   vyk::AnimationInst* skeletonInstance, const vyk::Skeleton* skeleton,
                   int32_t collisionDrawFlags) override;

    std::vector<std::string> calls;
};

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

// The test models: their files under the game's data folder, read as the resource manager finds them.
std::string GameData(const std::string& relative);
std::string FileBytes(const std::string& path);
// The bundled texture file of the name as the game reads it on the PC: in a "pc" folder of the name's own
// folder, with the PC texture extension ".dds" whatever its content (these are TGA images).
std::string BundledTexture(const std::string& name);
// Adds the texture under its name, with its alpha taken from its TGA header.
void AddTexture(FakePixmaps& pixmaps, const char* name);
// The "model" chunk of a model source file, read; null when the file holds none.
vyk::RefCountPtr<vyk::EditModel> LoadSourceFile(const std::string& path);
// The game's box creature read from its source file, its two textures added first; null when unreadable.
vyk::RefCountPtr<vyk::EditModel> LoadBoxCreature(FakePixmaps& pixmaps);

// The symbol manager for the test, and what every model file test has installed.
class ModelFileTest : public ::testing::Test {
protected:
    void SetUp() override { vyk::SymbolManager::Create(); }
    void TearDown() override
    {
        m_pixmaps.reset();
        EXPECT_TRUE(vyk::SymbolManager::Shutdown());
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
