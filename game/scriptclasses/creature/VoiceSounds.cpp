/*
 * Turns the name into a symbol and asks the sound manager for its sound, answering an empty
 * pointer when there is no manager.
 */
#include "game/scriptclasses/creature/VoiceSounds.h"

#include "vykSound/core/Sound.h"
#include "vykSound/core/SoundManager.h"
#include "vykSys/text/Symbol.h"

namespace VoiceSounds {

vyk::RefCountPtr<vyk::Sound> Load(const vyk::String& name)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    if (!sounds)
        return {};
    return sounds->GetSound(vyk::Symbol::FromText(name.CText()));
}

} // namespace VoiceSounds
