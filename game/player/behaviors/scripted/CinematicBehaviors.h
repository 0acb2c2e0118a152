#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/WeakCreature.h"

#include <cstdint>
#include <memory>

class SpeechHandler;

namespace vyk {
class RefCount;
}

namespace malrek {

// What the scripted player behaviours share. The name the player gives when it takes hold of an object.
constexpr const char* kInteractorName = "malrek";
// Whether an animation step's result says the playing state or sequence ended.
bool AnimationEnded(int32_t result);
// Steps the player's animation, feet held against what it touches; true when the state or sequence ended.
bool StepAnimationEnded(MalrekBehavior& behavior, vyk::ProcessMsg& msg);
// The root's combat check suspended or resumed; nothing without a root.
void SuspendCombatTest(MalrekState* state, bool suspended);
// The sequence an object answered (an animation sequence handle) played on the player; false for none.
bool PlayAnsweredSequence(Creature* player, vyk::RefCount* sequence);

// The player taking part in a scripted cinematic: set on the ground, out of the creatures' reach and
// hits, speaking and animating as the cinematic's controllers tell it, until the cinematic finishes.
class InCinematicBehavior final : public MalrekBehavior {
public:
    static constexpr const char* kSpeechName = "bug_in_malreks_cinematic_code";
    static constexpr int32_t kSpeechControllerKind = 1;
    static constexpr const char* kIdleAnimation = "ready";
    // The ground probe: its mask, how far above and below the feet it runs, how far off the ground the
    // player may stand unmoved, and how high above the ground a moved player is put.
    static constexpr uint32_t kGroundMask = 32;
    static constexpr float kProbeAbove = 12.0f;
    static constexpr float kProbeBelow = 256.0f;
    static constexpr float kSnapTolerance = 1.0f;
    static constexpr float kPlaceAbove = 6.0f;
    // The state a moved player is put in at once, before the idle one.
    static constexpr int32_t kSnapState = 113;

    InCinematicBehavior();
    // The action lock lifted, the creatures' attacks allowed again, the speech handler gone.
    ~InCinematicBehavior() override;
    // Takes a CinematicInitData (the default record: no cinematic).
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Places the player at the message's position, turned to its heading.
    bool HandleTeleport(TeleportMsg& msg) override;
    bool HandleConversationHandshake(ConversationHandshakeMsg& msg) override;
    bool HandlePhraseHandshake(PhraseHandshakeMsg& msg) override;
    bool HandleCinematicFinishing(CinematicFinishingMsg& msg) override;

    // Sets the player on the ground below it (see the source); says so when there is none.
    void SnapToGround();
    Creature* Cinematic() const { return cinematic.Get(); }
    SpeechHandler* Speech() const { return speech.get(); }

    WeakCreature cinematic;
    std::unique_ptr<SpeechHandler> speech;
};

// Announces a cinematic's end to every other creature, then readies the player.
class PostCinematicBehavior final : public MalrekBehavior {
public:
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// The player using the interactable in reach, such as a lever: the object's animation for it (or the
// generic one), until it ends; the object's activation comes due when the animation says so.
class InteractBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kInteractState = 113;
    static constexpr int32_t kUseControl = 93;

    InteractBehavior();
    ~InteractBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // Passed on to the object last used, which runs its script.
    bool HandleActivateInteractable(ActivateInteractableMsg& msg) override;
    // While the use control is held the object's animation plays again.
    bool HandleLoopInteractionTest(LoopInteractionTestMsg& msg) override;

    Creature* Interactable() const { return m_interactable.Get(); }

    StartInteractMsg interact;

private:
    WeakCreature m_interactable;
};

// The camera's look mode: the player stands while the react rules allow it.
class LookAroundBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kReaction = 15;

    ~LookAroundBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// Free flight for finding one's way about the level: the player flies where the stick and buttons say,
// through everything, out of combat and untouched by hits.
class CheatBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kFlyState = 113;
    // Fast, up, down, and the sideways buttons.
    static constexpr int32_t kFastButton = 95;
    static constexpr int32_t kUpButton = 96;
    static constexpr int32_t kDownButton = 92;
    static constexpr int32_t kLeftButton = 99;
    static constexpr int32_t kRightButton = 93;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleGetHit(GetHitMsg& msg) override;
    // The move of one frame in the player's own frame (forward, left, up), before the scale by dt.
    vyk::Vec3 LocalMotion() const;
};

vyk::Behavior* CreateInCinematicBehavior();
vyk::Behavior* CreatePostCinematicBehavior();
vyk::Behavior* CreateInteractBehavior();
vyk::Behavior* CreateLookAroundBehavior();
vyk::Behavior* CreateCheatBehavior();

} // namespace malrek
