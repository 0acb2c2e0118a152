#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

class PlanPath;

namespace malrek {

// The record the recovery from a charm is entered with: whether the charm ended at once.
struct PostCharmInitData {
    MalrekState* state;
    int32_t word;
    bool endImmediate;
};

// The charm's cast ("b_charmselectfinish"): the cast animation on the creature aimed at, then the charm
// itself; with nothing aimed at the player aims again.
class CharmSelectFinishBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kCastAnim = 157;
    static constexpr int32_t kCastReaction = 4;

    ~CharmSelectFinishBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleHudSelectionChanged(HudSelectionChangedMsg& msg) override;
};

// The charm ("b_charm"): asks the selected creature to accept the charm and, while it is charmed, ends it
// when the creature strays charmRange from where it stood, leaves its region, dies, or the player is hit
// or changes gift. The band and haze it keeps in the player state are what the HUD shows. A refused charm
// goes back to aiming on the next frame; whichever way it ends, the charm gift's use ends with it.
class CharmBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kCharmAnim = 158;
    static constexpr int32_t kCharmReaction = 2;
    // The reactions the creature is asked for: the attempt and the release.
    static constexpr int32_t kCharmAttempt = 2;
    static constexpr int32_t kCharmReleased = 3;
    // The creature state that cannot be charmed, and the events of a creature dying and dead.
    static constexpr int32_t kBusyState = 20;
    static constexpr int32_t kDyingEvent = 24;
    static constexpr int32_t kDeadEvent = 25;
    // A creature whose region no longer touches a sphere this large around it has left the region.
    static constexpr float kRegionRadius = 10.0f;
    // The camera's flight back to the player.
    static constexpr float kCameraRunway = 300.0f;
    // The debug path is planned again this often, or after this long when none was found.
    static constexpr float kPathRefresh = 1.0f;
    static constexpr float kPathRetry = 5.0f;

    ~CharmBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    // Being hit ends the charm first, then the hit is taken as anywhere.
    bool HandleGetHit(GetHitMsg& msg) override;
    bool HandleInterestingEvent(InterestingEventMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;
    bool HandleCinematicFinishing(CinematicFinishingMsg& msg) override;
    bool HandleCharmedCanInteract(CharmedCanInteractMsg& msg) override;
    bool HandleEndCharm(EndCharmMsg& msg) override;
    bool HandleHudSelectionChanged(HudSelectionChangedMsg& msg) override;

    float pathTimer = 0.0f;
    bool pathValid = false;
    PlanPath* debugPath = nullptr;
    vyk::Vec3 charmOrigin;
    bool ending = false;
    bool notInCinematic = true;
    vyk::BehaviorCreator pendingCreator = nullptr;
    void* pendingRecord = nullptr;
    bool endImmediate = false;

private:
    // Asks the player's behaviours to end the charm.
    void EndCharm();
    // Aiming starts again on the next frame.
    void Refuse();
    void UpdateRange(Creature* charmed);
};

// The recovery after a charm ("b_postcharm"): its animation, then the player is readied.
class PostCharmBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kRecoveryAnim = 159;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// Shows a line about the gifts on the screen, unless the monster prints are switched off.
void ShowGiftNote(const char* format, ...) __attribute__((format(printf, 1, 2)));

vyk::Behavior* CreateCharmSelectFinishBehavior();
vyk::Behavior* CreateCharmBehavior();
vyk::Behavior* CreatePostCharmBehavior();

} // namespace malrek
