// Loads arbitrary bytes as a bigfile: a request over them is stepped to its end with a failure handler
// installed, so that a damaged file ends in a failed request instead of the program. Every input must end
// in a done request or in one failed with a message that names the file; never in a read outside the
// bytes, a crash, or a request that waits for ever. Two loaders take the resources: "blob" parses a whole
// payload at once (a text, a symbol, raw bytes), "slices" parses numbers a few per step as bytes arrive.
// Once the set is released, no resource may be left in a loader's registry.
//
// The seed corpus (corpus/BigFileLoadFuzz) is recorded by the same loaders: run the target with the
// environment variable VYK_BIGFILE_SEEDS naming a folder, and it writes the seeds there and exits.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace BigFileLoadFuzz {

namespace {

const char* const kFileName = "fuzz.big";

class BlobLoader;

struct Blob : vyk::RefCount {
    Blob(BlobLoader* owner, const vyk::Symbol& key) : loader(owner), name(key) {}
    ~Blob() override;

    BlobLoader* loader;
    vyk::Symbol name;
    vyk::String text;
    vyk::Symbol symbol;
    uint32_t size = 0;
};

// Blobs by name. The cook of "level..." demands two blobs that share a third; names starting with "loc"
// have a french variant.
class BlobLoader : public vyk::ResourceLoader {
public:
    BlobLoader() : vyk::ResourceLoader("blob") {}

    vyk::RefCount* Load(vyk::ResourceInput& input, const vyk::Symbol& name) override
    {
        if (vyk::RefCount* found = Find(name))
            return found;
        Blob* blob = new Blob(this, name);
        input.ReadString(blob->text);
        input.ReadSymbol(blob->symbol);
        blob->size = input.ReadChunkData().Size();
        registry[name.Index()] = blob;
        return blob;
    }
    vyk::RefCount* Find(const vyk::Symbol& name) override
    {
        auto found = registry.find(name.Index());
        return found != registry.end() ? found->second : nullptr;
    }
    void ListVariants(vyk::Array<vyk::Symbol>& variants, const vyk::Symbol& name, int32_t) override
    {
        if (std::strncmp(name.CText(), "loc", 3) == 0)
            variants.Add(vyk::Symbol::FromText("french"));
    }
    bool Build(vyk::ChunkOutput& output, const vyk::Symbol& name, int32_t variantIndex, int32_t) override
    {
        if (std::strncmp(name.CText(), "level", 5) == 0) {
            for (const char* part : {"partA", "partB"})
                vyk::StreamManager::Instance()->DemandLoad(vyk::Symbol::FromText(part), this);
        }
        if (std::strncmp(name.CText(), "part", 4) == 0)
            vyk::StreamManager::Instance()->DemandLoad(vyk::Symbol::FromText("shared"), this);
        output.WriteString(vyk::String::FromText(variantIndex ? "french text" : name.CText()));
        output.WriteSymbol(vyk::Symbol::FromText(variantIndex ? "french" : "shared"));
        std::string bytes(size_t(5 + 7 * std::strlen(name.CText())), char(variantIndex + 'x'));
        output.WriteBytes(bytes.data(), int32_t(bytes.size()));
        return true;
    }

    std::map<uint16_t, Blob*> registry;
};

Blob::~Blob()
{
    loader->registry.erase(name.Index());
}

struct Slices : vyk::RefCount {
    uint32_t sum = 0;
};

// An int32 count, then that many int32 numbers, four per step; waits while the next one is not there.
class SlicesContext : public vyk::ResourceLoaderContext {
public:
    explicit SlicesContext(vyk::ResourceInput& input) : m_input(input) {}
    ~SlicesContext() override { delete m_slices; }

    int32_t Step() override
    {
        for (int done = 0; done < 4; ++done) {
            if (m_count >= 0 && (m_read == m_count || m_input.BytesLeft() < 4))
                return kDone;
            if (m_input.GetAvailable() < 4)
                return m_input.BytesLeft() < 4 ? kDone : kWaiting;
            int32_t value = m_input.ReadInt32();
            if (m_count < 0) {
                m_count = std::max(value, 0);
            } else {
                m_slices->sum += uint32_t(value);
                ++m_read;
            }
        }
        return kMoreWork;
    }
    vyk::RefCount* GetResult() override
    {
        Slices* result = m_slices;
        m_slices = nullptr;
        return result;
    }

private:
    vyk::ResourceInput& m_input;
    int32_t m_count = -1;
    int32_t m_read = 0;
    Slices* m_slices = new Slices;
};

class SlicesLoader : public vyk::ResourceLoader {
public:
    SlicesLoader() : vyk::ResourceLoader("slices") {}

    vyk::ResourceLoaderContext* CreateContext(vyk::ResourceInput& input, const vyk::Symbol&) override
    {
        return new SlicesContext(input);
    }
    bool Build(vyk::ChunkOutput& output, const vyk::Symbol& name, int32_t, int32_t) override
    {
        int32_t count = int32_t(std::strlen(name.CText())) * 3;
        output.WriteInt32(count);
        for (int32_t i = 0; i < count; ++i)
            output.WriteInt32(i * i);
        return true;
    }
};

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        vyk::StreamManager::Create();
        vyk::CreateResourceManager("/data");
        vyk::ResourceManager::Instance()->AddLocale(vyk::Symbol::FromText("french"));
        vyk::ResourceManager::Instance()->AddLocale(vyk::Symbol::FromText("german"));
        blobs = new BlobLoader;
        slices = new SlicesLoader;
        // The statistics report of every input would drown the fuzzer's own output.
        vyk::DebugFileLog::Main().SetToDebugger(false);
    }

    // The one file there is: the bytes of the current input, or a recording.
    ScopedMemoryFileSystem files;
    BlobLoader* blobs;
    SlicesLoader* slices;
};

World& TheWorld()
{
    static World* world = new World;
    return *world;
}

std::string g_failure;

void NoteFailure(const char* message)
{
    g_failure = message;
}

// Records a bigfile of the blobs and number lists demanded.
std::string Record(const std::vector<const char*>& blobs, const std::vector<const char*>& lists)
{
    World& world = TheWorld();
    vyk::StreamManager* manager = vyk::StreamManager::Instance();
    manager->BeginBigFile(vyk::String::FromText(kFileName));
    for (const char* name : blobs)
        manager->DemandLoad(vyk::Symbol::FromText(name), world.blobs);
    for (const char* name : lists)
        vyk::RefCountPtr<vyk::RefCount> owned(manager->DemandLoad(vyk::Symbol::FromText(name), world.slices));
    if (!manager->EndBigFile())
        std::abort();
    return world.files.backEnd->files[kFileName];
}

void WriteSeeds(const char* folder)
{
    struct Seed {
        const char* name;
        std::string bytes;
    } seeds[] = {
        {"empty.big", Record({}, {})},
        {"level.big", Record({"level1", "loc_sign"}, {"counts"})},
        {"slices.big", Record({}, {"a", "long_list_of_numbers"})},
    };
    for (const Seed& seed : seeds)
        fuzz::WriteSeed(folder, seed.name, seed.bytes);

    // Faults of size show only in large files: some 200 KB of number lists and blobs.
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i)
        names.push_back("numbers_" + std::to_string(i) + std::string(size_t(i % 40), 'n'));
    std::vector<const char*> lists;
    for (const std::string& name : names)
        lists.push_back(name.c_str());
    fuzz::WriteSeed(folder, "large.big", Record({"level2", "loc_gate", "plain"}, lists));
}

} // namespace

int Initialize(int*, char***)
{
    TheWorld();
    fuzz::WriteSeedsWhenAsked("VYK_BIGFILE_SEEDS", WriteSeeds);
    StreamRequest::SetFailureHandler(NoteFailure);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    World& world = TheWorld();
    world.files.backEnd->files[kFileName].assign(reinterpret_cast<const char*>(data), size);
    // The last byte picks the locale, so that variants are both skipped and loaded.
    const char* locales[] = {"default", "french", "german"};
    vyk::ResourceManager::Instance()->SetCurrentLocale(
        vyk::Symbol::FromText(locales[size > 0 ? data[size - 1] % 3 : 0]));

    g_failure.clear();
    StreamRequest* request = vyk::StreamManager::Instance()->RequestFile(vyk::String::FromText(kFileName));
    // Every step makes progress through the bytes, so a bound on the steps catches a request that waits.
    const size_t bound = 64 + 2 * size;
    size_t steps = 0;
    while (!request->IsFinished() && steps++ < bound)
        vyk::StreamManager::Instance()->Update();
    if (!request->IsFinished())
        __builtin_trap();
    if (request->GetState() == StreamRequest::kFailed) {
        const std::string expected = std::string("*** Error loading chunk file ") + kFileName + ": ";
        if (g_failure.compare(0, expected.size(), expected) != 0 || request->GetResult())
            __builtin_trap();
    } else if (!g_failure.empty() || !request->GetResult()) {
        __builtin_trap();
    }
    {
        vyk::RefCountPtr<vyk::StreamLoader::ResSet> set(request->GetResult());
        delete request;
    }
    if (!world.blobs->registry.empty() || !vyk::StreamManager::Instance()->GetStreamLoader().Requests().IsEmpty())
        __builtin_trap();
    return 0;
}

} // namespace BigFileLoadFuzz
