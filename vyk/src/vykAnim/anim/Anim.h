#pragma once

#include "vykAnim/lookup/AnimTables.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"

#include <cstdint>

namespace vyk {

class ResourceInput;

// A compiled state-machine animation: the data an animation script compiles to. It owns the data and
// its user-data objects. Freshly compiled data refers from record to record by index * 2 + 1; the
// written form keeps those numbers, functions by their lookup numbers, reels, sounds and effects by name,
// and the reader turns the numbers into pointers, checking each against its array, so that damaged data
// is refused rather than played.
class Anim : public Animation {
public:
    // Takes ownership of the data.
    explicit Anim(AnimTables* data);
    ~Anim() override;

    const AnimTables* GetData() const { return m_data; }
    const AnimTables* GetTables() const override { return m_data; }
    bool Recompile(const String& path, const AnimationSystem::ReelList& reels, const Skeleton* skeleton) override;
    // A new instance of the animation on the skeleton, in the start state on machine 0.
    AnimationInst* CreateInstance(const Skeleton* skeleton) override;
    bool IsLinked() const { return m_linked; }

    // The written form: version, kind, then the tables field by field. False when written; true, with a
    // message and nothing written, once the references are pointers.
    bool Write(ChunkOutput& out) const override;
    // The relocation pass: turns the references into pointers, each checked against its array. False
    // when one points outside (the data is then left as it was); Link says so in a message.
    void Link() override;
    bool Relocate();

    // The body of the written form, after version and kind: functions found through the system's lookup,
    // reels, sounds and effects by name. Null, with a message, for damaged data.
    static Anim* Read(ResourceInput& input, AnimationSystem& system);

    // The animation system's hooks: compile a script into an Anim, and read the written form back
    // (resolved, ready to play).
    static Animation* Compile(const String& path, const AnimationSystem::ReelList& reels, const Skeleton* skeleton,
                              EventFuncNameMap* names);
    static Animation* ReadStandard(ResourceInput& input, int32_t version);

private:
    AnimTables* m_data;
    bool m_linked = false;
    // The data that recompiling replaced: instances of the animation other than the rebuilt one may still
    // be in its states, so it goes with the animation.
    Array<AnimTables*> m_retired{AllocKind::Animation};
};

} // namespace vyk
