// Feeds arbitrary sound definitions and sample files to the sound manager and the sample manager. An
// input is a definition text up to its first NUL byte and the bytes of a sample file after it: the
// definition is read as the sound "s" and the file as the sample "w" (which a definition names with
// "wave"). A fixed effect "e" plays the sample too, and the game's sound scripts are compiled, so that a
// scripted definition ("script" = "sounds/confirm") finds its class and may name "e" and "s" as layers.
// Whatever loads is played into the offline mixer and released again; then no sound, sample,
// instance or uploaded byte may be left, and nothing may be read outside the input.

#include "fuzz/FuzzSupport.h"
#include "fuzz/ScriptClassFuzzSupport.h"
#include "game/core/ScriptTypeRegistration.h"
#include "platform/audio/AudioMixer.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykScript/compiler/Compiler.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/Package.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundInst.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/sample/Sample.h"
#include "vykSound/sample/SampleManager.h"
#include "vykSound/scripted/ScriptedSound.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

#include "vykFile/tests/MemoryFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace SoundDataFuzz {

namespace {

// New group names pile up in the manager; past this many it is made afresh.
constexpr int32_t kMaxGroups = 512;

void CreateSoundManager()
{
    if (!SndBackend::Instance()) {
        SndBackend::Create(vyk::AudioOutputKind::Offline);
        MusicTables::Create();
    }
    vyk::SoundManager::Create(nullptr)->RegisterType(new ScriptedSoundType);
}

struct World {
    World()
    {
        backEnd = fuzz::UseMemoryFiles();
        vyk::ScriptManager::Create();
        RegisterGameScriptTypes();
        vyk::Package* native = scriptfuzz::LoadPackage("native",
                                           {"assets/scripts/native/types.vys", "assets/scripts/native/basescript.vys",
                                            "assets/scripts/native/soundscript.vys"},
                                           nullptr);
        scriptfuzz::LoadPackage("sounds", {"assets/scripts/sounds/confirm.vys"}, native);
        if (!vyk::Compiler().Run())
            abort();
        CreateSoundManager();
        definitionPath = Path(vyk::kResourceSound, "s");
        samplePath = Path(vyk::kResourceSample, "w");
        backEnd->files[Path(vyk::kResourceSound, "e")] = "KeywordTable { string type = effect; string wave = w; }";
    }

    static std::string Path(vyk::ResourceType type, const char* name)
    {
        return vyk::ResourceManager::Instance()->ResolvePath(type, vyk::String::FromText(name)).CText();
    }

    MemoryFileSystem* backEnd;
    std::string definitionPath;
    std::string samplePath;
};

World& TheWorld()
{
    static World* world = new World;
    return *world;
}

void Play(vyk::Sound& sound)
{
    sound.PlayWithVolume(1.0f);
    sound.PlayAt({10.0f, 0.0f, 0.0f}, 0.5f);
    std::vector<int16_t> out(2 * vyk::AudioMixer::kBlockFrames);
    SND_GetMixer()->RenderBlocks(out.data(), 1);
    vyk::SoundManager::Instance()->Update();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    World& world = TheWorld();
    const uint8_t* end = data + size;
    const uint8_t* nul = static_cast<const uint8_t*>(memchr(data, 0, size));
    const uint8_t* split = nul ? nul : end;
    world.backEnd->files[world.definitionPath].assign(reinterpret_cast<const char*>(data), size_t(split - data));
    world.backEnd->files[world.samplePath].assign(reinterpret_cast<const char*>(nul ? nul + 1 : end),
                                                  size_t(end - (nul ? nul + 1 : end)));
    const int32_t uploaded = SND_GetUploadedBytes();
    {
        vyk::SoundManager* manager = vyk::SoundManager::Instance();
        if (vyk::RefCountPtr<vyk::Sound> sound = manager->GetSound(vyk::Symbol::FromText("s")))
            Play(*sound);
        manager->StopAll();
        vyk::RefCountPtr<vyk::Sample> sample(vyk::SampleManager::Instance()->Load(vyk::Symbol::FromText("W"), 0));
        if (sample && sample->Bytes() > 0 && !sample->Record())
            abort();
    }
    vyk::SoundManager* manager = vyk::SoundManager::Instance();
    if (manager->Sounds().Count() != 0 || vyk::SampleManager::Instance()->Count() != 0 ||
        vyk::SoundInst::First() != nullptr || SND_GetUploadedBytes() != uploaded)
        abort();
    if (manager->Groups().Count() > kMaxGroups) {
        vyk::SoundManager::Destroy();
        CreateSoundManager();
    }
    return 0;
}

} // namespace SoundDataFuzz
