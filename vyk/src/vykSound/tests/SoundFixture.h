#pragma once

#include "platform/audio/AudioMixer.h"
#include "tests/support/CommandLineOptions.h"
#include "tests/support/EngineScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykApp/frame/FrameDevice.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSound/core/SoundType.h"
#include "vykSys/debug/Options.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"
#include "vykSys/time/Timer.h"

#include "vykFile/tests/MemoryFiles.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Frames of one block of the mixer.
inline constexpr int32_t kBlock = vyk::AudioMixer::kBlockFrames;

// Options for one test, with the command-line words it names.
using TestOptions = CommandLineOptions;

// A device that keeps the debug lines printed on it.
class LineDevice : public vyk::FrameDevice {
public:
    void EndFrame() override {}
    void PrintLine(const char* text) override { lines.push_back(text); }

    std::vector<std::string> lines;
};

// An instance that plays until told otherwise and writes down what reaches it.
class TestInst : public vyk::SoundInst {
public:
    TestInst(vyk::Sound* sound, bool updates) : SoundInst(updates), sound(sound) {}
    ~TestInst() override { ++destroyed; }

    void OnChange(vyk::SoundChange kind, const vyk::SoundParams& parent) override
    {
        changes.push_back(kind);
        heard = parent;
    }
    void Destroy() override { delete this; }
    vyk::Sound* GetSound() override { return sound.Get(); }
    void Start() override { playing = true; }
    void Stop() override { playing = false; }
    bool IsPlaying() override { return playing; }
    void ApplyControl() override { ++controls; }
    void Update(float dt) override { updates.push_back(dt); }

    // The volume the instance would play at: its parent's and its own.
    float HeardVolume() const { return heard.volume * Volume(); }
    int32_t Count(vyk::SoundChange kind) const
    {
        int32_t n = 0;
        for (vyk::SoundChange change : changes)
            n += change == kind;
        return n;
    }

    vyk::RefCountPtr<vyk::Sound> sound;
    bool playing = false;
    int32_t controls = 0;
    std::vector<vyk::SoundChange> changes;
    vyk::SoundParams heard;
    std::vector<float> updates;
    static inline int32_t destroyed = 0;
};

// A sound of TestInst instances that take per-frame updates.
class TestSound : public vyk::Sound {
public:
    explicit TestSound(const vyk::Symbol& name) : Sound(name) {}
    bool LoadData() override { return loads; }
    vyk::SoundInst* NewInstance() override { return new TestInst(this, true); }

    bool loads = true;
};

// The sound type "test": its definitions may say "loads" 0 to make a sound whose data fails; its
// completion adds the key "completed".
class TestSoundType : public vyk::SoundType {
public:
    explicit TestSoundType(const char* name = "test") : SoundType(name) {}
    vyk::Sound* CreateSound(const vyk::Symbol& name, const vyk::KeywordTable& definition) override;
    void CompleteDefinition(vyk::KeywordTable& definition) override;
};

// A sound manager over a memory file system below "c:/game/data/", with the mixer rendering offline, a
// clock that moves only when a test says so and the test's own options. The manager's stopwatches have
// run once, so the next Update measures the time from now.
class SoundFixture : public LowerEngineFixture {
protected:
    static constexpr const char* kRoot = "c:/game/data/";

    void SetUp() override
    {
        previousOptions = Args::SetStore(&options);
        settings.audioOutput = vyk::AudioOutputKind::Offline;
        TestInst::destroyed = 0;
        CreateManager();
    }
    void TearDown() override
    {
        LowerEngineFixture::TearDown();
        Args::SetStore(previousOptions);
    }

    // The services the fixture asks for over the test's files, then the test's sound type. A test that
    // destroyed the sound manager to see it start again gets a new one here.
    void CreateManager()
    {
        if (engine) {
            manager = vyk::SoundManager::Create(nullptr);
        } else {
            services.push_back(EngineService::Sounds);
            settings.dataPath = kRoot;
            settings.loadOverrideFile = false;
            LowerEngineFixture::SetUp();
            manager = vyk::SoundManager::Instance();
        }
        manager->RegisterType(new TestSoundType);
        manager->Update();
    }

    // Frames of the given length: the clock moves, then the manager's Update runs.
    void Frames(int32_t count, uint32_t microseconds)
    {
        for (int32_t i = 0; i < count; ++i) {
            clock.Advance(microseconds);
            manager->Update();
        }
    }

    static vyk::Symbol S(const char* text) { return vyk::Symbol::FromText(text); }
    vyk::SoundGroup* Group(const char* name) { return manager->GetGroup(S(name)); }

    // The host file of a resource of the memory file system.
    std::string& File(vyk::ResourceType type, const char* name, int32_t platform = 0)
    {
        const vyk::String path =
            vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name), platform);
        return files.backEnd->files[path.CText()];
    }
    void Define(const char* name, const std::string& text) { File(vyk::kResourceSound, name) = text; }

    // A sample file: the header, then the values as 16-bit data.
    static std::string SampleFile(uint32_t rate, uint32_t loopStart, uint32_t loopEnd,
                                  const std::vector<int16_t>& values)
    {
        std::string bytes;
        for (uint32_t word : {rate, loopStart, loopEnd})
            for (int shift = 0; shift < 32; shift += 8)
                bytes += char((word >> shift) & 0xFF);
        bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * 2);
        return bytes;
    }

    vyk::ManualClock clock;
    vyk::ScopedClock scopedClock{clock};
    ScopedMemoryFileSystem files;
    TestOptions options;
    vyk::OptionStore* previousOptions = nullptr;
    vyk::SoundManager* manager = nullptr;
};

// The sound fixture over a mixer that mixes on a thread of its own (the silent output, in real time), for
// the tests that run the mixer's thread against the main thread's calls.
class ThreadedMixerFixture : public SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        vyk::SoundManager::Destroy();
        SND_GetMixer()->SetOutput(vyk::AudioOutputKind::Silent);
        CreateManager();
    }
};

inline vyk::Sound* TestSoundType::CreateSound(const vyk::Symbol& name, const vyk::KeywordTable& definition)
{
    TestSound* sound = new TestSound(name);
    sound->ReadDefinition(definition);
    int8_t loads = 1;
    definition.GetInt8(vyk::Symbol::FromText("loads"), loads);
    sound->loads = loads != 0;
    return sound;
}

inline void TestSoundType::CompleteDefinition(vyk::KeywordTable& definition)
{
    definition.SetInt32(vyk::Symbol::FromText("completed"), 1);
}

// The bytes of a file of the game's data; empty when it cannot be read.
inline std::string ReadDataFile(const std::string& relative)
{
    return ScratchFolder::Read(Cat(VYK_GAME_DATA, "/", relative));
}

// Steps the loader context until it is done: the bytes of the input each step took, in order.
inline std::vector<uint32_t> StepSizes(vyk::ResourceLoaderContext& context, vyk::ResourceInput& input)
{
    std::vector<uint32_t> sizes;
    int32_t result = vyk::ResourceLoaderContext::kMoreWork;
    while (result != vyk::ResourceLoaderContext::kDone) {
        const uint32_t before = input.BytesLeft();
        result = context.Step();
        sizes.push_back(before - input.BytesLeft());
    }
    return sizes;
}
