// Feeds arbitrary cooked music banks to the music manager's loading context: {uint32 size, the ".mus"
// image, uint32 size, the ".sam" image}. A bank that loads is started and its music ticked for some
// seconds while the offline mixer mixes it, then stopped and released; afterwards no track, voice or
// uploaded byte may be left, and nothing may be read outside the input.

#include "fuzz/FuzzSupport.h"
#include "platform/audio/AudioMixer.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSound/backend/Snd.h"
#include "vykSound/music/MusicBankFile.h"
#include "vykSound/music/MusicManager.h"
#include "vykSound/music/MusicSequencer.h"
#include "vykSound/music/MusicState.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace MusicBankFuzz {

namespace {

constexpr int32_t kTicks = 400;
constexpr int32_t kMaxSteps = 1 << 16;

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        vyk::StreamManager::Create();
        SndBackend::Create(vyk::AudioOutputKind::Offline);
        MusicTables::Create();
        SND_INIT();
        MUSIC_Init();
        vyk::MusicManager::Create();
    }
};

bool NoMusicLeft()
{
    for (const MusicVoice& voice : Music().voices) {
        if (voice.flags & MusicVoice::kActive)
            return false;
    }
    return MUSSCRIPT_CountTracks() == 0 && !MUSIC_Slot(0)->taken && !MUSIC_Slot(1)->taken;
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static World* world = new World;
    (void)world;
    const int32_t uploaded = SND_GetUploadedBytes();
    {
        vyk::MemResourceInput input(data, int32_t(std::min<size_t>(size, INT32_MAX)));
        std::unique_ptr<vyk::ResourceLoaderContext> context(
            vyk::MusicManager::Instance()->CreateContext(input, vyk::Symbol::FromText("fuzz/bank")));
        int32_t steps = 0;
        while (context->Step() != vyk::ResourceLoaderContext::kDone) {
            if (++steps > kMaxSteps)
                abort();
        }
        vyk::RefCountPtr<vyk::MusicBank> bank(static_cast<vyk::MusicBank*>(context->GetResult()));
        context.reset();
        if (bank) {
            MUSIC_Start(bank->Slot());
            std::vector<int16_t> out(2 * vyk::AudioMixer::kBlockFrames);
            for (int32_t tick = 0; tick < kTicks; ++tick) {
                MUSIC_Tick(1024.0f / 44100.0f);
                if (tick % 50 == 0)
                    SND_GetMixer()->RenderBlocks(out.data(), 1);
            }
            MUSIC_Stop(bank->Slot());
        }
    }
    if (!NoMusicLeft() || SND_GetUploadedBytes() != uploaded || vyk::MusicManager::Instance()->Count() != 0)
        abort();
    return 0;
}

} // namespace MusicBankFuzz
