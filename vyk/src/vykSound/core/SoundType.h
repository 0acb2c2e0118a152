#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

namespace vyk {

class KeywordTable;
class Sound;
class SoundGroup;

// A kind of sound ("effect", "music"...), registered with the sound manager under its lower-case
// name, which a definition's key "type" names. It makes the sounds of its kind from their definitions
// and does the per-frame work its instances share. The optional operations do nothing by default.
class SoundType : public TaggedRefCount<AllocKind::Sound> {
public:
    explicit SoundType(const char* name) : m_name(Symbol::FromText(name)) {}

    // A new sound of this type that has read the definition; its data is not loaded yet.
    virtual Sound* CreateSound(const Symbol& name, const KeywordTable& definition) = 0;
    virtual void Update(float /*dt*/) {}
    // Pauses or resumes the type's instances below the group.
    virtual void SetGroupPaused(bool /*paused*/, SoundGroup* /*group*/) {}
    virtual void StopAll() {}
    // Adds keys to a definition before it is cooked.
    virtual void CompleteDefinition(KeywordTable& /*definition*/) {}
    // The same for the sound of that name; types whose keys default to the name override it.
    virtual void CompleteDefinitionOf(const Symbol& /*name*/, KeywordTable& definition) { CompleteDefinition(definition); }

    const Symbol& Name() const { return m_name; }

protected:
    // The usual CreateSound: a new sound of class S that has read the definition.
    template <typename S>
    static Sound* MakeSound(const Symbol& name, const KeywordTable& definition)
    {
        S* sound = new S(name);
        sound->ReadDefinition(definition);
        return sound;
    }

private:
    Symbol m_name;
};

} // namespace vyk
