/*
 * Loads the mouth movement of spoken lines from cooked resources and answers a channel's value at
 * a given time. LipSyncManager::Load(name) lowers the name and lets ResourceBuild find or make the
 * record, reading the file and, while a bigfile is recorded, storing its locale variants as well.
 * The Load overload that takes an input builds a LipSync, whose constructor checks the data,
 * copies it and enters itself in the manager's registry. The destructor takes it out again, so the
 * registry does not keep a dead pointer.
 */
#include "vykSound/lipsync/LipSync.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSound/sample/SampleManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/memory/Allocator.h"
#include "vykSys/text/String.h"

#include <cmath>
#include <cstring>

namespace vyk {

namespace {

// The lip-sync file of the name for a platform and locale (0: the current one); false when missing.
bool ReadLipFile(const Symbol& name, int32_t platform, int32_t locale, Array<uint8_t>& bytes)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return false;
    const String path = resources->ResolvePath(kResourceLipSync, String::FromSymbol(name), platform, locale);
    return !path.IsEmpty() && files->FileExists(path) && files->ReadFile(path, bytes);
}

int32_t LocaleIndex(const Symbol& locale)
{
    // The manager is used untested: RecordVariants gets here only for names that ListVariants
    // filled in, and that needs a resource manager.
    const Array<Symbol>& locales = ResourceManager::Instance()->GetLocales();
    for (int32_t i = 0; i < locales.Count(); ++i)
        if (locales[i] == locale)
            return i;
    return -1;
}

// Records each locale variant of the file, unchanged, under its locale's name.
void RecordVariants(LipSyncManager& manager, StreamLoader::ResourceRecord& record, const Symbol& name,
                    int32_t platform)
{
    Array<Symbol> variants(AllocKind::VykSound);
    manager.ListVariants(variants, name, platform);
    for (const Symbol& variant : variants) {
        const int32_t locale = LocaleIndex(variant);
        Array<uint8_t> file(AllocKind::VykSound);
        // A variant whose locale is not listed or whose file cannot be read is left out; the
        // others are still recorded.
        if (locale < 0 || !ReadLipFile(name, platform, locale, file))
            continue;
        MemChunkOutput output(ChunkOutput::kBinary, file.Count() + 16, AllocKind::VykSound);
        output.WriteBytes(file.begin(), file.Count());
        output.CloseAll();
        SymbolTable symbols;
        record.AddVariant(symbols, output.Written(), variant);
    }
}

} // namespace

LipSync::LipSync(ResourceInput& input, const Symbol& name, bool* ok) : m_name(name)
{
    *ok = false;
    if (input.BytesLeft() < uint32_t(kHeaderBytes))
        return;
    m_kind = input.ReadUInt32();
    m_frameSize = input.ReadUInt32();
    const uint32_t dataSize = input.ReadUInt32();
    m_framesPerSecond = input.ReadFloat();
    // A frame size of 0 must stop here, as the frame count below is a division by it.
    if (m_kind > kMaxKind || m_frameSize == 0)
        return;
    if (m_kind == 1) {
        if (input.Read(m_channelTable, kChannels) != uint32_t(kChannels))
            return;
    } else {
        for (int32_t i = 0; i < kChannels; ++i)
            m_channelTable[i] = uint8_t(i);
    }
    // A size the input cannot hold is refused before anything is allocated for it.
    if (dataSize > input.BytesLeft())
        return;
    m_data = dataSize > 0 ? static_cast<uint8_t*>(Alloc(dataSize, AllocKind::Sound)) : nullptr;
    if (dataSize > 0 && (!m_data || input.Read(m_data, dataSize) != dataSize)) {
        // Cleared after freeing, or the destructor would free the same block again.
        Free(m_data);
        m_data = nullptr;
        return;
    }
    // Whole frames only: 100 bytes at 12 a frame give 8 frames, and the last 4 bytes are never
    // read.
    m_frameCount = dataSize / m_frameSize;
    *ok = true;
    // Registering comes last, so a refused record never enters the registry, and m_registered
    // tells the destructor whether there is an entry to remove.
    if (LipSyncManager* manager = LipSyncManager::Instance()) {
        manager->Add(Name(), this);
        m_registered = true;
    }
}

LipSync::~LipSync()
{
    if (m_registered)
        if (LipSyncManager* manager = LipSyncManager::Instance())
            manager->Remove(Name(), this);
    Free(m_data);
}

float LipSync::GetDuration() const
{
    return float(m_frameCount) / m_framesPerSecond;
}

float LipSync::GetChannel(int32_t channel, float seconds) const
{
    // With kind 0 and 8-byte frames, channels 8 to 11 have no byte of their own and answer -1.
    if (channel < 0 || channel >= kChannels || m_channelTable[channel] >= m_frameSize)
        return -1.0f;
    const double f = double(seconds) * double(m_framesPerSecond);
    // Written so that a time that is not a number answers -1 too.
    if (!(f >= 0.0 && f < double(m_frameCount)))
        return -1.0f;
    const uint32_t i = uint32_t(f);
    const uint8_t* frame = m_data + size_t(i) * m_frameSize + m_channelTable[channel];
    const float a = float(frame[0]);
    // The last frame has no successor to blend with, so its value holds until the end.
    if (i + 1 >= m_frameCount)
        return a / 255.0f;
    const float fraction = float(f - double(i));
    if (fraction < kSnap)
        return a / 255.0f;
    // The pointer already includes the channel's byte, so one frame size further is the same
    // channel in the next frame. Bytes 100 and 200 at fraction 0.5 give 150 / 255, about 0.59.
    const float b = float(frame[m_frameSize]);
    if (fraction > 1.0f - kSnap)
        return b / 255.0f;
    return (a + fraction * (b - a)) / 255.0f;
}

LipSyncManager::LipSyncManager() : RegistryLoader(kTypeId, AllocKind::VykSound) {}

LipSyncManager::~LipSyncManager() = default;

LipSync* LipSyncManager::Load(const Symbol& name)
{
    if (name.IsEmpty())
        return nullptr;
    const Symbol lower = name.Lowered();
    return static_cast<LipSync*>(ResourceBuild::FindOrMake(*this, lower, [&](ResourceBuild& build) {
        const int32_t platform = SampleManager::RecordedPlatform();
        if (StreamLoader::ResourceRecord* record = build.GetRecord())
            RecordVariants(*this, *record, lower, platform);
        // The chunk's payload is the file unchanged.
        return build.LoadCooked(
            platform, AllocKind::VykSound,
            [&](int32_t from, Array<uint8_t>& file) { return ReadLipFile(lower, from, 0, file); },
            [](ChunkOutput& output, const Array<uint8_t>& file) { output.WriteBytes(file.begin(), file.Count()); });
    }));
}

RefCount* LipSyncManager::Load(ResourceInput& input, const Symbol& name)
{
    // A name already registered gets its existing record, and the input is not read.
    if (RefCount* record = Find(name))
        return record;
    bool ok = false;
    LipSync* record = new LipSync(input, name, &ok);
    if (ok)
        return record;
    delete record;
    return nullptr;
}

void LipSyncManager::ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform)
{
    if (ResourceManager* resources = ResourceManager::Instance())
        resources->ListVariants(variants, kResourceLipSync, String::FromSymbol(name), targetPlatform);
}

} // namespace vyk
