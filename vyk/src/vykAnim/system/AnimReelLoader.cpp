/*
 * Builds reels and compiled animations from chunk data, reusing what the animation system already
 * has registered. A reel file held in memory passes through EnterReelFile, which opens the outer
 * chunk and reads the symbol table, and then through Load, which opens the reel chunk and lets
 * ReadReel settle name and body version by the header version. AnimationLoader leaves the parsing
 * to the system and registers the result itself.
 */
#include "vykAnim/system/AnimReelLoader.h"

#include "vykAnim/reel/AnimReel.h"
#include "vykAnim/reelfile/AnimReelChunk.h"
#include "vykAnim/system/AnimLite.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/StreamLoader.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

// Header versions of the "animreel" chunk: the old ones store the reel's name, version 3 adds a 16-bit
// body version, version 4 stores no name and a 32-bit body version.
constexpr uint32_t kHeaderV1 = 1;
constexpr uint32_t kHeaderV1Rate = 0x10001;
constexpr uint32_t kHeaderV1Labels = 0x20001;
constexpr uint32_t kHeaderV3 = 3;
constexpr uint32_t kHeaderV4 = 4;

AnimReel* ReadReel(ResourceInput& input, uint32_t headerVersion, const Symbol& requested, AnimationSystem* system)
{
    Symbol name = requested;
    int32_t bodyVersion = -1;
    switch (headerVersion) {
    case kHeaderV1:
    case kHeaderV1Rate:
    case kHeaderV1Labels:
        name = input.ReadSymbolRef();
        // For these versions the header version doubles as the body version, so 0x10001 is passed
        // on as 65537.
        bodyVersion = int32_t(headerVersion);
        break;
    case kHeaderV3:
        name = input.ReadSymbolRef();
        bodyVersion = input.ReadInt16();
        break;
    case kHeaderV4:
        // Nothing is read here: the requested name stands, bodyVersion stays -1, and the 32-bit
        // body version is still ahead in the input for AnimReelChunk::Read.
        break;
    default:
        DebugPrint("Error: Unsupported AnimReelResource Version %u\n", headerVersion);
        return nullptr;
    }
    // The lookup uses the name settled above, which for the headers that store one may differ from
    // the requested name.
    if (RefCountPtr<AnimReel> registered = system->FindReel(name))
        return registered.Get();

    RefCountPtr<AnimReelChunk> chunk = AnimReelChunk::Read(input, bodyVersion);
    if (!chunk) {
        DebugPrint("AnimReelLoader::Load: the reel's body version is not supported in '%s'\n", requested.CText());
        return nullptr;
    }
    if (!chunk->CheckBuildable(requested.CText()))
        return nullptr;
    return new AnimReel(*chunk, name, system);
}

} // namespace

RefCount* AnimReelLoader::Load(ResourceInput& input, const Symbol& name)
{
    ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header)) {
        DebugPrint("AnimReelLoader::Load: no reel chunk in '%s'\n", name.CText());
        return nullptr;
    }
    AnimReel* reel = header.IdEquals(kTypeId) ? ReadReel(input, header.version, name, m_system) : nullptr;
    // Reached whatever ReadReel returned, even when it stopped before the body, so that each
    // successful EnterChunkHeader is matched by one LeaveChunk.
    input.LeaveChunk();
    return reel;
}

RefCount* AnimReelLoader::LoadFileImage(const uint8_t* bytes, uint32_t size, const Symbol& name)
{
    MemResourceInput input(bytes, int32_t(size));
    if (!EnterReelFile(input, size, name.CText()))
        return nullptr;
    return Load(input, name);
}

SymbolTable* AnimReelLoader::EnterReelFile(MemResourceInput& input, uint32_t size, const char* fileName)
{
    const char* reason = StreamLoader::EnterFileHead(input, StreamLoader::kPlainFileVersion, size);
    SymbolTable* symbols = new (AllocKind::Symbol) SymbolTable;
    // The input owns the table from here on, before the checks, so the failure return below has
    // nothing to delete.
    input.SetSymbolTable(symbols, true);
    if (!reason && !symbols->Read(input, nullptr, false))
        reason = "Damaged Symbol Table";
    if (reason) {
        DebugPrint("AnimReelLoader::LoadFileImage: %s in '%s'\n", reason, fileName);
        return nullptr;
    }
    input.LeaveChunk();
    return symbols;
}

RefCount* AnimationLoader::Load(ResourceInput& input, const Symbol& name)
{
    if (Animation* registered = m_system->FindAnimation(name))
        return registered;
    Animation* animation = m_system->ReadAnimation(input, name.CText());
    if (!animation) {
        DebugPrint("AnimationLoader::Load: no compiled animation could be read for '%s'\n", name.CText());
        return nullptr;
    }
    // This also sets the animation's owner and name; the owner is what makes ~Animation take the
    // entry out again.
    m_system->RegisterAnimation(animation, name);
    return animation;
}

} // namespace vyk
