#pragma once

// What the model file tests share beyond the chunk fixtures: a recording collision hook and the game's
// test models.

#include "vykRender/model/EditModel.h"
#include "vykRender/model/ModelCollisionHook.h"
#include "vykRender/tests/renderdata/ChunkFixtures.h"

#include <string>
#include <vector>

namespace modeltest {

class FakeCollisionSource : public vyk::CollisionSourceData {
public:
    int32_t PrimitiveCount() const override { return static_cast<int32_t>(primitives.size()); }
    const vyk::KeywordTable& DefaultAttributes() const override { return defaults; }
    const vyk::Array<vyk::KeywordTable>& PrimitiveAttributes() const override { return perPrimitive; }
    void SetModelAttributes(const vyk::KeywordTable& attributes) override { modelAttributes = attributes; }
    uint32_t Version() const override { return 2; }
    bool Write(vyk::ChunkOutput& output) const override;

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
    RecordingCollisionHook() { SetInstance(this); }
    ~RecordingCollisionHook() override { SetInstance(nullptr); }

    vyk::CollisionSourceData* ReadSource(vyk::ResourceInput& input, uint32_t version, const char* sourceName) override;
    vyk::CollisionModelChain* BuildFromSource(const vyk::CollisionSourceData& source,
                                              const vyk::Array<vyk::BoneData>& joints) override;
    void WriteChain(const vyk::CollisionModelChain& chain, vyk::ChunkOutput& output) override;
    vyk::CollisionModelChain* ReadChain(vyk::ResourceInput& input, const vyk::KeywordTable& defaultAttributes,
                                        const vyk::Array<vyk::KeywordTable>& primitiveAttributes,
                                        const char* sourceName) override;
    void DebugDraw(const vyk::CollisionModelChain& chain, const vyk::Matrix& transform, uint16_t drawFlags,
                   vyk::AnimationInst* skeletonInstance, const vyk::Skeleton* skeleton,
                   int32_t collisionDrawFlags) override;

    std::vector<std::string> calls;
};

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

} // namespace modeltest
