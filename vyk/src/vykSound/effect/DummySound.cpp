#include "vykSound/effect/DummySound.h"

namespace vyk {

Sound* DummySoundType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    DummySound* sound = new DummySound(name);
    sound->ReadDefinition(definition);
    return sound;
}

SoundInst* DummySound::NewInstance()
{
    return new DummySoundInst(this);
}

} // namespace vyk
