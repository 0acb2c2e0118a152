#pragma once

#include "tests/support/EngineScope.h"
#include "vykFile/async/StreamIn.h"

#include "tests/support/TestText.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/containers/Map.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"

#include "vykFile/tests/ChunkBytes.h"
#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

// Resource types of the loader tests, registered by the tests themselves.

class NoteLoader;

// A note: a text that may name other notes it needs. It leaves its loader's registry when it goes.
class Note : public vyk::RefCount {
public:
    Note(NoteLoader* owner, const vyk::Symbol& name) : loader(owner), name(name) {}
    ~Note() override;

    NoteLoader* loader;
    vyk::Symbol name;
    std::string text;
    int32_t platform = 0;
    std::vector<std::string> needs;
};

// The loader of notes, type "note". The source of a note is the text file "notes/<name>.txt", or
// "notes/<locale>/<name>.txt" for a locale variant. A line "@other" in it makes the cook demand-load the
// note "other" and store its name; the rest of the text is kept. Cooked payload: the text as a string, the
// target platform as an int32, the int32 count of needed notes and their names as symbols.
class NoteLoader : public vyk::ResourceLoader {
public:
    struct BuildCall {
        std::string name;
        int32_t variantIndex;
        int32_t platform;
        bool operator==(const BuildCall&) const = default;
        friend void PrintTo(const BuildCall& call, std::ostream* out)
        {
            *out << "{" << call.name << ", " << call.variantIndex << ", " << call.platform << "}";
        }
    };

    explicit NoteLoader(const char* typeId = "note") : vyk::ResourceLoader(typeId) {}
    // Notes nobody holds go with the loader; the others forget it.
    ~NoteLoader() override
    {
        while (!registry.empty()) {
            Note* note = registry.begin()->second;
            registry.erase(registry.begin());
            note->loader = nullptr;
            if (note->GetRefCount() == 0)
                delete note;
        }
    }

    vyk::RefCount* Load(vyk::ResourceInput& input, const vyk::Symbol& name) override
    {
        if (vyk::RefCount* found = Find(name))
            return found;
        ++loads;
        Note* note = new Note(this, name);
        vyk::String text;
        input.ReadString(text);
        note->text = text.CText();
        note->platform = input.ReadInt32();
        int32_t count = input.ReadInt32();
        for (int32_t i = 0; i < count && !input.Failed(); ++i)
            note->needs.emplace_back(input.ReadSymbolRef().CText());
        if (input.Failed()) {
            note->loader = nullptr;
            delete note;
            return nullptr;
        }
        registry[name.Index()] = note;
        return note;
    }

    bool Build(vyk::ChunkOutput& output, const vyk::Symbol& name, int32_t variantIndex, int32_t platform) override
    {
        builds.push_back({name.CText(), variantIndex, platform});
        std::string path = "notes/";
        if (variantIndex > 0)
            path += std::string(vyk::ResourceManager::Instance()->GetLocales()[variantIndex].CText()) + "/";
        path += std::string(name.CText()) + ".txt";
        vyk::Array<uint8_t> bytes;
        if (!vyk::FileSystem::Default()->ReadFile(vyk::String::FromText(path.c_str()), bytes))
            return false;
        std::string source(bytes.begin(), bytes.end());
        std::string text;
        std::vector<vyk::Symbol> needs;
        size_t start = 0;
        while (start < source.size()) {
            size_t end = std::min(source.find('\n', start), source.size());
            std::string line = source.substr(start, end - start);
            if (!line.empty() && line[0] == '@') {
                needs.push_back(vyk::Symbol::FromText(line.c_str() + 1));
                vyk::StreamManager::Instance()->DemandLoad(needs.back(), this);
            } else {
                text += line;
            }
            start = end + 1;
        }
        output.WriteString(vyk::String::FromText(text.c_str()));
        output.WriteInt32(platform);
        output.WriteInt32(int32_t(needs.size()));
        for (const vyk::Symbol& needed : needs)
            output.WriteSymbol(needed);
        return true;
    }

    vyk::RefCount* Find(const vyk::Symbol& name) override
    {
        auto found = registry.find(name.Index());
        return found != registry.end() ? found->second : nullptr;
    }

    void ListVariants(vyk::Array<vyk::Symbol>& out, const vyk::Symbol& name, int32_t) override
    {
        for (const std::string& locale : variants[name.CText()])
            out.Add(vyk::Symbol::FromText(locale.c_str()));
    }

    bool NeedsNativeBuild(const vyk::Symbol&) override { return needsNativeBuild; }

    std::map<uint16_t, Note*> registry;
    std::vector<BuildCall> builds;
    int loads = 0;
    // The locales ListVariants answers per name.
    std::map<std::string, std::vector<std::string>> variants;
    bool needsNativeBuild = false;
};

inline Note::~Note()
{
    if (loader)
        loader->registry.erase(name.Index());
}

inline Note* AsNote(vyk::RefCount* resource)
{
    return static_cast<Note*>(resource);
}

// A list of numbers, loaded in slices.
class Numbers : public vyk::RefCount {
public:
    std::vector<int32_t> values;
};

// Parses an int32 count and then the numbers, at most perStep of them per step; waits whenever the input
// does not hold the next value yet.
class NumbersContext : public vyk::ResourceLoaderContext {
public:
    NumbersContext(vyk::ResourceInput& input, int32_t perStep) : m_input(input), m_perStep(perStep) {}
    ~NumbersContext() override { delete m_numbers; }

    int32_t Step() override
    {
        ++steps;
        for (int32_t done = 0; done < m_perStep; ++done) {
            if (m_count >= 0 && int32_t(m_numbers->values.size()) == m_count)
                return kDone;
            if (m_input.GetAvailable() < 4)
                return kWaiting;
            int32_t value = m_input.ReadInt32();
            if (m_count < 0)
                m_count = value;
            else
                m_numbers->values.push_back(value);
        }
        return m_count >= 0 && int32_t(m_numbers->values.size()) == m_count ? kDone : kMoreWork;
    }

    // Hands the list over: the caller owns it from now on.
    vyk::RefCount* GetResult() override
    {
        Numbers* result = m_numbers;
        m_numbers = nullptr;
        return result;
    }

    int steps = 0;

private:
    vyk::ResourceInput& m_input;
    int32_t m_perStep;
    int32_t m_count = -1;
    Numbers* m_numbers = new Numbers;
};

// The loader of number lists, type "numbers": it only makes contexts, so its Load is the base's.
class NumbersLoader : public vyk::ResourceLoader {
public:
    explicit NumbersLoader(int32_t perStep) : vyk::ResourceLoader("numbers"), m_perStep(perStep) {}

    vyk::ResourceLoaderContext* CreateContext(vyk::ResourceInput& input, const vyk::Symbol&) override
    {
        return lastContext = new NumbersContext(input, m_perStep);
    }

    // The context made last; it may be gone.
    NumbersContext* lastContext = nullptr;

private:
    int32_t m_perStep;
};

// A stream whose bytes arrive when the test says so, as a slow disk would deliver them frame by frame.
class TrickleStream : public vyk::StreamIn {
public:
    explicit TrickleStream(std::string bytes) : m_bytes(std::move(bytes)) {}

    int32_t Length() override { return int32_t(m_bytes.size()); }
    void Start(void* ring, int32_t ringSize) override
    {
        m_ring = static_cast<uint8_t*>(ring);
        m_ringSize = ringSize;
        m_state = kReading;
    }
    int32_t Poll() override { return m_delivered; }
    int32_t State() override { return m_state; }
    void SetConsumed(int32_t) override {}
    void Stop() override { m_state = kFinished; }

    // Delivers the next n bytes (the file is smaller than the ring).
    void Deliver(int32_t n)
    {
        n = std::min(n, Length() - m_delivered);
        for (int32_t i = 0; i < n; ++i, ++m_delivered)
            m_ring[m_delivered % m_ringSize] = uint8_t(m_bytes[size_t(m_delivered)]);
        if (m_delivered == Length())
            m_state = kFinished;
    }

private:
    std::string m_bytes;
    uint8_t* m_ring = nullptr;
    int32_t m_ringSize = 0;
    int32_t m_delivered = 0;
    int32_t m_state = kCreated;
};

// A symbol manager, a stream manager and files in memory for the life of each test.
class LoaderTest : public EngineFixture {
protected:
    LoaderTest() { services = {EngineService::Streams}; }

    static vyk::StreamManager& Manager() { return *vyk::StreamManager::Instance(); }
    static vyk::StreamLoader& Streams() { return Manager().GetStreamLoader(); }
    void WriteFile(const std::string& path, const std::string& bytes) { files.backEnd->files[path] = bytes; }

    ScopedMemoryFileSystem files;
};

// A "note" chunk whose note needs nothing.
inline std::string NoteChunk(const char* text, int32_t platform = 0)
{
    vyk::MemChunkOutput out = NewOutput();
    out.BeginChunk("note", 0);
    out.WriteString(vyk::String::FromText(text));
    out.WriteInt32(platform);
    out.WriteInt32(0);
    out.EndChunk();
    return BytesOf(out);
}
