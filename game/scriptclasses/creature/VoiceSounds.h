#pragma once

#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/String.h"

namespace vyk {
class Sound;
}

// The voice sounds of scripted creatures: "vo/SCRSND/", the creature's voice code, then a category.
namespace VoiceSounds {

inline constexpr const char* kFolder = "vo/SCRSND/";

// The sound definition of the name, kept loaded while the answer is held; null without a sound manager or
// without such a sound.
vyk::RefCountPtr<vyk::Sound> Load(const vyk::String& name);

} // namespace VoiceSounds
