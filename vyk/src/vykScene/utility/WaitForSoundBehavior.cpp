/*
 * Keeps a behaviour running while a script's sound plays, asking the sound value for its instance
 * each frame.
 */
#include "vykScene/utility/WaitForSoundBehavior.h"

#include "vykSound/core/SoundInst.h"

namespace vyk {

String WaitForSoundBehavior::Name()
{
    return String::FromText("waitforsound");
}

void WaitForSoundBehavior::Init(const void* initData)
{
    m_sound = RefCountPtr<ScriptSoundValue>(static_cast<ScriptSoundValue*>(const_cast<void*>(initData)));
    if (!m_sound)
        Finish();
}

void WaitForSoundBehavior::HandleProcess(ProcessMsg&)
{
    SoundInst* instance = m_sound ? m_sound->PlayingInstance() : nullptr;
    // Having no instance counts as having stopped.
    if (!instance || !instance->IsPlaying())
        Finish();
}

} // namespace vyk
