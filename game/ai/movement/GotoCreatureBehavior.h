#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/movement/GotoposBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykScene/query/ViewVolume.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

// "gotocreature": whom to reach and how. trackFlags bit 0 tracks the target by sight; bit 1 stops at once
// when the target is lost while still noticeable.
struct GotoCreatureInitData : ActorInitData {
    static constexpr uint32_t kTrackBySight = 0x1;
    static constexpr uint32_t kStopWhenLostNoticeable = 0x2;

    explicit GotoCreatureInitData(ActorStateData* state = nullptr) : ActorInitData(state) {}
    Creature* target = nullptr;
    uint32_t trackFlags = 0;
    // Where the target is believed to be at the start.
    vyk::Vec3 targetPosition;
    float arriveDistance = 0.0f;
    vyk::String animName;
    // Handed to the sight test unchanged.
    vyk::SenseSettings sightTest;
};

// What goto creature came to, for the behaviour that started it.
struct GotoCreatureResult {
    uint32_t status = 0;
    vyk::Vec3 trackedPosition;
    // Horizontal unit vector away from where the target was tracked towards where it was last reliably
    // seen; zero when the positions lie too close together.
    vyk::Vec3 fleeDirection;
};

// Follows another creature over gotopos: re-plans as the target moves, tracks it by sight when asked and
// reports whether it reached, lost or failed to reach it. A target that vanishes ends it with status 1.
class GotoCreatureBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "gotocreature";
    enum Status : uint32_t { kTracking = 0, kLost = 1, kLostNoticeable = 2, kFailed = 3 };
    static constexpr float kSightInterval = 0.125f;
    static constexpr float kNoticeable = 0.75f;
    static constexpr float kLostAfter = 0.5f;
    static constexpr float kLostDistance = 120.0f;
    static constexpr float kReliableTime = 0.25f;
    static constexpr float kReliableDistance = 60.0f;
    static constexpr float kReplanInterval = 0.25f;
    static constexpr float kReplanMove = 36.0f;
    static constexpr float kLeadTime = 0.33f;
    static constexpr float kMaxLead = 24.0f;
    static constexpr float kRegionReach = 10.0f;
    static constexpr float kToleranceShortfall = 36.0f;
    static constexpr float kMinTolerance = 24.0f;
    static constexpr float kArrivedNear = 60.0f;
    static constexpr float kFleeThreshold = 12.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

    GotoCreatureResult Result() const;
    const vyk::Vec3& PlannedFor() const { return plannedFor; }
    const vyk::Vec3& ReliablePosition() const { return reliablePosition; }

private:
    void Track(float dt);
    // False when it failed and finished.
    bool ReplanStep(float dt);
    bool RegionTouches(const vyk::Vec3& point) const;
    bool RouteCounts(const PlanPath* route, const vyk::Vec3& goal) const;
    void Fail();

    GotoCreatureInitData record;
    WeakCreature target;
    uint32_t status = kTracking;
    float sightTimer = 0.0f;
    float replanTimer = 0.0f;
    vyk::Vec3 plannedFor;
    float unseenTime = 0.0f;
    float lostTime = 0.0f;
    bool seen = true;
    bool noticeable = false;
    vyk::Vec3 lastSeenPosition;
    vyk::Vec3 trackedPosition;
    vyk::Vec3 reliablePosition;
};

// The result of a goto creature, {0, zero, zero} for any other behaviour.
GotoCreatureResult GetGotoCreatureResult(vyk::Behavior* behavior);

// "go_home": a gotopos record and the seconds to wait before walking it.
struct GoHomeInitData : GotoposInitData {
    GoHomeInitData(const GotoposInitData& walk, float waitTime) : GotoposInitData(walk), waitTime(waitTime) {}
    float waitTime;
};

// Waits, then walks home with its gotopos record.
class GoHomeBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "go_home";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

    bool Walking() const { return walking; }

private:
    GotoposInitData record{nullptr, vyk::Vec3(), vyk::String(), 0, 0.0f, kDefaultGotoposRange, 0};
    bool walking = false;
};
