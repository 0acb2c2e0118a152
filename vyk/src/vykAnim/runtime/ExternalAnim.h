#pragma once

#include "vykSys/containers/RefCount.h"

#include <cstdint>

namespace vyk {

class AnimStream;
struct AnimStateDef;

// A state handle: a counted name for a state that game code keeps and requests later, without looking
// the state up again. Its kind says which instance it is for.
class ExternalAnim : public TaggedRefCount<AllocKind::Animation> {
public:
    enum Kind : int32_t {
        kFullState = 0,
        kLiteReel = 1,
    };

    explicit ExternalAnim(int32_t kind) : m_kind(kind) {}

    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_kind;
};

// A handle naming a state of a state-machine animation, with the stream that follows the machine that
// plays it (null when none).
class ExtAnim : public ExternalAnim {
public:
    ExtAnim() : ExternalAnim(kFullState) {}

    const AnimStateDef* state = nullptr;
    AnimStream* stream = nullptr;
};

} // namespace vyk
