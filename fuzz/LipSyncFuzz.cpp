// Feeds arbitrary lip-sync files to the lip-sync loader and asks every channel of what loads for its value
// at times before, across and after its frames: no read may leave the data, and every answer is -1 or a
// value in 0..1.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSound/lipsync/LipSync.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace LipSyncFuzz {

namespace {

struct World {
    World()
    {
        vyk::SymbolManager::Create();
        vyk::StreamManager::Create();
        vyk::LipSyncManager::Create();
    }
};

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static World* world = new World;
    (void)world;
    vyk::MemResourceInput input(data, int32_t(std::min<size_t>(size, INT32_MAX)));
    vyk::LipSyncManager* manager = vyk::LipSyncManager::Instance();
    vyk::RefCountPtr<vyk::LipSync> lip(static_cast<vyk::LipSync*>(manager->Load(input, vyk::Symbol::FromText("l"))));
    if (!lip)
        return 0;
    const float duration = lip->GetDuration();
    const float times[] = {-1.0f, 0.0f, 0.004f, 0.5f, 1.0f, duration * 0.5f, duration * 0.999f, duration, 1e30f,
                           std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (int32_t channel = -1; channel <= vyk::LipSync::kChannels; ++channel) {
        for (float t : times) {
            const float value = lip->GetChannel(channel, t);
            if (!(value == -1.0f || (value >= 0.0f && value <= 1.0f)))
                abort();
        }
    }
    return 0;
}

} // namespace LipSyncFuzz
