#pragma once

#include "vykAnim/anim/AnimTables.h"
#include "vykAnim/system/Animation.h"
#include "vykAnim/system/AnimationSystem.h"

#include <cstdint>

namespace vyk {

class ResourceInput;

// A compiled state-machine animation: the data an animation script compiles to. It owns the data.
// Freshly compiled data refers from record to record by index * 2 + 1; the written form keeps those
// numbers, functions by their lookup numbers and reels by name, and the reader turns the numbers into
// pointers, checking each against its array, so that damaged data is refused rather than played.
class Anim : public Animation {
public:
    static constexpr int32_t kVersion = 1;

    // Takes ownership of the data.
    explicit Anim(AnimTransData* data);
    ~Anim() override;

    const AnimTransData* GetData() const { return m_data; }
    bool IsResolved() const { return m_resolved; }

    // The written form: kind and version texts, then the records in the data's order. False, with a
    // message, once the references are pointers or for data that has no written form (a user-data
    // object or an effect, which only exist in memory).
    bool Write(ChunkOutput& out) const override;
    // Turns the references into pointers; false, with a message, when one points outside its array (the
    // data is then left as it was).
    void ResolveReferences() override;
    bool Resolve();

    // The rest of the written form after the kind text, functions found through the system's lookup and
    // reels through its registry. Null, with a message, for a wrong version or damaged data.
    static Anim* Read(ResourceInput& input, AnimationSystem& system);

    // The animation system's hooks: compile a script into an Anim, and read the written form back
    // (resolved, ready to play).
    static Animation* Compile(const String& path, const AnimationSystem::ReelList& reels, const Skeleton* skeleton,
                              EventFuncNameMap* names);
    static Animation* ReadStandard(ResourceInput& input, int32_t version);

private:
    AnimTransData* m_data;
    bool m_resolved = false;
};

} // namespace vyk
