#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/text/String.h"

#include <cstdint>

class Creature;
class CreatureScript;

namespace vyk {

class AnimationInst;

// What a PlayAnimBehavior plays: the state of that name, or, with a source, the source's sequence of that
// name; a repeat count (0: until something else stops it); and a creature to whose animation the
// player's own is linked, the link arguments naming the joints (the target's, then the player's).
struct PlayAnimInitData {
    String animationName;
    int32_t repeatCount = 0;
    Creature* animationSource = nullptr;
    Creature* linkTarget = nullptr;
    int32_t linkArgument1 = 0;
    int32_t linkArgument2 = 0;
};

// Plays an animation for the creature's script: the playing flag lives in the script, which may hold the
// animation, suppress its motion or apply it as root motion through its switches, and which is told
// every time the animation reaches its end. Each frame the animation takes the frame's time in as many
// passes as it needs; a pass that uses no time is stalled, and three stalled passes end the frame. The
// behaviour finishes once the playing flag is clear, at the latest after the repeat count's ends.
class PlayAnimBehavior final : public CreatureBehavior {
public:
    static constexpr int32_t kMaxStalledPasses = 3;

    String Name() override;
    // A creature without a script has no playing flag: the behaviour says so and finishes.
    void Init(const void* initData) override;
    void HandleProcess(ProcessMsg& msg) override;

    int32_t RepeatCount() const { return m_repeatCount; }

private:
    // The engine side of the creature's script, null when it has none.
    CreatureScript* Script() const;
    // Requests the animation on the creature's own and links the link target; the playing flag tells
    // whether the request succeeded.
    void RequestAnimation(Creature& creature, CreatureScript& script, AnimationInst& animation,
                          const PlayAnimInitData& record);
    // The frame's passes over dt.
    void Play(Creature& creature, CreatureScript& script, AnimationInst& animation, float dt);

    Creature* m_animationSource = nullptr;
    String m_animationName;
    int32_t m_repeatCount = 0;
};

} // namespace vyk
