#include "vykSound/music/MusicManager.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicBankFile.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/PathName.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cstring>

namespace vyk {

namespace {

// Loads a cooked bank: the ".mus" image a window per step, its slot, then the ".sam" image likewise and
// the upload of its samples. A size that runs past the chunk ends the load with a message.
class MusicBankLoaderContext : public ResourceLoaderContext {
public:
    MusicBankLoaderContext(ResourceInput& input, const Symbol& name) : m_input(&input), m_name(name) {}
    ~MusicBankLoaderContext() override
    {
        SND_Free(m_mus);
        SND_Free(m_sam);
        if (m_slot && !m_bank)
            MUSIC_Free(m_slot);
    }

    static void* operator new(size_t size) { return Alloc(size, AllocKind::VykSound); }
    static void operator delete(void* block) { Free(block); }

    int32_t Step() override;
    RefCount* GetResult() override { return m_bank; }

private:
    // Enters the chunk of one image and makes its buffer; false with a message when it is cut short.
    bool Begin(uint8_t*& buffer, uint32_t& size, const char* what);
    // Reads the next window of what has arrived into the buffer: kDone once it is full.
    int32_t Fill(uint8_t* buffer, uint32_t size);
    // Whether the 4-byte size of the next image has arrived.
    bool SizeArrived() { return m_input->GetAvailable() >= 4 || m_input->BytesLeft() < 4; }
    // One step of the image that the stage names: its size at an even stage, which moves on to the odd
    // one, then its bytes. kDone once the image is whole, its chunk left, or once the load failed.
    int32_t StepImage(uint8_t*& buffer, uint32_t& size, const char* what);
    int32_t Fail();

    ResourceInput* m_input;
    Symbol m_name;
    uint8_t* m_mus = nullptr;
    uint32_t m_musSize = 0;
    uint8_t* m_sam = nullptr;
    uint32_t m_samSize = 0;
    uint32_t m_written = 0;
    // 0 and 1: the size and the bytes of the ".mus" image; 2 and 3: those of the ".sam" image; kEnded once
    // the bank is made or the load failed.
    static constexpr int32_t kEnded = 4;
    int32_t m_stage = 0;
    MusicSlot* m_slot = nullptr;
    // Not held: the caller of the load takes the first reference.
    MusicBank* m_bank = nullptr;
};

bool MusicBankLoaderContext::Begin(uint8_t*& buffer, uint32_t& size, const char* what)
{
    if (m_input->BytesLeft() < 4) {
        DebugPrint("MusicManager::Load: the music bank '%s' ends before its %s image\n", m_name.CText(), what);
        return false;
    }
    size = m_input->ReadUInt32();
    if (size > m_input->BytesLeft()) {
        DebugPrint("MusicManager::Load: the %s image of '%s' holds %u bytes, but only %u follow\n", what,
                   m_name.CText(), size, m_input->BytesLeft());
        return false;
    }
    m_input->EnterChunk(size);
    buffer = size > 0 ? static_cast<uint8_t*>(SND_Alloc(int32_t(std::min<uint32_t>(size, INT32_MAX)))) : nullptr;
    m_written = 0;
    return size == 0 || buffer;
}

int32_t MusicBankLoaderContext::Fill(uint8_t* buffer, uint32_t size)
{
    const int32_t window =
        std::min<int32_t>({MusicManager::kStepBytes, int32_t(size - m_written), m_input->GetAvailable()});
    if (window <= 0 && m_written < size)
        return kWaiting;
    if (window > 0)
        m_written += m_input->Read(buffer + m_written, uint32_t(window));
    return m_written < size ? kMoreWork : kDone;
}

int32_t MusicBankLoaderContext::Fail()
{
    m_stage = kEnded;
    return kDone;
}

int32_t MusicBankLoaderContext::StepImage(uint8_t*& buffer, uint32_t& size, const char* what)
{
    if (m_stage % 2 == 0) {
        if (!SizeArrived())
            return kWaiting;
        if (!Begin(buffer, size, what))
            return Fail();
        ++m_stage;
    }
    const int32_t filled = Fill(buffer, size);
    if (filled != kDone)
        return filled;
    m_input->LeaveChunk();
    return kDone;
}

int32_t MusicBankLoaderContext::Step()
{
    if (m_stage < 2) {
        const int32_t image = StepImage(m_mus, m_musSize, ".mus");
        if (image != kDone || m_stage == kEnded)
            return image;
        m_slot = MUSIC_LoadMUS(MUSIC_FreeSlot(), m_mus, m_musSize, m_name.CText());
        if (!m_slot) {
            DebugTrace("MUSIC_LoadMUS() failed.\n");
            return Fail();
        }
        m_stage = 2;
        return kMoreWork;
    }
    if (m_stage < kEnded) {
        const int32_t image = StepImage(m_sam, m_samSize, ".sam");
        if (image != kDone || m_stage == kEnded)
            return image;
        MUSIC_LoadSamples(m_slot, m_sam, m_samSize);
        SND_Free(m_sam);
        m_sam = nullptr;
        m_bank = new MusicBank(m_name, m_mus, MUSIC_SlotIndex(m_slot));
        m_mus = nullptr;
        m_stage = kEnded;
    }
    return kDone;
}

bool ReadWhole(const String& path, Array<uint8_t>& bytes)
{
    FileSystem* files = FileSystem::Default();
    return files && files->ReadFile(path, bytes);
}

void WriteImage(ChunkOutput& output, const Array<uint8_t>& bytes)
{
    const uint32_t aligned = (uint32_t(bytes.Count()) + 3u) & ~3u;
    output.WriteUInt32(aligned);
    output.WriteBytes(bytes.begin(), bytes.Count());
    const uint8_t zeros[3] = {};
    output.WriteBytes(zeros, int32_t(aligned - uint32_t(bytes.Count())));
}

} // namespace

MusicBank::MusicBank(const Symbol& name, uint8_t* image, int32_t slot) : m_name(name), m_image(image), m_slot(slot)
{
    if (MusicManager* manager = MusicManager::Instance())
        manager->Add(m_name, this);
}

MusicBank::~MusicBank()
{
    if (MusicManager* manager = MusicManager::Instance())
        manager->Remove(m_name, this);
    FreeData();
}

void MusicBank::FreeData()
{
    // Only a bank holding data owns its slot: a second free would release what the slot holds by then.
    if (!HasData())
        return;
    MUSIC_Free(MUSIC_Slot(m_slot));
    SND_Free(m_image);
    m_image = nullptr;
}

MusicManager::MusicManager() : RegistryLoader(kTypeId, AllocKind::VykSound) {}

MusicManager::~MusicManager() = default;

MusicBank* MusicManager::GetBank(const Symbol& name)
{
    if (name.IsEmpty())
        return nullptr;
    String text = String::FromSymbol(name);
    for (uint32_t i = 0; i < text.Length(); ++i) {
        if (text.CText()[i] == '\\')
            text.Replace(i, 1, "/", 1);
    }
    const Symbol path = Symbol::FromString(text);
    return static_cast<MusicBank*>(ResourceBuild::FindOrMake(*this, path, [&](ResourceBuild& build) {
        return Import(*build.GetOutput(), path) ? build.LoadBuilt() : nullptr;
    }));
}

ResourceLoaderContext* MusicManager::CreateContext(ResourceInput& input, const Symbol& name)
{
    if (MusicBank* bank = static_cast<MusicBank*>(Find(name)))
        return new (AllocKind::VykSound) ResourceLoaderDummyContext(bank);
    return new MusicBankLoaderContext(input, name);
}

void MusicManager::ListVariants(Array<Symbol>& variants, const Symbol& name, int32_t targetPlatform)
{
    if (ResourceManager* resources = ResourceManager::Instance())
        resources->ListVariants(variants, kResourceMusic, String::FromSymbol(name), targetPlatform);
}

bool MusicManager::Build(ChunkOutput& output, const Symbol& name, int32_t, int32_t)
{
    return Import(output, name);
}

bool MusicManager::Import(ChunkOutput& output, const Symbol& name)
{
    ResourceManager* resources = ResourceManager::Instance();
    if (!resources)
        return false;
    PathParts parts;
    SplitPath(resources->ResolvePath(kResourceMusic, String::FromSymbol(name)), parts);
    Array<uint8_t> mus(AllocKind::VykSound);
    Array<uint8_t> sam(AllocKind::VykSound);
    parts.extension = String::FromText("mus");
    String musPath;
    JoinPath(musPath, parts);
    parts.extension = String::FromText("sam");
    String samPath;
    JoinPath(samPath, parts);
    if (!ReadWhole(musPath, mus) || !ReadWhole(samPath, sam))
        return false;
    WriteImage(output, mus);
    WriteImage(output, sam);
    return true;
}

} // namespace vyk
