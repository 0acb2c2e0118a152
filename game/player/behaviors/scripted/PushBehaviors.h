#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>

namespace malrek {

// Stepping up to the pushable block in reach and taking hold of it: the block's animation for it, or the
// generic one, then the hold.
class PrepareToPushBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kTakeHoldState = 130;

    ~PrepareToPushBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    Creature* Block() const { return m_block.Get(); }

private:
    WeakCreature m_block;
};

// Holding the block ready: the react rules choose a push, a pull or something else; the hold ends when the
// block in reach is no longer the one held.
class ReadyToPushBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kReaction = 20;
    static constexpr int32_t kHoldState = 131;

    ~ReadyToPushBehavior() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    Creature* Block() const { return m_block.Get(); }

private:
    WeakCreature m_block;
};

// One push or one pull of the held block: the block is told to move whenever the animation says so, and
// creatures leave the player alone meanwhile.
class PushPullBaseBehavior : public MalrekBehavior {
public:
    ~PushPullBaseBehavior() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Passed on to the held block as a push or pull with the animation's word.
    bool HandlePushPullObject(PushPullObjectMsg& msg) override;

    Creature* Block() const { return m_block.Get(); }

    int32_t reaction = 0;
    int32_t pushAnim = 0;

private:
    WeakCreature m_block;
};

class PushBehavior final : public PushPullBaseBehavior {
public:
    static constexpr int32_t kReaction = 17;
    static constexpr int32_t kPushState = 133;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
};

class PullBehavior final : public PushPullBaseBehavior {
public:
    static constexpr int32_t kReaction = 16;
    static constexpr int32_t kPullState = 134;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
};

// Letting go of the block.
class CancelPushBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kLetGoState = 132;

    ~CancelPushBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreatePrepareToPushBehavior();
vyk::Behavior* CreateReadyToPushBehavior();
vyk::Behavior* CreatePushBehavior();
vyk::Behavior* CreatePullBehavior();
vyk::Behavior* CreateCancelPushBehavior();

} // namespace malrek
