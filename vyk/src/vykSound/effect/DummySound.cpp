/*
 * Builds dummy sounds from their definitions and hands out silent instances that hold their sound.
 */
#include "vykSound/effect/DummySound.h"

namespace vyk {

Sound* DummySoundType::CreateSound(const Symbol& name, const KeywordTable& definition)
{
    return MakeSound<DummySound>(name, definition);
}

SoundInst* DummySound::NewInstance()
{
    return new DummySoundInst(this);
}

} // namespace vyk
