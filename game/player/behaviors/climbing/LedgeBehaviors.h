#pragma once

#include "game/player/behaviors/PlayerBehavior.h"

#include <cstdint>

namespace malrek {

class MalrekTopLevelBehavior;
struct MalrekLedge;

// Hanging from a ledge caught in a fall: the player is brought to the hang distance from the wall, its
// feet the hang drop below the top, and turned to face the wall; hanging, the stick back lets go and the
// stick forward, once the hang time is over, pulls up. A ledge lost on the way drops the player, and no
// ledge is caught again for the regrab delay.
class EdgeGrabBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kReaction = 10;
    static constexpr int32_t kHangAnim = 144;
    enum Phase : int32_t { kApproaching = 0, kHanging = 1 };

    ~EdgeGrabBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    // Moves the player horizontally toward the hang distance from the wall point, at most maxStep; true
    // when the step was cut short (the distance not reached yet).
    bool MoveToHangDistance(const vyk::Vec3& wallPoint, float maxStep);
    // Turns the heading toward the wall of the normal, at most maxTurn; true while it still differs.
    bool FaceWall(const vyk::Vec3& wallNormal, float maxTurn);

    int32_t GetPhase() const { return phase; }
    float HangTimer() const { return hangTimer; }

private:
    // Approaching: placed by the ledge found again, or dropped without one.
    void Approach(float dt);
    void Hang();
    // Lets go: no ledge caught for the regrab delay, and a fall.
    void Drop();

    int32_t phase = kApproaching;
    float hangTimer = 0.0f;
};

// Pulling up onto the ledge: once the animation is over the player falls onto the top, pushed forward.
class EdgeGrabPullupBehavior final : public MalrekBehavior {
public:
    static constexpr int32_t kPullUpAnim = 145;
    // The push onto the ledge, units per second along the heading.
    static constexpr float kPushSpeed = 200.0f;

    ~EdgeGrabPullupBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// The player's shadow is off while it hangs or pulls up when the class data gives it the model shadow.
void SetHangingShadow(MalrekState* state, Creature* player, bool on);
// The end of a climb over the top: the height no longer held, the player in the air and kept airborne,
// pushed forward along its heading at the speed (units per second), its vertical speed as it is.
void ReleaseOverTheTop(MalrekState& state, MalrekTopLevelBehavior& root, const Creature& player, float speed);

vyk::Behavior* CreateEdgeGrabBehavior();
vyk::Behavior* CreateEdgeGrabPullupBehavior();

} // namespace malrek
