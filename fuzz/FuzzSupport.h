#pragma once

// Helpers shared by the fuzz targets.

#include "vykAnim/reel/AnimReel.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykScript/core/ScriptManager.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/SymbolManager.h"

#include "vykFile/tests/MemoryFiles.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace fuzz {

// A log that drops every line. Readers of damaged input print messages by design; printing them would
// only slow the run down and bury the fuzzer's own report.
class SilentLog : public vyk::DebugLog {
public:
    SilentLog() : DebugLog(0, false) {}
    void Write(const char*) override {}
    bool Echo(const char*) override { return true; }
};

// Sends the primary and the secondary debug log to one silent log for the rest of the run.
inline void SilenceDebugLog()
{
    static SilentLog log;
    vyk::DebugLog::SetPrimary(&log);
    vyk::DebugLog::SetSecondary(&log);
}

// The bytes of a piece of the input read in order, for targets that drive a run from them; past the end
// every read gives 0.
class ByteScript {
public:
    ByteScript(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_next < m_size ? m_data[m_next++] : 0; }
    // The size a class data image claims, from the next byte: the whole image below 128, else a share of it
    // in 128ths, so that views of an image cut short are tried as often as whole ones.
    int32_t ClaimedSize(size_t imageSize)
    {
        const uint8_t cut = Byte();
        return cut < 128 ? int32_t(imageSize) : int32_t(imageSize * (cut - 128) / 128);
    }
    bool More() const { return m_next < m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_next = 0;
};

// A read-only file over the fuzzer's bytes, handed out in pieces of at most largestRead bytes. It cannot
// seek.
class BytesFile : public vyk::File {
public:
    BytesFile(const uint8_t* data, size_t size, int32_t largestRead = INT32_MAX)
        : m_data(data), m_size(int32_t(std::min<size_t>(size, INT32_MAX))), m_largestRead(largestRead)
    {
    }

    int32_t Tell() override { return m_position; }
    int64_t Size() override { return m_size; }
    int32_t Read(int32_t count, void* destination) override
    {
        const int32_t n = std::min({count, m_size - m_position, m_largestRead});
        if (n <= 0)
            return 0;
        std::memcpy(destination, m_data + m_position, size_t(n));
        m_position += n;
        return n;
    }
    int32_t Write(int32_t, const void*) override { return 0; }
    int32_t Seek(int32_t, int32_t) override { return -1; }

private:
    const uint8_t* m_data;
    int32_t m_size;
    int32_t m_largestRead;
    int32_t m_position = 0;
};

// The input as text: a block of exactly its size and a NUL, so that a read past it is caught.
inline std::unique_ptr<char[]> TextOf(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    return text;
}

// The world the file readers read in: symbols, streams, resources under "/data/" without the override
// file and files held in memory. Returns the memory files, for the input to be put in.
inline MemoryFileSystem* UseMemoryFiles()
{
    vyk::SymbolManager::Create();
    vyk::StreamManager::Create();
    vyk::ResourceManager* resources = vyk::CreateResourceManager("/data/");
    resources->SetLoadOverrideFile(false);
    auto* files = new MemoryFileSystem;
    vyk::FileSystem::SetDefault(new vyk::FileSystem(files, vyk::String(), 0));
    return files;
}

// A reel of a name and no channels: enough for an animation script's animation list and the reels it
// layers.
class NamedReel : public vyk::AnimReel {
public:
    explicit NamedReel(const char* name) : AnimReel(vyk::Symbol::FromText(name), nullptr) {}
};

// Adds a channel-less reel of each name, in order, for an animation script compile to resolve against.
inline void AddNamedReels(vyk::Array<vyk::RefCountPtr<vyk::AnimReel>>& reels, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        reels.Add(vyk::RefCountPtr<vyk::AnimReel>(new NamedReel(name)));
}

// Each name's reference count when the symbol manager was made: the static symbols of every file the
// target links are resolved then and stay taken for the whole run.
inline std::vector<uint16_t>& SymbolCountsAtStart()
{
    static std::vector<uint16_t> counts;
    return counts;
}

inline void RecordSymbolCounts();

// The symbol manager, made for the first input and shared by the later ones.
inline void UseSymbols()
{
    if (vyk::SymbolManager::Instance())
        return;
    vyk::SymbolManager::Create();
    RecordSymbolCounts();
}

// Takes the names' counts again, for a target whose services keep names of their own for the whole run.
inline void RecordSymbolCounts()
{
    const vyk::SymbolManager* manager = vyk::SymbolManager::Instance();
    std::vector<uint16_t>& counts = SymbolCountsAtStart();
    counts.assign(vyk::SymbolManager::kMaxEntries, 0);
    for (int32_t index = 1; index < vyk::SymbolManager::kMaxEntries; ++index)
        counts[index] = manager->CountOf(static_cast<uint16_t>(index));
}

// Ends the run when the input left a symbol taken beyond what the static symbols hold. A name whose count
// reached the cap is pinned: the engine keeps it for good on purpose (a table may hold one name tens of
// thousands of times), so it is no leak.
inline void CheckSymbolsReleased()
{
    const vyk::SymbolManager* manager = vyk::SymbolManager::Instance();
    const std::vector<uint16_t>& atStart = SymbolCountsAtStart();
    for (int32_t index = 1; index < vyk::SymbolManager::kMaxEntries; ++index) {
        const uint16_t count = manager->CountOf(static_cast<uint16_t>(index));
        const uint16_t expected = index < int32_t(atStart.size()) ? atStart[index] : 0;
        if (count != expected && count != vyk::SymbolManager::kPinnedCount)
            abort();
    }
}

// A fresh script manager for one input, so that the name table never fills up across runs.
class ScriptManagerScope {
public:
    ScriptManagerScope() : m_manager(vyk::ScriptManager::Create()) {}
    ~ScriptManagerScope() { vyk::ScriptManager::Destroy(); }
    ScriptManagerScope(const ScriptManagerScope&) = delete;
    ScriptManagerScope& operator=(const ScriptManagerScope&) = delete;

    vyk::ScriptManager* operator->() const { return m_manager; }

private:
    vyk::ScriptManager* m_manager;
};


// Makes the symbol manager on the first call; answers how many names were alive right after it was made
// (the names the engine makes at start, such as attribute keywords, which stay alive between runs). A run
// that leaves more names alive leaked a symbol.
inline int32_t NamesAliveAtStart()
{
    static const int32_t alive = [] {
        vyk::SymbolManager::Create();
        return vyk::SymbolManager::Instance()->LiveCount();
    }();
    return alive;
}

// Seed corpora (corpus/<target>) are written by the targets themselves, with the program's own writers
// where it has them: run a target with its seed variable naming a folder (VYK_BIGFILE_SEEDS, for
// example), and the target's Initialize calls this, which writes the seeds there through write(folder) and
// ends the program.
template <typename Write>
void WriteSeedsWhenAsked(const char* variable, Write write)
{
    if (const char* folder = std::getenv(variable)) {
        write(folder);
        std::exit(0);
    }
}

// Writes one seed file; ends the program when it cannot.
inline void WriteSeed(const char* folder, const char* name, const void* bytes, size_t size)
{
    const std::string path = std::string(folder) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes, 1, size, file) != size || std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write the seed '%s'\n", path.c_str());
        std::exit(1);
    }
}

inline void WriteSeed(const char* folder, const char* name, const std::string& bytes)
{
    WriteSeed(folder, name, bytes.data(), bytes.size());
}

// Takes the input's first chunk as the file's symbol list and attaches it to the input.
inline void ReadSymbolList(vyk::ResourceInput& input)
{
    auto* symbols = new vyk::SymbolTable;
    symbols->Read(input, nullptr, true);
    input.SetSymbolTable(symbols, true);
}

} // namespace fuzz
