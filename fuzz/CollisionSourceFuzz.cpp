// Reads arbitrary bytes as the collision data of a model source: a symbol list chunk, an int32 that picks
// the body's version (odd: 0x10000, even: 2), then the "collmodl" body. A body that reads is built into
// collision models, whole and split over bone groups; a built chain must write and read back unchanged.
// Nothing may be read outside the bytes given, and every symbol taken must be released again.
//
// The seed corpus (corpus/CollisionSourceFuzz) is written by this target: run it with the environment
// variable VYK_COLLISION_SOURCE_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykRender/renderdata/ModelKeywords.h"
#include "vykScene/collision/CollisionData.h"
#include "vykScene/collision/CollisionModel.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace CollisionSourceFuzz {

namespace {

std::string Written(const vyk::DataBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.Size());
}

// The symbol list, the version word and the body of the data.
std::string SeedOf(const vyk::CollisionData& data, int32_t versionWord)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput body(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Misc);
    vyk::ResourceOutput out(&body, &symbols);
    out.WriteInt32(versionWord);
    data.Write(out);
    out.CloseAll();
    vyk::MemChunkOutput list(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Misc);
    symbols.Write(list);
    return Written(list.Written()) + Written(body.Written());
}

void WriteSeeds(const char* folder)
{
    vyk::CollisionData data;
    for (int16_t y = 0; y <= 4; ++y) {
        for (int16_t x = 0; x <= 4; ++x)
            data.Vertices().Add({float(x) * 10, float(y) * 10, float((x * y) % 3)});
    }
    for (int16_t y = 0; y < 4; ++y) {
        for (int16_t x = 0; x < 4; ++x) {
            const int16_t a = int16_t(y * 5 + x);
            data.AddTriangle(a, int16_t(a + 1), int16_t(a + 6), int16_t(x - 1), 0, 0);
            data.AddTriangle(a, int16_t(a + 6), int16_t(a + 5), 5, 0, 0);
        }
    }
    data.AddSphere({5, 5, 5}, 2, vyk::CollisionPrimFlags::Pack(1, 0), 0);
    data.AddSphere({20, 5, 5}, 1, vyk::CollisionPrimFlags::Pack(6, 1), 0);
    vyk::KeywordTable water;
    water.SetBool(vyk::ModelKeyword::Water, true);
    data.AddPrimAttribute(water);
    data.SetModelAttributes(water);
    fuzz::WriteSeed(folder, "grid_v2", SeedOf(data, 0));
    fuzz::WriteSeed(folder, "grid_v10000", SeedOf(data, 1));
}

std::string ChainBytes(const vyk::CollisionModel* chain)
{
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Misc);
    vyk::CollisionModel::WriteChain(chain, bytes);
    return Written(bytes.Written());
}

// The chain written, read back and written again gives the same bytes.
void CheckRoundTrip(const vyk::CollisionModel* chain, const vyk::CollisionData& data)
{
    const std::string first = ChainBytes(chain);
    vyk::MemResourceInput in(first.data(), int32_t(first.size()));
    std::unique_ptr<vyk::CollisionModel> back(
        vyk::CollisionModel::ReadChain(in, &data.DefaultAttributes(), &data.PrimitiveAttributes(), "fuzz"));
    if (!chain != !back || (back && ChainBytes(back.get()) != first))
        abort();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_COLLISION_SOURCE_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    {
        vyk::MemResourceInput in(data, int32_t(size));
        fuzz::ReadSymbolList(in);
        const uint32_t version = (in.ReadInt32() & 1) ? vyk::CollisionData::kOldVersion : vyk::CollisionData::kVersion;
        vyk::CollisionData collision;
        if (!collision.Read(in, version, "fuzz")) {
            std::unique_ptr<vyk::CollisionModel> whole(collision.Build(nullptr));
            CheckRoundTrip(whole.get(), collision);
            // Groups over the first and the second half of the primitives, and one past their end.
            const int32_t count = collision.PrimitiveCount();
            vyk::Array<vyk::CollisionBoneGroup> groups;
            groups.Add({1, 1, 0, count / 2});
            groups.Add({2, 2, count / 2, count - count / 2});
            groups.Add({3, 3, count, 1});
            std::unique_ptr<vyk::CollisionModel> split(collision.Build(&groups));
            CheckRoundTrip(split.get(), collision);
        }
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace CollisionSourceFuzz
