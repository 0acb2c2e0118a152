#include "game/camera/setup/Scamerasetup.h"

#include "game/camera/setup/CameraSetup.h"
#include "game/script/NativeArguments.h"
#include "game/script/NativeTable.h"

namespace {

using vyk::ScriptWord;

CameraSetup* SetupOf(void* receiver)
{
    return nativeargs::Owner<Scamerasetup>(static_cast<vyk::ScriptObject*>(receiver));
}

ScriptWord GetName(void* receiver, int32_t, const ScriptWord*, void* result)
{
    CameraSetup* setup = SetupOf(receiver);
    nativeargs::AnswerText(result, setup ? setup->name : vyk::String());
    return 0;
}

template <void (CameraSetup::*Setter)(float)>
ScriptWord Set(void* receiver, int32_t count, const ScriptWord* arguments, void*)
{
    if (CameraSetup* setup = SetupOf(receiver))
        (setup->*Setter)(nativeargs::Float(count, arguments, 0));
    return 0;
}

template <float CameraSetup::*Field>
ScriptWord Get(void* receiver, int32_t, const ScriptWord*, void* result)
{
    CameraSetup* setup = SetupOf(receiver);
    nativeargs::AnswerFloat(result, setup ? setup->*Field : 0.0f);
    return 0;
}

const NativeTableEntry kSetupNatives[ScamerasetupFactory::kNativeCount] = {
    {&GetName},
    {&Set<&CameraSetup::SetFocusHeight>},
    {&Set<&CameraSetup::SetFocusHeightDelay>},
    {&Set<&CameraSetup::SetFocusHeightCatchUpDuration>},
    {&Set<&CameraSetup::SetRange>},
    {&Set<&CameraSetup::SetPitch>},
    {&Set<&CameraSetup::SetTilt>},
    {&Set<&CameraSetup::SetRangeAAbsMax>},
    {&Set<&CameraSetup::SetPitchAAbsMax>},
    {&Set<&CameraSetup::SetTiltAAbsMax>},
    {&Set<&CameraSetup::SetFocusHeadingAAbsHint>},
    {&Get<&CameraSetup::FocusHeight>},
    {&Get<&CameraSetup::FocusHeightDelay>},
    {&Get<&CameraSetup::FocusHeightCatchUpDuration>},
    {&Get<&CameraSetup::Range>},
    {&Get<&CameraSetup::Pitch>},
    {&Get<&CameraSetup::Tilt>},
    {&Get<&CameraSetup::RangeAAbsMax>},
    {&Get<&CameraSetup::PitchAAbsMax>},
    {&Get<&CameraSetup::TiltAAbsMax>},
    {&Get<&CameraSetup::FocusHeadingAAbsHint>},
};

} // namespace

ScamerasetupFactory::ScamerasetupFactory()
    : NativeTableFactory(kClassName, kSetupNatives, kNativeCount)
{
}
