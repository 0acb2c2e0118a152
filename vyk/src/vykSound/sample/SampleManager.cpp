/*
 * Finds samples by lower-case name and loads those that are not there yet. Load hands
 * ResourceBuild one function that reads a platform's file and one that cooks it; CreateContext
 * supplies the context whose Step calls turn the payload into a Sample. Cook and ReadHeader are
 * two ends of one format, so a change to the order or number of words must be made in both and in
 * kChunkHeaderBytes. The context keeps its place between steps in its members, and a null result
 * after kDone means that the load failed. The memory reports walk the list of GetMemoryBlocks.
 */
#include "vykSound/sample/SampleManager.h"

#include "vykApp/frame/FrameDevice.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/sample/Sample.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cstdio>

namespace vyk {

namespace {

// Loads the cooked payload of one sample: its words, then its data a slice per step, then the upload.
class SampleLoaderContext : public ResourceLoaderContext {
public:
    SampleLoaderContext(ResourceInput& input, const Symbol& name) : m_input(&input), m_name(name) {}
    // A load that is done at once with a sample that is loaded already.
    explicit SampleLoaderContext(Sample* loaded) : m_sample(loaded), m_done(true) {}
    // A load dropped between two steps still owns its buffer here; after Finish the pointer is
    // null.
    ~SampleLoaderContext() override { Free(m_buffer); }

    static void* operator new(size_t size) { return Alloc(size, AllocKind::VykSound); }
    static void operator delete(void* block) { Free(block); }

    int32_t Step() override;
    RefCount* GetResult() override { return m_sample; }

private:
    // Reads the words before the data; false when they are not all there yet.
    bool ReadHeader();
    // Whether the loop lies inside the data; a message when it does not.
    bool CheckLoop() const;
    int32_t Finish();

    ResourceInput* m_input = nullptr;
    Symbol m_name;
    uint8_t* m_buffer = nullptr;
    int32_t m_written = 0;
    int32_t m_size = 0;
    int32_t m_rate = 0;
    uint32_t m_loopStart = 0;
    uint32_t m_loopEnd = 0;
    int32_t m_value = 0;
    bool m_headerRead = false;
    // The sample is not held: the caller of the load takes the first reference.
    Sample* m_sample = nullptr;
    bool m_done = false;
};

// Returns kWaiting when the input has nothing to give yet, kMoreWork after a slice with more to
// come, and kDone at the end, whether the load succeeded or not. The call that reads the header
// goes straight on to the first slice, and the call that reads the last slice also uploads. With
// all input at hand, 40000 bytes of data take three calls: 16384, 16384 and 7232 bytes.
int32_t SampleLoaderContext::Step()
{
    if (m_done)
        return kDone;
    if (!m_headerRead) {
        // BytesLeft counts what the whole chunk still holds, so too few bytes here cannot be cured
        // by waiting. ReadHeader tests GetAvailable instead, which can still grow.
        if (m_input->BytesLeft() < uint32_t(SampleManager::kChunkHeaderBytes)) {
            DebugPrint("SampleManager::Load: the sample chunk of '%s' ends in its header\n", m_name.CText());
            return Finish();
        }
        if (!ReadHeader())
            return kWaiting;
        if (!CheckLoop())
            return Finish();
        m_buffer = m_size > 0 ? static_cast<uint8_t*>(Alloc(size_t(m_size), AllocKind::VykSound)) : nullptr;
        if (m_size > 0 && !m_buffer)
            return Finish();
    }
    // The slice is the smallest of the step limit, the data still missing and the input at hand.
    // Zero means waiting only while data is missing; a sample without data also gets zero, but
    // falls through to the end.
    const int32_t slice = std::min({SampleManager::kStepBytes, m_size - m_written, m_input->GetAvailable()});
    if (slice <= 0 && m_written < m_size)
        return kWaiting;
    // Counts what Read returned rather than what was asked for, so after a short read the next
    // step goes on at the right byte.
    if (slice > 0)
        m_written += int32_t(m_input->Read(m_buffer + m_written, uint32_t(slice)));
    if (m_written < m_size)
        return kMoreWork;
    if (m_size > 0) {
        // The buffer is freed whether or not the upload works, so from here on the record is all
        // that is left of the data.
        SndSample* record = SND_UploadSample(m_buffer, m_size, int32_t(m_loopStart), int32_t(m_loopEnd));
        Free(m_buffer);
        m_buffer = nullptr;
        // A sample that cannot be uploaded leaves nothing behind.
        if (!record) {
            DebugTrace("Out of sound memory loading %s!\n", m_name.CText());
            return Finish();
        }
        SND_SampleHint(record, m_value);
        // The sample takes over the record and enters itself in the manager's registry, so later
        // calls of CreateContext find it by name.
        m_sample = new Sample(m_name, m_rate, int32_t(m_loopStart), int32_t(m_loopEnd), m_size, record);
        return Finish();
    }
    // No data means zero frames, and CheckLoop lets only the loop 0..0 through for those, so the
    // zeros here lose nothing.
    m_sample = new Sample(m_name, m_rate, 0, 0, 0, nullptr);
    return Finish();
}

bool SampleLoaderContext::ReadHeader()
{
    // All or nothing: no word is consumed until all 20 bytes are at hand, so the next step can
    // simply try again from the start.
    if (m_input->GetAvailable() < SampleManager::kChunkHeaderBytes)
        return false;
    // Steps over the mark that Cook writes first.
    m_input->ReadUInt32();
    m_rate = m_input->ReadInt32();
    m_loopStart = m_input->ReadUInt32();
    m_loopEnd = m_input->ReadUInt32();
    m_value = m_input->ReadInt32();
    // The data has no stored length: it is whatever the chunk holds after the five words, so this
    // must follow the reads above.
    m_size = int32_t(m_input->BytesLeft());
    m_headerRead = true;
    return true;
}

bool SampleLoaderContext::CheckLoop() const
{
    // Two bytes make one 16-bit sample. With 2000 bytes there are 1000 samples: the loop 200..1000
    // passes, while 200..1001 and 500..500 are refused.
    const uint32_t frames = uint32_t(m_size) / 2;
    if ((m_loopStart == 0 && m_loopEnd == 0) || (m_loopStart < m_loopEnd && m_loopEnd <= frames))
        return true;
    DebugPrint("SampleManager::Load: the loop %u..%u of '%s' does not lie in its %u samples\n", m_loopStart,
               m_loopEnd, m_name.CText(), frames);
    return false;
}

// The common end of every load that was not done from the start. Setting m_done makes any further
// Step return at once.
int32_t SampleLoaderContext::Finish()
{
    Free(m_buffer);
    m_buffer = nullptr;
    m_done = true;
    return kDone;
}

// The sample file of the name for a platform (0 is the PC) into bytes; false when it is missing, and
// with a message when it is too short for its header.
bool ReadSampleFile(const Symbol& name, int32_t platform, Array<uint8_t>& bytes)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return false;
    const String path = resources->ResolvePath(kResourceSample, String::FromSymbol(name), platform);
    if (path.IsEmpty() || !files->ReadFile(path, bytes))
        return false;
    // A file of exactly 12 bytes passes and becomes a sample without data.
    if (bytes.Count() < SampleManager::kFileHeaderBytes) {
        DebugPrint("SampleManager::Load: '%s' holds %d bytes, fewer than its %d-byte header\n", path.CText(),
                   bytes.Count(), SampleManager::kFileHeaderBytes);
        return false;
    }
    return true;
}

// The cooked payload of a sample file.
void Cook(ChunkOutput& output, const Array<uint8_t>& file, int32_t value)
{
    output.WriteUInt32(SampleManager::kChunkMark);
    // The three header words are decoded from little-endian and written as numbers, so their byte
    // order in the payload is the output's affair. The sound data below is copied byte for byte.
    for (int32_t word = 0; word < 3; ++word)
        output.WriteUInt32(LoadLE32(file.begin() + 4 * word));
    output.WriteInt32(value);
    output.WriteBytes(file.begin() + SampleManager::kFileHeaderBytes,
                      file.Count() - SampleManager::kFileHeaderBytes);
}

bool AcceptEveryFile(const String&)
{
    return true;
}

} // namespace

int32_t SampleManager::RecordedPlatform()
{
    // Xbox is tested first, so it wins when the switches for both consoles are given.
    if (Args::HasSwitch(String::FromText("-bgx")) || Args::GetInt("usebigfile", 0) == 2)
        return kPlatformXbox;
    if (Args::HasSwitch(String::FromText("-bg2")))
        return kPlatformPs2;
    return kPlatformNone;
}

SampleManager::SampleManager() : RegistryLoader(kTypeId, AllocKind::VykSound) {}

SampleManager::~SampleManager() = default;

Sample* SampleManager::Load(const Symbol& name, int32_t value)
{
    if (name.IsEmpty())
        return nullptr;
    // The lowered name serves both the registry and the file path, so spellings that differ only
    // in case share one sample. The functions below hold it by reference and must run before Load
    // returns.
    const Symbol lower = name.Lowered();
    return static_cast<Sample*>(ResourceBuild::FindOrMake(*this, lower, [&](ResourceBuild& build) {
        return build.LoadCooked(
            RecordedPlatform(), AllocKind::VykSound,
            [&](int32_t platform, Array<uint8_t>& file) { return ReadSampleFile(lower, platform, file); },
            [value](ChunkOutput& output, const Array<uint8_t>& file) { Cook(output, file, value); });
    }));
}

ResourceLoaderContext* SampleManager::CreateContext(ResourceInput& input, const Symbol& name)
{
    // A sample that is already loaded gives a context that is done from its first step and leaves
    // the input unread.
    if (Sample* sample = static_cast<Sample*>(Find(name)))
        return new SampleLoaderContext(sample);
    return new SampleLoaderContext(input, name);
}

void SampleManager::GetMemoryBlocks(Array<MemoryBlock>&) const {}

void SampleManager::WriteReport(const String& path)
{
    FileSystem* files = FileSystem::Default();
    if (!files)
        return;
    // The report is written wherever the filter of a bigfile being loaded or recorded would refuse it.
    const FileSystem::OpenFilter filter = files->GetOpenFilter();
    files->SetOpenFilter(AcceptEveryFile);
    File* file = files->Open(path, File::kWrite);
    Array<MemoryBlock> blocks(AllocKind::VykSound);
    GetMemoryBlocks(blocks);
    for (const MemoryBlock& block : blocks) {
        char line[512];
        const int length = std::snprintf(line, sizeof line, "%s, %d, %d\n", block.name.CText(), block.size,
                                         block.second);
        // snprintf returns the length the full line would have had, which can exceed the buffer;
        // the limit keeps the write to the 511 characters that are there. Without an open file the
        // loop writes nothing.
        if (file)
            file->Write(std::min(length, int(sizeof line) - 1), line);
    }
    // The caller's filter must be put back on this path, or later opens would go on accepting
    // every file.
    files->SetOpenFilter(filter);
    delete file;
}

void SampleManager::ShowFreeSram(FrameDevice& device) const
{
    Array<MemoryBlock> blocks(AllocKind::VykSound);
    GetMemoryBlocks(blocks);
    int32_t largest = 0;
    int32_t total = 0;
    for (const MemoryBlock& block : blocks) {
        // Only free blocks count: free blocks of 300 and 500 beside a used one of 900 give largest
        // 500 and total 800.
        if (block.inUse)
            continue;
        largest = std::max(largest, block.size);
        total += block.size;
    }
    char line[128];
    std::snprintf(line, sizeof line, "Free SRAM: largest = %d / total = %d", largest, total);
    device.PrintLine(line);
}

} // namespace vyk
