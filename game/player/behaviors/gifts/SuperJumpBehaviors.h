#pragma once

#include "game/player/behaviors/PlayerBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <vector>

struct MalrekTuning;
namespace vyk {
class Collideable;
class ParticleEffect;
struct ProbeResult;
} // namespace vyk

namespace malrek {

// The parabola of a super jump: the launch velocity, the constant acceleration and the flight's duration.
struct SuperJumpArc {
    vyk::Vec3 launchVelocity;
    vyk::Vec3 gravity;
    float flightTime = 0.0f;
};

// The record the flight is entered with: where it lands, its arc and the creature it was aimed at (null for
// none).
struct SuperJumpInitData {
    MalrekState* state;
    int32_t word;
    vyk::Vec3 target;
    vyk::Vec3 launchVelocity;
    vyk::Vec3 gravity;
    float flightTime;
    Creature* targetCreature;
};

// The record the landing is entered with: where the flight ended.
struct SuperJumpLandInitData {
    MalrekState* state;
    int32_t word;
    vyk::Vec3 target;
};

// What the super jump's behaviours share: the arc through a landing point and the test of the body's flight
// along it.
class SuperJumpBaseBehavior : public MalrekBehavior {
public:
    // TestPath's answers.
    enum PathResult : int32_t { kPathClear, kPathFloor, kPathWall, kPathCeiling, kPathImbedded };
    // A landing point nearer than this horizontally has no arc: its flight would last no time.
    static constexpr float kMinArcDistance = 0.01f;
    // The path test's first step, its steps after that, and how much of the flight's end it leaves untested.
    static constexpr float kFirstStep = 0.02f;
    static constexpr float kPathStep = 0.1f;
    static constexpr float kPathEndMargin = 0.02f;
    static constexpr uint32_t kProbeOption = 2;
    // A wall's hit is pulled back this far toward the player.
    static constexpr float kWallPullBack = 6.0f;

    // The arc from `from` through `to` at the horizontal speed, `rise` above the straight line at half its
    // time; false (the arc untouched) when `to` lies within kMinArcDistance horizontally or the speed is
    // not above 0.
    static bool SolveArc(const vyk::Vec3& from, const vyk::Vec3& to, float speed, float rise, SuperJumpArc* arc);

    // Sweeps each of the tuned body spheres along the arc from the player (see PathResult); a hit on the
    // snapped creature does not block. Of the blocking hits the earliest counts: for a wall, point is the
    // hit pulled back toward the player and lowered by the sphere's height; for a floor or ceiling the hit
    // lowered by it. pathText names what blocked.
    int32_t TestPath(const SuperJumpArc& arc, uint32_t mask, Creature* snapped, vyk::Vec3* point);

    // One sphere the path test swept, kept while the debug flag "show superjump debug stuff" is on.
    struct DebugSphere {
        vyk::Vec3 centre;
        float radius;
        vyk::Vec4 colour;
    };
    std::vector<DebugSphere> debugSpheres;
    vyk::String pathText;
};

// Aiming the super jump ("b_superjump"): after its start animation the stick turns the player and moves the
// landing point within the tuned band, the point is tested every frame (ground, flight path, line of sight,
// room to land) and may snap to a creature near it; markers and a preview arc show it. The react rules
// launch the flight, which gets the arc solved to the point.
class SuperJumpBehavior final : public SuperJumpBaseBehavior {
public:
    static constexpr int32_t kStartAnim = 181;
    static constexpr int32_t kAimAnim = 109;
    static constexpr int32_t kReaction = 28;
    static constexpr float kHoldOff = 0.5f;
    // The ground probe starts this far above the lifted point; its mask.
    static constexpr float kGroundProbeAbove = 10.0f;
    static constexpr uint32_t kGroundMask = 96;
    // A point without ground after a grounded frame is probed once more from this many times the lift.
    static constexpr float kRegroundLift = 5.0f;
    // Steeper downward aims are refused (the z of the unit direction).
    static constexpr float kMaxDownward = -0.4f;
    static constexpr uint32_t kPathMask = 32;
    static constexpr uint32_t kSightMask = 8;
    static constexpr uint32_t kRoomMask = 32;
    // Creature snapping: the search radius around the aim, the sweeps' radius and lifts, and the timers of
    // a snap held with the stick at rest and of the pause after a snap was let go.
    static constexpr float kSnapRange = 64.0f;
    static constexpr float kSnapSweepRadius = 14.0f;
    static constexpr float kSnapSweepLow = 25.0f;
    static constexpr float kSnapSweepHigh = 55.0f;
    static constexpr uint32_t kSnapMask = 32;
    static constexpr float kSnapHold = 0.5f;
    static constexpr float kSnapPause = 0.2f;
    // The creature states that cannot be landed on: lying, crawling away, dying and dead.
    static constexpr int32_t kUntargetableStates[] = {18, 20, 24, 25};
    // The debug view keeps the player simulated every frame while the debug flag is on.
    static constexpr uint32_t kDebugCreatureFlag = Creature::kUpdateRateAlways;
    // The preview's step along its arc.
    static constexpr float kPreviewStep = 0.1f;

    // The ground probe's answers.
    enum GroundResult : int32_t { kNoGround, kGround, kRefusedGround };

    ~SuperJumpBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;
    bool HandleHudSelectionChanged(HudSelectionChangedMsg& msg) override;
    // With the debug flag "show superjump debug stuff": the path test's spheres, crosses at the wall point
    // and the target, and the aiming, path and search texts; never handles the message.
    bool HandleDraw(vyk::DrawMsg& msg) override;
    // The rules' choice is entered with the flight's record; no change for none.
    bool RunReaction(int32_t index) override;
    bool RunReactionObject(const ReactEntry* entries) override;

    // The steps of a frame.
    // The stick turns the player and moves the distance; the candidate point, and the yaw turned.
    vyk::Vec3 AimFromStick(float t, float* yawDelta);
    int32_t ProbeGround(const vyk::Vec3& point, float lift, vyk::Vec3* ground) const;
    bool IsTargetableSurface(const vyk::ProbeResult& hit) const;
    void FindTarget(float t, float* yawDelta);
    // The arc to the target and its path (kPathMask); a refused downward aim answers kPathRefused.
    static constexpr int32_t kPathRefused = -1;
    int32_t TestTrajectory();
    bool TestRoom(float lift);
    void FindTargetCreature(float t);
    void FollowTargetCreature(float t);
    void MoveMarkers(float t, float yawDelta);
    void UpdatePreview();
    // Whether the player's super jump may land on the creature.
    static bool IsSuperjumpTargetableCreature(Creature* creature, Creature* player);
    // The tuned landing room radius as first read in this run; later tunings do not change it.
    static float LandingRoomRadius(const MalrekTuning& tune);

    vyk::Vec3 target;
    SuperJumpArc arc;
    WeakCreature targetCreature;
    float retargetTimer = 0.0f;
    float retargetStart = 0.0f;
    bool blocked = false;
    bool wasBlocked = false;
    vyk::Vec3 wallPoint;
    float frameTime = 0.0f;
    float previewTime = 0.0f;
    WeakCreature markers[3];
    WeakCreature previewFlyer;
    vyk::RefCountPtr<vyk::ParticleEffect> previewEffect;
    float holdOff = kHoldOff;
    int32_t lastGroundResult = kNoGround;
    float wallTimer = 0.0f;
    uint32_t savedCreatureFlags = 0;
    // The aim's distance as the stick asks it and as the tune's limits keep it, for the debug view.
    float aimAsked = 0.0f;
    float aimDistance = 0.0f;
    vyk::String searchText;

private:
    bool ApplyChoice(vyk::BehaviorCreator creator);
    void SpawnMarkers();
    void Block(const char* why);
};

// The flight ("b_superjumping"): waits for the camera's transition, then flies the arc; at its end (or the
// attack's lead before it, aimed at a creature along a clear path) it lands or strikes. A full-screen blur
// runs while it flies.
class SuperJumpingBehavior final : public SuperJumpBaseBehavior {
public:
    static constexpr int32_t kFlightAnim = 110;
    static constexpr float kBlurAmount = 0.5f;
    static constexpr uint32_t kClearPathMask = 0x10000;
    // The reaction a creature aimed at is asked for, and the player's events of a flight and its landing.
    static constexpr int32_t kTargetedReaction = 7;
    static constexpr int32_t kFlightEvent = 9;
    static constexpr int32_t kLandedEvent = 6;

    ~SuperJumpingBehavior() override;
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleCinematicStarting(CinematicStartingMsg& msg) override;

    vyk::Vec3 target;
    SuperJumpArc arc;
    vyk::Vec3 velocity;
    float timeLeft = 0.0f;
    WeakCreature targetCreature;
    float elapsed = 0.0f;
    bool interrupted = true;
    bool pathClear = false;
    bool restoreCamera = true;
    bool entered = false;
};

// The landing ("b_superjumpland"): its animation, which a run landing may cut short.
class SuperJumpLandBehavior final : public SuperJumpBaseBehavior {
public:
    static constexpr int32_t kLandAnim = 111;
    static constexpr int32_t kRunLandAnim = 87;

    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// After the landing ("b_superjumpend"): the camera's return to following, then the player is readied.
class SuperJumpEndBehavior final : public SuperJumpBaseBehavior {
public:
    void Init(const void* initData) override;
    vyk::BehaviorCreator Kind() override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

vyk::Behavior* CreateSuperJumpBehavior();
vyk::Behavior* CreateSuperJumpingBehavior();
vyk::Behavior* CreateSuperJumpLandBehavior();
vyk::Behavior* CreateSuperJumpEndBehavior();

} // namespace malrek
