// Feeds arbitrary bytes to a level keeper as its level settings, with the input's size as the record's
// declared size: a record too short is refused, any other is applied to a recording device. Applying must
// never read past the record nor convert a value it cannot represent.

#include "fuzz/FuzzSupport.h"
#include "tests/support/RecordingRenderDevice.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/level/LevelKeeper.h"
#include "vykScene/behavior/CreatureBehavior.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace LevelSettingsFuzz {

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    static vyk::RecordingRenderDevice device;
    static const bool registered = [] {
        vyk::RegisterCommonMsgTypes();
        return true;
    }();
    (void)registered;
    vyk::RenderDevice::SetInstance(&device);
    // Exactly the input's bytes, so that reading past them is caught.
    void* record = ::operator new(size == 0 ? 1 : size);
    if (size)
        std::memcpy(record, data, size);
    CreatureCreateInfo info;
    info.topCreator = vyk::CreateLevelKeeperBehavior;
    info.initData = record;
    info.initDataSize = int32_t(size);
    Creature* keeper = ::new (vyk::AllocKind::Creature) Creature(info);
    if (auto* behavior = static_cast<vyk::LevelKeeperBehavior*>(keeper->TopBehavior()))
        behavior->ApplySettings();
    delete keeper;
    device.ClearCalls();
    vyk::RenderDevice::SetInstance(nullptr);
    vyk::LevelEnvironment::Global().Reset();
    return 0;
}

} // namespace LevelSettingsFuzz
