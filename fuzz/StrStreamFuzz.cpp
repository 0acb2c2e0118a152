// Feeds arbitrary stream files to the stream player: the input is the whole file, header and Ogg data. It is
// played through the offline mixer, frame by frame, until it ends or for a few seconds, and closed; then
// every record of the pool must be free again, and nothing may be read outside the input.

#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioMixer.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicState.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/stream/StreamPlayer.h"
#include "vykSys/text/String.h"
#include "vykSys/text/SymbolManager.h"

#include "vykFile/tests/MemoryFiles.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace StrStreamFuzz {

namespace {

constexpr int32_t kMostFrames = 48;

struct World {
    World()
    {
        backEnd = fuzz::UseMemoryFiles();
        SndBackend::Create(vyk::AudioOutputKind::Offline);
        MusicTables::Create();
        vyk::SoundManager::Create(nullptr);
    }

    MemoryFileSystem* backEnd;
};

World& TheWorld()
{
    static World* world = new World;
    return *world;
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    World& world = TheWorld();
    world.backEnd->files["s.str"].assign(reinterpret_cast<const char*>(data), size);
    // Reads of a few kilobytes: the compressed ring runs dry and fills again while the input plays.
    world.backEnd->audioPace = {int32_t(size % 3), 4096 + int32_t(size % 8192)};
    SndStream* stream = SNDSTRM_Create("s.str", nullptr, false, nullptr, nullptr);
    std::vector<int16_t> block(2 * vyk::AudioMixer::kBlockFrames);
    for (int32_t frame = 0; stream && frame < kMostFrames && SNDSTRM_IsPlaying(stream); ++frame) {
        if (frame == 0)
            SNDSTRM_Play(stream);
        vyk::SoundManager::Instance()->Update();
        SND_GetMixer()->RenderBlocks(block.data(), 1);
    }
    SNDSTRM_Close(stream);
    // Every record is free again: eight new streams of a file that exists can be made.
    world.backEnd->files["ok.str"] = std::string(kStreamHeaderBytes, '\0');
    SndStream* streams[kSndStreams];
    for (SndStream*& made : streams) {
        made = SNDSTRM_Create("ok.str", nullptr, false, nullptr, nullptr);
        if (!made)
            abort();
    }
    for (SndStream* made : streams)
        SNDSTRM_Close(made);
    return 0;
}

} // namespace StrStreamFuzz
