#pragma once

// The animation system as the game makes it, over a memory file system, with stand-ins for the compiler
// and the reader of compiled animations: the fixture of the tests that go through the system.

#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"
#include "vykAnim/tests/ReelTestSupport.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/tests/MemoryFiles.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace systemtest {

using reeltest::S;
using vyk::Animation;
using vyk::AnimationSystem;

// A standard animation as the compiler would make it: a number, written after the version and kind.
class NumberAnimation : public Animation {
public:
    explicit NumberAnimation(int32_t number) : number(number) { ++made; }
    ~NumberAnimation() override { ++destroyed; }

    void Link() override { ++resolved; }
    bool Write(vyk::ChunkOutput& out) const override
    {
        WriteHeader(out, kKindStandard);
        out.WriteInt32(number);
        return false;
    }
    static Animation* Read(vyk::ResourceInput& input, int32_t version)
    {
        if (version != kFormatVersion)
            return nullptr;
        return new NumberAnimation(input.ReadInt32());
    }

    int32_t number;
    static inline int32_t resolved = 0;
    static inline int32_t made = 0;
    static inline int32_t destroyed = 0;
};

// The compiler's stand-in: the script's path, and a number from the reel count; "broken" does not compile.
struct Compiles {
    static inline int32_t count = 0;
    static inline std::string lastPath;
    static Animation* Compile(const vyk::String& path, const AnimationSystem::ReelList& reels, const vyk::Skeleton*,
                              vyk::EventFuncNameMap*)
    {
        ++count;
        lastPath = path.CText();
        if (lastPath.find("broken") != std::string::npos)
            return nullptr;
        return new NumberAnimation(100 + reels.Count());
    }
};

// The system over a memory file system below "c:/game/data/", as the game makes it.
class SystemTest : public reeltest::ReelTest {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        services = {EngineService::Resources, EngineService::Animation};
        settings.dataPath = kRoot;
        settings.loadOverrideFile = false;
        ReelTest::SetUp();
        system = AnimationSystem::Instance();
        NumberAnimation::made = NumberAnimation::destroyed = NumberAnimation::resolved = 0;
        Compiles::count = 0;
    }

    std::string& File(vyk::ResourceType type, const char* name)
    {
        const vyk::String path = vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name));
        return files.backEnd->files[path.CText()];
    }
    static std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
    // A reel file without a stored name: the reel takes the name it is asked for.
    void WriteReel(const char* name, float value, int32_t frames = 3)
    {
        auto chunk = reeltest::SourceChunk({{1, 1, 0, std::vector<float>(size_t(frames), value)}}, frames);
        File(vyk::kResourceAnimation, name) = Text(reeltest::ReelFileBytes(*chunk));
    }
    // A reel file of the oldest header, which stores the reel's own name.
    void WriteNamedReel(const char* fileName, const char* storedName)
    {
        vyk::SymbolTable symbols;
        vyk::MemChunkOutput body(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
        vyk::ResourceOutput out(&body, &symbols);
        out.BeginChunk("animreel", 1);
        out.WriteSymbol(S(storedName));
        out.WriteUInt16(1);
        out.BeginChunk("chan_unc", 0);
        out.WriteInt32(0);
        out.WriteFloat(1.0f / 30.0f);
        out.WriteInt32(2);
        out.WriteFloat(4.0f);
        out.WriteFloat(4.0f);
        out.EndChunk();
        out.WriteInt32(1);
        out.WriteUInt16(1);
        out.WriteUInt8(1);
        out.WriteUInt8(0);
        out.WriteInt32(-1);
        out.EndChunk();
        body.CloseAll();
        vyk::MemChunkOutput file(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::AnimReel);
        file.BeginChunk(vyk::StreamLoader::kChunkFileId, vyk::StreamLoader::kPlainFileVersion);
        symbols.Write(file);
        body.WriteTo(file);
        file.EndChunk();
        vyk::DataBuffer bytes = file.Written();
        File(vyk::kResourceAnimation, fileName) = std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    }
    AnimationSystem::ReelList Reels(std::initializer_list<const char*> names)
    {
        AnimationSystem::ReelList reels(vyk::AllocKind::Animation);
        for (const char* name : names)
            reels.Add(system->GetReel(S(name)));
        return reels;
    }

    ScopedMemoryFileSystem files;
    AnimationSystem* system = nullptr;
};

} // namespace systemtest
