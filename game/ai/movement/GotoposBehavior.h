#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

class PlanPath;

// How close a walk must come: the arrival radius (below 6 counts as 6; above 0 it also trims the route)
// and how far from the goal a partial route may end and still be walked.
struct GotoposRange {
    float tolerance;
    float maxMiss;
};
// What most callers pass.
inline constexpr GotoposRange kDefaultGotoposRange{0.0f, 60.0f};

// "gotopos": where to go and how. A given route is taken over: its end is the goal, and the behaviour frees
// it when it does not walk it, and at its end. The record never frees the route.
struct GotoposInitData : ActorInitData {
    // Arrival modes.
    static constexpr uint32_t kArrive = 0;
    static constexpr uint32_t kArriveAndFace = 1;

    GotoposInitData(ActorStateData* state, const vyk::Vec3& goal, const vyk::String& animName, uint32_t mode,
                    float heading, const GotoposRange& range, uint32_t routeOption);
    GotoposInitData(ActorStateData* state, const vyk::String& animName, PlanPath* route, const GotoposRange& range,
                    uint32_t routeOption);

    vyk::Vec3 goal;
    vyk::String animName;
    uint32_t mode = kArrive;
    // Radians, the heading to turn to in kArriveAndFace.
    float heading = 0.0f;
    float tolerance = 0.0f;
    float maxMiss = 60.0f;
    // 2 skips the planner's direct walker search; 0 refines the route a step a frame while it is walked.
    uint32_t routeOption = 0;
    PlanPath* route = nullptr;
};

// "gotopos_lowlevel": the route being walked (not owned) and the animation to walk in.
struct GotoposLowlevelInitData : ActorInitData {
    GotoposLowlevelInitData(ActorStateData* state, PlanPath* route, const vyk::String& animName)
        : ActorInitData(state), route(route), animName(animName)
    {
    }
    PlanPath* route;
    vyk::String animName;
};

// A walk to a position over a planned route.
class GotoposBehavior : public ActorBehavior {
public:
    // Plans a new route to the goal (restricted around the creature when asked) and walks it.
    virtual bool Replan(const vyk::Vec3& goal, bool restricted) = 0;
};

// Plans a route on the region's graph and walks it leg by leg: plain and step legs with the low-level
// walker, door legs with "usedoor". It holds while crowd control says so (at most 10 s), re-plans when moved
// while suspended and may turn to a heading on arrival. While it walks the creature has no polywalker and
// the alternate collision masks; suspension and the end put both back.
class RealGotoposBehavior : public GotoposBehavior {
public:
    static constexpr const char* kBehaviorName = "gotopos";
    static constexpr float kMinTolerance = 6.0f;
    static constexpr float kGoalProbeUp = 36.0f;
    static constexpr float kGoalProbeDown = 192.0f;
    static constexpr uint32_t kGoalProbeMask = 0x600;
    static constexpr float kFacedEnough = 0.05f;
    static constexpr float kTurnRate = 3.0f;
    // A partial route must end at least this much closer to the goal than the creature stands.
    static constexpr float kPartialGain = 12.0f;
    static constexpr float kMaxHold = 10.0f;
    static constexpr float kHoldSpeed = 50.0f;
    // Points closer than this are looked past for the direction of the walk.
    static constexpr float kLookPast = 24.0f;
    static constexpr float kReplanMove = 36.0f;

    using GotoposBehavior::Replan;

    ~RealGotoposBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleMsg(vyk::Msg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleCrowdControlInstructions(CrowdControlInstructionsMsg& msg) override;
    bool HandleSuspend(SuspendMsg& msg) override;
    bool HandleResume(ResumeMsg& msg) override;

    bool Replan(const vyk::Vec3& goal, bool restricted) override;
    virtual bool OnGetDesiredVel(GetDesiredVelMsg& msg);
    // The unit direction to the route's current point, or to the first point past kLookPast; zero without
    // a route or on the point.
    virtual void GetMoveDirection(vyk::Vec3& out);
    virtual bool PlanRoute(const vyk::Vec3& goal, bool restricted);
    virtual void StartNextLeg();

    uint32_t Failed() const { return failed; }
    PlanPath* CurrentRoute() const { return currentRoute; }
    const vyk::Vec3& Goal() const { return record.goal; }
    float Tolerance() const { return record.tolerance; }
    float CrowdFactor() const { return crowdFactor; }
    bool MasksSwitched() const { return masksSwitched; }
    // Microseconds spent planning routes, summed over every gotopos.
    static uint64_t PlanningMicroseconds();

private:
    void ProbeGoal(vyk::Vec3& goal) const;
    void StartWalking();
    void StartFacing();
    void Arrive();
    // Gives the creature its walker back at its position and the standard masks.
    void RestoreWalker();
    void FreeRoute();

    GotoposInitData record{nullptr, vyk::Vec3(), vyk::String(), 0, 0.0f, kDefaultGotoposRange, 0};
    PlanPath* currentRoute = nullptr;
    float crowdFactor = 1.0f;
    float waitTime = 0.0f;
    uint32_t failed = 0;
    bool masksSwitched = false;
    vyk::Vec3 suspendPosition;
};

// Walks the creature along a route behind a look-ahead point (the carrot) that the walk animation's root
// motion drives, on a 12-unit leash behind it, turning towards it at a speed-dependent rate. It stops at
// the route's end or at a leg it does not walk (a door).
class GotoposLowlevelBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "gotopos_lowlevel";
    static constexpr float kLeash = 12.0f;
    static constexpr float kLookAngle = 0.5235988f;
    static constexpr float kTurnInPlace = 0.7853982f;
    static constexpr float kTurnRate = 5.0f;
    static constexpr int32_t kMaxLookAheadSteps = 15;

    ~GotoposLowlevelBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleCrowdControlInstructions(CrowdControlInstructionsMsg& msg) override;
    bool HandleSuspend(SuspendMsg& msg) override;
    // Units a second covered in the last step.
    virtual float GetSpeed() { return speed; }

    const vyk::Vec3& Carrot() const { return carrot; }
    float SpeedFactor() const { return speedFactor; }
    bool RouteEnded() const { return routeEnded != 0; }

private:
    void AdvanceCarrot(float distance);
    void LookAhead(float distance);
    // One step of t seconds of walk time; true when the walk is over.
    bool Step(float t);

    PlanPath* route = nullptr;
    vyk::String animName;
    vyk::Vec3 carrot;
    vyk::Vec3 foot;
    float speed = 0.0f;
    float speedFactor = 1.0f;
    float savedLookAngle = 0.0f;
    uint32_t routeEnded = 0;
    bool done = false;
};

// The failure word of a gotopos (1 no route), 2 for any other behaviour or none.
uint32_t GetGotoposFailure(vyk::Behavior* behavior);
// The route a gotopos walks, else null.
PlanPath* GetGotoposRoute(vyk::Behavior* behavior);
