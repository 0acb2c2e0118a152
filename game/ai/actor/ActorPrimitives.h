#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

// "actorplayanim": the animation to play (the form animation@creature is allowed) and how many times it
// must reach its end (0 or less: for ever).
struct ActorPlayAnimationInitData : ActorInitData {
    ActorPlayAnimationInitData(ActorStateData* state, const vyk::String& animName, int32_t playCount)
        : ActorInitData(state), animName(animName), playCount(playCount)
    {
    }
    vyk::String animName;
    int32_t playCount;
};

// Plays one animation with its root motion the given number of times, or for ever. An animation that does
// not start leaves the behaviour waiting five seconds before it finishes, so that a script that starts it
// again does not spin. A suspension keeps the animation machines' input values, which a resumption writes
// back when the state record asks for it.
class ActorPlayAnimBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "actorplayanim";
    static constexpr int32_t kMachineCount = 16;
    static constexpr float kFailedWait = 5.0f;

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleSuspend(SuspendMsg& msg) override;
    bool HandleResume(ResumeMsg& msg) override;

    int32_t PlayCount() const { return m_playCount; }
    const float* SavedAnimValues() const { return m_savedAnimValues; }

private:
    vyk::String m_animName;
    int32_t m_playCount = 0;
    float m_savedAnimValues[kMachineCount] = {};
};

// "actorface": turns toward the point (facePoint) or to the heading, at the rate in radians a second.
struct ActorFaceInitData : ActorInitData {
    explicit ActorFaceInitData(ActorStateData* state = nullptr) : ActorInitData(state) {}
    vyk::Vec3 point;
    float heading = 0.0f;
    float turnRate = 0.0f;
    bool facePoint = false;
};

// Turns the creature in place while its animation plays on without moving it; the head stops looking
// meanwhile and its look mode and blend time come back when the turn ends.
class ActorFaceBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "actorface";
    static constexpr float kFaceBlendTime = 0.1f;
    // What the blend time is put back to when the creature had no look handle.
    static constexpr float kDefaultBlendTime = 0.5f;

    ~ActorFaceBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;

private:
    int32_t m_savedLookMode = 0;
    float m_savedBlendTime = kDefaultBlendTime;
};

// "idle": stands the creature in its "idle" animation until its parent replaces it.
class IdleBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "idle";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
};

// "look": the animation to play and for how long, in seconds.
struct LookInitData : ActorInitData {
    LookInitData(ActorStateData* state, const vyk::String& animName, float duration)
        : ActorInitData(state), animName(animName), duration(duration)
    {
    }
    vyk::String animName;
    float duration;
};

// Plays an animation, again and again, for the time while the head glances 60 degrees to one side, after
// a quarter of the time to the other, and after three quarters looks ahead again.
class LookBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "look";
    static constexpr float kGlanceAngle = 1.0471976f;

    ~LookBehavior() override;
    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    // The head looks the angle (radians) off the creature's heading.
    virtual void GlanceAt(float angle);

    uint32_t Phase() const { return m_phase; }
    int32_t GlanceSide() const { return m_glanceSide; }

private:
    void StartPlay();

    float m_duration = 0.0f;
    vyk::String m_animName;
    float m_elapsed = 0.0f;
    int32_t m_glanceSide = 1;
    // 0 the first glance, 1 the second, 2 looking ahead.
    uint32_t m_phase = 0;
};

// Registers the actor behaviours and the AI top level under their names; nothing without a behaviour
// manager.
void RegisterActorBehaviors();
