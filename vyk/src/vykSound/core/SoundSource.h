#pragma once

#include "vykSound/core/PositionalSound.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>

namespace vyk {

class SoundGroup;
class SoundInst;

// The playing parameters a group hands down to its children: its own combined with everything above
// it. A source without a parent reads Default().
struct SoundParams {
    Vec3 position;
    float maxDistance = 0.0f;
    // Semitones.
    float pitch = 0.0f;
    float volume = 1.0f;
    // -1 left .. 1 right.
    float pan = 0.0f;
    float reverb = 1.0f;

    static const SoundParams& Default();
};

// What changed at a source; the numbers are the ones the sound types switch on.
enum class SoundChange : int32_t {
    All = 0,
    Volume = 1,
    Pitch = 2,
    Pan = 3,
    Position = 4,
    MaxDistance = 5,
    Reverb = 6,
};

constexpr float kSoundMinPitch = -36.0f;
constexpr float kSoundMaxPitch = 36.0f;

// Anything that carries playing parameters in the volume tree: a group or a playing instance. Each
// value is an offset from (position, maximum distance, pitch, pan) or a factor of (volume, reverb) the
// parent's record. Setters crop silently and then tell the source itself through OnChange, with its
// parent's record, so that the change reaches the voice or the children at once.
class SoundSource : public SoundPlayValues {
public:
    SoundSource() : SoundPlayValues(0.0f, 1.0f) {}
    SoundSource(const SoundSource&) = delete;
    SoundSource& operator=(const SoundSource&) = delete;

    virtual SoundInst* AsInstance() { return nullptr; }
    virtual SoundGroup* AsGroup() { return nullptr; }
    // Leaves the parent's children.
    virtual ~SoundSource();
    virtual void OnChange(SoundChange kind, const SoundParams& parent) = 0;

    // Cropped to 0..1.
    void SetVolume(float volume);
    // Cropped to kSoundMinPitch..kSoundMaxPitch.
    void SetPitch(float semitones);
    // Cropped to -1..1.
    void SetPan(float pan);
    // Cropped to 0..1.
    void SetReverb(float reverb);
    // Makes the source positional.
    void SetPosition(const Vec3& position);
    void SetMaxDistance(float distance);

    const Vec3& Position() const { return m_position; }
    bool IsPositional() const { return m_positional; }
    SoundGroup* Parent() const { return m_parent; }
    // The parent's record, or the default record without a parent.
    const SoundParams& ParentParams() const;

private:
    friend class SoundGroup;

    SoundGroup* m_parent = nullptr;
    Vec3 m_position;
    bool m_positional = false;
};

// A named node of the volume tree ("main", "sfx", "music/midi"...). It keeps the record of its own
// values combined with its parent's and passes every change on to its children in attach order. A
// muted group hands down volume 0 while its children keep their own volumes. The sound manager owns
// the groups; a group that goes leaves its children without a parent.
class SoundGroup : public SoundSource {
public:
    explicit SoundGroup(const Symbol& name);
    ~SoundGroup() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    SoundGroup* AsGroup() override { return this; }
    void OnChange(SoundChange kind, const SoundParams& parent) override;

    // Takes the source from its old parent, appends it and tells it of every parameter.
    void AddChild(SoundSource* source);
    void RemoveChild(SoundSource* source);
    // Whether the source is this group or lies below it.
    bool Contains(const SoundSource* source) const;

    void SetMuted(bool muted);
    bool IsMuted() const { return m_muted; }
    // Pauses or resumes everything that plays below the group, through the sound manager.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused; }

    const Symbol& Name() const { return m_name; }
    // The combined record the children read; its reverb stays 1.
    const SoundParams& Params() const { return m_params; }
    const Array<SoundSource*>& Children() const { return m_children; }

private:
    SoundParams m_params;
    Array<SoundSource*> m_children;
    Symbol m_name;
    bool m_muted = false;
    bool m_paused = false;
};

} // namespace vyk
