/*
 * Keeps the lists that share out the stream budget and fills stream definitions from file headers.
 * Instances put themselves on the playing or waiting list as they start and leave both when they
 * stop; the frame update visits a few of each, and those visits may move an instance between the
 * lists. When the budget is full, MakeRoom gives up the least important stream for a more
 * important one. Lip streams share the playing list and are also registered with their own type
 * while their voice runs, which moves their clocks.
 */
#include "vykSound/stream/StrStreamType.h"

#include "vykApp/frame/FrameDevice.h"
#include "vykFile/fs/ArchiveFile.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/stream/StrStream.h"
#include "vykSound/stream/StreamPlayer.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace vyk {

namespace {

// The file of a stream resource and where its bytes start: the program's archive while it is open (its
// "strstrem" entries), else the loose file.
File* OpenStreamFile(const Symbol& wave, int32_t* start, int32_t* size, String* shownName)
{
    ArchiveFile* archive = TheArchive();
    if (archive && archive->IsOpen()) {
        int32_t sector = 0;
        *shownName = String::FromSymbol(wave);
        FileSystem* files = archive->GetFileSystem();
        // The product is worked out in 64 bits, because the start offset is kept in 32; an entry
        // starting beyond that range is treated as not found.
        if (!files || !archive->Find(wave, ArchiveTag::FromText(ArchiveFile::kStreamTag), &sector, size) ||
            int64_t(sector) * ArchiveFile::kSectorSize > INT32_MAX)
            return nullptr;
        *start = sector * ArchiveFile::kSectorSize;
        // Opens the whole archive, not the entry, so the caller must seek to the start offset
        // before reading.
        return files->Open(String::FromSymbol(archive->Name()), File::kRead);
    }
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return nullptr;
    *shownName = resources->ResolvePath(kResourceAudioStream, String::FromSymbol(wave));
    // An empty path means the resource wasn't resolved, and gives no file.
    File* file = shownName->IsEmpty() ? nullptr : files->Open(*shownName, File::kRead);
    *start = 0;
    // Only the header is read here: a file past 2 GB counts as holding the most an offset can reach.
    *size = file ? int32_t(std::min<int64_t>(file->Size(), INT32_MAX)) : 0;
    return file;
}

// Writes the keys a stream's header decides into its definition.
void CompleteStreamDefinition(const Symbol& name, KeywordTable& definition)
{
    String text;
    definition.GetString(Symbol::FromText("wave"), text);
    // Falls back to the sound's own name, as StrStream::File does when playing.
    if (text.Length() == 0)
        text = String::FromSymbol(name);
    // Lookup form only: "Music\Theme" is searched as "music/theme", while the "wave" key in the
    // definition stays as written.
    text.ToLower();
    text.ReplaceChar('\\', '/');
    const Symbol wave = Symbol::FromString(text);
    int32_t start = 0;
    int32_t size = 0;
    String shownName;
    std::unique_ptr<File> file(OpenStreamFile(wave, &start, &size, &shownName));
    uint8_t bytes[kStreamHeaderFieldBytes];
    StreamFileHeader header;
    if (!file) {
        DebugPrint("StrStreamType::CompleteDefinition: no stream file '%s'\n", wave.CText());
        return;
    }
    // The size is tested first, so that a short archive entry isn't read on into the bytes after
    // it. All checks come before the first write, so a failure leaves the definition as it was.
    if (size < kStreamHeaderBytes || file->Seek(File::kFromStart, start) < 0 ||
        file->Read(kStreamHeaderFieldBytes, bytes) != kStreamHeaderFieldBytes ||
        !ReadStreamHeader(bytes, kStreamHeaderFieldBytes, &header)) {
        DebugPrint("StrStreamType::CompleteDefinition: '%s' holds %d bytes, fewer than its %d-byte header\n",
                   shownName.CText(), size, kStreamHeaderBytes);
        return;
    }
    definition.SetBool(Symbol::FromText("looping"), header.Loops());
    definition.SetInt32(Symbol::FromText("samplecount"), header.sampleCount);
    // Only the lowest bit of the code counts: 0 gives 1 channel and 1 gives 2.
    definition.SetInt8(Symbol::FromText("channelcount"), int8_t(1 << (header.channelCode & 1)));
    definition.SetInt32(Symbol::FromText("samplerate"), header.sampleRate);
}

} // namespace

StrStreamType::StrStreamType() : ListedInstanceType("strstream", Cursor::kNextToVisit) {}

StrStreamType::~StrStreamType() = default;

StrStreamType* StrStreamType::Instance()
{
    const SoundManager* sounds = SoundManager::Instance();
    // Instances may outlive the manager, so callers must check for null.
    return sounds ? sounds->StreamType() : nullptr;
}

Sound* StrStreamType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    return MakeSound<StrStream>(name, definition);
}

void StrStreamType::Update(float)
{
    // With 8 streams playing, 2 visits a frame reach each one every 4 frames; a "celldist" stream,
    // due every 256th visit, then has its distance checked about every 1024 frames. Visits may
    // take instances off the list being walked.
    m_playing.VisitSome(kPlayingVisitsPerFrame, [](StrStreamInst* instance) { instance->VisitPlaying(); });
    m_waiting.VisitSome(kWaitingVisitsPerFrame, [](StrStreamInst* instance) { instance->VisitWaiting(); });
}

void StrStreamType::CompleteDefinitionOf(const Symbol& name, KeywordTable& definition)
{
    CompleteStreamDefinition(name, definition);
}

bool StrStreamType::MakeRoom(int32_t priority)
{
    StrStreamInst* lowest = nullptr;
    for (StrStreamInst* instance : m_playing.Items()) {
        const int32_t own = instance->GetStrStream().Priority();
        // The first comparison is strict, so equals never displace each other; the second keeps
        // the earliest of equals. Among priorities 5, 3 and 3, a request at 4 stops the first 3,
        // and a request at 3 finds nothing.
        if (own < priority && (!lowest || own < lowest->GetStrStream().Priority()))
            lowest = instance;
    }
    if (!lowest)
        return false;
    // Done after the loop because Stop removes the instance from the list just walked. It leaves
    // the waiting list too, so a looping stream stopped here doesn't queue for its place.
    lowest->Stop();
    return true;
}

void StrStreamType::StopLowest(int32_t n)
{
    // Works on a copy, since each Stop shortens m_playing. The sort is stable: priorities 7, 2, 5,
    // 2 with n = 3 stop both 2s in list order, then the 5. An n above the count stops them all.
    Array<StrStreamInst*> sorted = m_playing.Items();
    std::stable_sort(sorted.begin(), sorted.end(), [](StrStreamInst* a, StrStreamInst* b) {
        return a->GetStrStream().Priority() < b->GetStrStream().Priority();
    });
    for (int32_t i = 0; i < n && i < sorted.Count(); ++i)
        sorted[i]->Stop();
}

void StrStreamType::ShowDebugPage(FrameDevice& device) const
{
    constexpr int32_t kLines = 6;
    SoundManager* manager = SoundManager::Instance();
    char line[128];
    std::snprintf(line, sizeof line, "-------------------- %d/%d --------------------\n", m_playing.Items().Count(),
                  manager ? manager->MaxAudioStreams() : 0);
    device.PrintLine(line);
    for (int32_t row = 0; row < kLines; ++row) {
        const char* names[2] = {"", ""};
        for (int32_t column = 0; column < 2; ++column) {
            // Fills row by row: row 1 holds instances 2 and 3. Places past the end keep an empty
            // name, so the page has the same height at any count.
            const int32_t index = 2 * row + column;
            if (index < m_playing.Items().Count())
                names[column] = m_playing.Items()[index]->GetStrStream().File().CText();
        }
        std::snprintf(line, sizeof line, "%-20.20s %-20.20s\n", names[0], names[1]);
        device.PrintLine(line);
    }
    device.PrintLine("---------------------------------------------\n");
}

void StrStreamType::AddPlaying(StrStreamInst* instance)
{
    // Removing first keeps an instance on one list at most, and once only. The flag is set
    // afterwards because Remove clears both bits.
    Remove(instance);
    m_playing.Add(instance);
    instance->m_flags |= StrStreamInst::kOnPlayingList;
}

void StrStreamType::AddWaiting(StrStreamInst* instance)
{
    Remove(instance);
    m_waiting.Add(instance);
    instance->m_flags |= StrStreamInst::kOnWaitingList;
}

void StrStreamType::Remove(StrStreamInst* instance)
{
    m_playing.Remove(instance);
    m_waiting.Remove(instance);
    // The bits mirror the lists and must change with them: StrStreamInst::IsPlaying reads the
    // waiting bit instead of searching.
    instance->m_flags &= ~(StrStreamInst::kOnPlayingList | StrStreamInst::kOnWaitingList);
}

LipStreamType::LipStreamType() : SoundType("lipstream"), m_running(AllocKind::Sound) {}

LipStreamType::~LipStreamType() = default;

LipStreamType* LipStreamType::Instance()
{
    const SoundManager* sounds = SoundManager::Instance();
    return sounds ? sounds->LipType() : nullptr;
}

Sound* LipStreamType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    return MakeSound<LipStream>(name, definition);
}

void LipStreamType::Update(float dt)
{
    // An update may stop its instance, which leaves the list.
    Array<LipStreamInst*> running = m_running;
    // Instances are unregistered by their own Finish during this loop, and one registered
    // meanwhile gets its first update next frame.
    for (LipStreamInst* instance : running)
        instance->Update(dt);
}

void LipStreamType::CompleteDefinitionOf(const Symbol& name, KeywordTable& definition)
{
    CompleteStreamDefinition(name, definition);
}

void LipStreamType::Register(LipStreamInst* instance)
{
    // Doesn't look for duplicates: the instance's m_registered flag sees to it that it is added
    // once, which matters because Unregister takes out a single entry.
    m_running.Add(instance);
}

void LipStreamType::Unregister(LipStreamInst* instance)
{
    m_running.RemoveFirst(instance);
}

} // namespace vyk
