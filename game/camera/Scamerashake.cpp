#include "game/camera/Scamerashake.h"

#include "game/script/NativeArguments.h"
#include "game/script/NativeTable.h"

namespace {

template <float CameraShakeInfo::*Field>
vyk::ScriptWord SetShakeField(void* receiver, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    if (auto* shake = dynamic_cast<Ssimplecamerashake*>(static_cast<vyk::ScriptObject*>(receiver)))
        shake->*Field = nativeargs::Float(count, arguments, 0);
    return 0;
}

const NativeTableEntry kSimpleNatives[SsimplecamerashakeFactory::kNativeCount] = {
    {&SetShakeField<&CameraShakeInfo::amplitude>},
    {&SetShakeField<&CameraShakeInfo::parameter2>},
    {&SetShakeField<&CameraShakeInfo::duration>},
};

} // namespace

Scamerashake::Scamerashake(vyk::ScriptType* type) : Sbasescript(type)
{
    kind = 0;
}

Ssimplecamerashake::Ssimplecamerashake(vyk::ScriptType* type) : Scamerashake(type)
{
    kind = 1;
    amplitude = kDefaultStrength;
    parameter2 = kDefaultSecondValue;
    duration = kDefaultBlendTime;
}

SsimplecamerashakeFactory::SsimplecamerashakeFactory()
    : NativeTableFactory(kClassName, kSimpleNatives, kNativeCount)
{
}
