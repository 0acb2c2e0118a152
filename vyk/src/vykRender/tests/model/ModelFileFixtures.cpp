#include "vykRender/tests/model/ModelFileFixtures.h"

#include "tests/support/ModelSource.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "tests/support/TestText.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace modeltest {

// Writes a count of four bytes and then one byte a primitive, the layout ReadSource takes back:
// three primitives make 7 bytes.
bool FakeCollisionSource::Write(vyk::ChunkOutput& output) const
{
    output.WriteInt32(PrimitiveCount());
    for (uint8_t primitive : primitives)
        output.WriteUInt8(primitive);
    return false;
}

vyk::CollisionSourceData* RecordingCollisionHook::ReadSource(vyk::ResourceInput& input, uint32_t version,
                                                             const char*)
{
    calls.push_back("ReadSource " + std::to_string(version));
    auto* source = new FakeCollisionSource;
    int32_t count = input.ReadInt32();
    // The check on the bytes left ends the loop when the count is larger than the input. A count
    // of zero or less gives an empty source, not null.
    for (int32_t i = 0; i < count && input.BytesLeft() > 0; ++i)
        source->primitives.push_back(input.ReadUInt8());
    return source;
}

vyk::CollisionModelChain* RecordingCollisionHook::BuildFromSource(const vyk::CollisionSourceData& source,
                                                                  const vyk::Array<vyk::BoneData>& joints)
{
    // A source of 3 primitives with 2 joints is noted as "BuildFromSource 3 2".
    calls.push_back("BuildFromSource " + std::to_string(source.PrimitiveCount()) + " " +
                    std::to_string(joints.Count()));
    return new FakeChain(source.PrimitiveCount());
}

void RecordingCollisionHook::WriteChain(const vyk::CollisionModelChain& chain, vyk::ChunkOutput& output)
{
    calls.push_back("WriteChain");
    // The cast is not checked at run time, so the chain has to be one that this hook made.
    output.WriteInt32(static_cast<const FakeChain&>(chain).count);
}

vyk::CollisionModelChain* RecordingCollisionHook::ReadChain(vyk::ResourceInput& input,
                                                            const vyk::KeywordTable& defaultAttributes,
                                                            const vyk::Array<vyk::KeywordTable>& primitiveAttributes,
                                                            const char*)
{
    calls.push_back("ReadChain " + std::to_string(defaultAttributes.GetFieldCount()) + " " +
                    std::to_string(primitiveAttributes.Count()));
    int32_t count = input.ReadInt32();
    // A count of zero or less gives null, so an empty chain written by WriteChain does not come
    // back as an object.
    return count > 0 ? new FakeChain(count) : nullptr;
}

void RecordingCollisionHook::DebugDraw(const vyk::CollisionModelChain& chain, const vyk::Matrix& transform,
                                       uint16_t drawFlags, vyk::AnimationInst* skeletonInstance,
                                       const vyk::Skeleton* skeleton, int32_t collisionDrawFlags)
{
    char text[96];
    // A chain of 2 drawn with kind 0, flags 0x1F, no skeleton and draw flags 3 gives "DebugDraw 2
    // kind 0 flags 001f draw 3".
    std::snprintf(text, sizeof text, "DebugDraw %d kind %d flags %04x%s%s draw %d",
                  static_cast<const FakeChain&>(chain).count, transform.kind, drawFlags,
                  skeletonInstance ? " instance" : "", skeleton ? " skeleton" : "", collisionDrawFlags);
    calls.push_back(text);
}

std::string GameData(const std::string& relative)
{
    return Cat(VYK_GAME_DATA, "/", relative);
}

std::string FileBytes(const std::string& path)
{
    // A file that cannot be opened gives an empty string and no error, so callers have to check
    // the size.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string BundledTexture(const std::string& name)
{
    return GameData("assets/textures/" + name + "/pc/" + name + ".dds");
}

void AddTexture(FakePixmaps& pixmaps, const char* name)
{
    const std::string bytes = FileBytes(BundledTexture(name));
    // 18 bytes is the length of a TGA header, and a missing file fails here too. A failed
    // assertion leaves only this function, without adding the texture.
    ASSERT_GE(bytes.size(), 18u) << name;
    bool alpha = false;
    // The content decides the format, not the name, which ends in .dds either way. The 128 bytes
    // are the four of the mark and a header of 124.
    if (bytes.starts_with("DDS ")) {
        ASSERT_GE(bytes.size(), 128u) << name;
        // The pixel format's flags (byte 80): 0x1, alpha pixels.
        alpha = (uint8_t(bytes[80]) & 0x1) != 0;
    } else {
        // A TGA. Byte 16: bits per pixel; byte 17, low nibble: alpha bits.
        alpha = uint8_t(bytes[16]) == 32 && (uint8_t(bytes[17]) & 0x0F) == 8;
    }
    pixmaps.Add(name, alpha);
}

vyk::RefCountPtr<vyk::EditModel> LoadSourceFile(const std::string& path)
{
    return ReadModelSource(FileBytes(path), path);
}

vyk::RefCountPtr<vyk::EditModel> LoadBoxCreature(FakePixmaps& pixmaps)
{
    // A texture that fails its checks ends only its own AddTexture call; the loop goes on and the
    // model is still loaded.
    for (const char* texture : {"boxcreature_body", "boxcreature_head"})
        AddTexture(pixmaps, texture);
    return LoadSourceFile(GameData("resources/models/boxcreature/boxcreature.chn"));
}

} // namespace modeltest
