#pragma once

#include "vykSys/containers/RefCount.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class KeywordTable;
class LipStream;
class SoundEffect;
class SoundGroup;
class SoundInst;
class StrStream;
struct Vec3;

// A sound definition, made by its sound type from a definition table: what plays and under which
// group. Every sound is in the sound manager's registry of sounds from its construction to its
// destruction; the registry holds no reference, its instances and the callers of
// SoundManager::GetSound do. Playing never reports an error: a sound whose group cannot be resolved
// plays nothing.
class Sound : public TaggedRefCount<AllocKind::Sound> {
public:
    // The platforms DataSize answers for.
    enum Platform : int32_t { kPc = 0, kPs2 = 1, kXbox = 2 };

    // Joins the group "sfx" unless the definition names another.
    explicit Sound(const Symbol& name);
    Sound(const Symbol& name, const Symbol& group);
    ~Sound() override;

    virtual SoundEffect* AsSoundEffect() { return nullptr; }
    virtual StrStream* AsStrStream() { return nullptr; }
    virtual LipStream* AsLipStream() { return nullptr; }
    // Reads the definition's keys; the base reads "group". Subclasses call it and read their own.
    virtual void ReadDefinition(const KeywordTable& definition);
    // Loads what the sound plays; false has the sound manager drop the sound.
    virtual bool LoadData() = 0;
    // Bytes of data on a platform.
    virtual int32_t DataSize(int32_t platform) const;
    // A new instance of this sound, attached to nothing and not started.
    virtual SoundInst* NewInstance() = 0;

    // A new instance in the group (the sound's own group when null), not started; null when the group
    // cannot be resolved.
    SoundInst* CreateInstance(SoundGroup* group = nullptr);
    // Plays an instance at the volume in the group (or the sound's own) and hands it to the sound
    // manager, which deletes it once it has finished.
    void PlayWithVolume(float volume, SoundGroup* group = nullptr);
    // The same at a position; the volume is set only when it is below 1.
    void PlayAt(const Vec3& position, float volume, SoundGroup* group = nullptr);

    const Symbol& Name() const { return m_name; }
    // The path of the group the instances join ("sfx", "music/midi/local"...).
    const Symbol& GroupPath() const { return m_group; }

private:
    Symbol m_name;
    Symbol m_group;
};

// Finds the group of a path when none is given: the group registered under the path, made with its
// chain of parents when it is new ("fx/ambience/wind" hangs below "fx/ambience", which hangs below
// "fx"). The root of a chain that is not yet in the tree is put under "main", with a message, so
// that the master mute and volume reach it. False when there is no group and the path is empty.
bool ResolveGroup(SoundGroup*& group, const Symbol& path);

} // namespace vyk
