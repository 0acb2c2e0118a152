#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "game/world/interact/InteractTune.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/text/String.h"

#include <cstdint>

// The script side of an interactable, which the interactable's script class fills: whether it is enabled
// and locked, its name for messages, and the activation it runs.
class InteractableScriptHook {
public:
    virtual ~InteractableScriptHook() = default;
    virtual bool IsEnabled() = 0;
    virtual bool IsLocked() = 0;
    virtual vyk::String Name() = 0;
    virtual void InvokeActivate() = 0;
};

// An object the player (or a creature) uses, such as a lever ("interactable"). It says it is an object to
// use, hands its user the interaction animation of its name and the test that places the user, and runs
// its script's activation when the use comes due.
class InteractableBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "interactable";
    // The creature type of an object to use, as the player's interaction search reads it.
    static constexpr int32_t kUseType = 8;
    static constexpr const char* kSequencePrefix = "interact::";
    static constexpr const char* kLockedSequencePrefix = "interact_locked::";
    // The activators an activation names.
    static constexpr int32_t kPlayerActivator = 0;
    static constexpr int32_t kCharmedActivator = 1;
    static constexpr int32_t kCreatureActivator = 2;

    vyk::String Name() override;
    // Reads the class's tune record.
    void Init(const void* initData) override;

    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandleInteractTest(InteractTestMsg& msg) override;
    // The user's sequence "interact::<name>" ("interact_locked::<name>" while locked), asked of the user,
    // the tuned test and the flag.
    bool HandleStartInteract(StartInteractMsg& msg) override;
    // Runs the script's activation. The player and a charmed creature activate a script that is not
    // enabled all the same, after a warning; a creature's "use_interactable" is refused.
    bool HandleActivateInteractable(ActivateInteractableMsg& msg) override;

    void SetScript(InteractableScriptHook* script) { m_script = script; }
    InteractableScriptHook* Script() const { return m_script; }
    void SetLocked(bool locked) { m_locked = locked; }
    // The script's lock; without a script, the tune's.
    bool IsLocked() const { return m_script ? m_script->IsLocked() : m_locked; }
    const vyk::TargetTest& TargetTest() const { return m_targetTest; }

private:
    InteractableTune m_tune;
    vyk::TargetTest m_targetTest;
    bool m_locked = false;
    InteractableScriptHook* m_script = nullptr;
};

// A block the player pushes or pulls over its grid, one cell at a time ("pushable"). It says it is an object
// to push, hands the player the test that places it, tells whether its next cell is free and moves there
// when the player's push or pull animation says so. A block that belongs to a push grid asks the grid
// before it moves and tells it how the move went; the grid may drop it out or hand it to another grid. A
// dropped block falls straight down, through everything, until it has fallen the drop distance.
class PushableBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "pushable";
    static constexpr int32_t kPushType = 13;
    // The move values: away from the mover, toward it.
    static constexpr int32_t kAway = 0;
    static constexpr int32_t kToward = 2;
    // The height above the block's feet at which its way is checked.
    static constexpr float kCheckHeight = 12.0f;
    // How far a dropped block falls before it rests: some twenty crate cells, out of sight below any floor.
    static constexpr float kDropDistance = 1000.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;

    bool HandleCreatureType(CreatureTypeMsg& msg) override;
    bool HandleInteractTest(InteractTestMsg& msg) override;
    bool HandleStartInteract(StartInteractMsg& msg) override;
    // One step of a dropped block's fall, under the pull thrown and falling bodies feel.
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Free when the cell next to the block, away from the mover (or toward it) is clear and the block's
    // grid allows the move.
    bool HandleGridMoveQuery(GridMoveQueryMsg& msg) override;
    // One cell away (value 0) or toward (2) the player.
    bool HandlePushPull(PushPullMsg& msg) override;
    // Joins the grid of the message when the grid takes it.
    bool HandleGridMembership(GridMembershipMsg& msg) override;
    // Passed on by its grid: drops out of every grid (its collision off, and it falls), or joins the other
    // grid at the cell it stands on there.
    bool HandleRemovePushableFromGrid(RemovePushableFromGridMsg& msg) override;

    // The step of the block's cell for a mover, along the grid axis nearest to the line from the mover;
    // no step when the mover stands on it.
    struct Step {
        int32_t x = 0;
        int32_t y = 0;
    };
    Step StepFor(const Creature& mover, int32_t value) const;
    // The block's next cell for a mover: its position moved by the step.
    vyk::Vec3 NextCell(const Creature& mover, int32_t value) const;
    // Whether the way from the block to the cell is clear.
    bool IsCellClear(const vyk::Vec3& cell) const;
    const PushableTune& Tune() const { return m_tune; }
    Creature* Grid() const { return m_grid.Get(); }
    bool IsFalling() const { return m_falling; }

private:
    // Whether the block's grid lets it take the step; true without a grid.
    bool GridAllows(Creature& mover, int32_t value, const Step& step) const;
    // Starts the fall, putting the block on the per-frame list when it is not there; a fall already under
    // way goes on.
    void StartFall(Creature& block);

    PushableTune m_tune;
    vyk::TargetTest m_targetTest;
    WeakCreature m_grid;
    bool m_falling = false;
    // Units a second, downwards.
    float m_fallSpeed = 0.0f;
    float m_fallen = 0.0f;
    // Whether the fall put the block on the per-frame list: only then does its rest take it off again.
    bool m_listedForFall = false;
};
