#pragma once

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/jump/JumpFlight.h"
#include "vykRender/fx/CreatureShadow.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

struct WaypointList;

// Byte offsets of the dumb actor's class record (its header dumbactorTune.h): the shadow description (its
// kind word first), the two lighting scales, the head-look bone list, the head-tracking table.
namespace DumbActorRecord {
inline constexpr int32_t kShadow = 0;
inline constexpr int32_t kAmbientScale = 84;
inline constexpr int32_t kLightScale = 88;
inline constexpr int32_t kHeadLook = 92;
inline constexpr int32_t kHeadTable = 108;
inline constexpr int32_t kHeadTableRows = 4;
inline constexpr int32_t kSize = kHeadTable + 32 * kHeadTableRows;
} // namespace DumbActorRecord

// "dumbactor": the top level of a creature that only follows its script. It keeps the creature's state
// record for the light behaviours its script starts, gives the creature the shadow and lighting of its
// class record and lip-syncs its voice lines. The record is outside data: a short one reads its missing
// fields as 0, after one message naming the class.
class DumbActorBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "dumbactor";
    static constexpr int32_t kLightingMode = 3;

    vyk::String Name() override;
    void Start(const void* initData, const void* classData) override;
    bool HandleVoiceOverBegins(vyk::VoiceOverBeginsMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    // A volume lives for one tick: each end of tick casts the next one (RefreshShadowVolume).
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    // Casts a fresh shadow volume from where the creature stands, when its class asks for one (kind 2).
    virtual void RefreshShadowVolume();

    // The class record Start was given.
    const void* ClassData() const { return m_classData; }
    ActorStateData& ActorState() { return m_state; }
    const vyk::CreatureShadowDesc& ShadowDesc() const { return m_shadow; }

private:
    const void* m_classData = nullptr;
    ActorStateData m_state;
    // The class's shadow description, its computed fields filled when the shadow was made.
    vyk::CreatureShadowDesc m_shadow;
};

// "walkwaypoints_lite": the list to walk (a creature without one finishes at once) and the walk animation.
struct WalkWaypointsLiteInitData {
    const WaypointList* waypoints = nullptr;
    vyk::String animName;
};

// Walks the waypoints in straight lines, moved by its walk animation's root motion along the line (tilted
// up or down to each point) and facing each point at once. It plans nothing and tests no collision; a walk
// animation without root motion never arrives.
class WalkWaypointsLiteBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "walkwaypoints_lite";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg&) override { return false; }
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;
    // Samples dt of the animation's root motion; true when that reaches the distance to the target (the
    // creature then stays), else moves the creature by it and faces the target (heading plus the
    // difference).
    virtual bool StepTowards(float distance, float headingDifference, float dt);
    // Changes the creature to the animation state when its animation has one of the name.
    virtual void PlayAnimation(const vyk::String& name);

    const WaypointList* waypoints = nullptr;
    vyk::String animName;
    int32_t index = 0;
    vyk::Vec3 target;
    // The creature's position at the start, then each waypoint reached.
    vyk::Vec3 previousTarget;
};

// "jumptopos_lite": where to land, the takeoff angle (degrees above the horizontal), the heading after the
// jump (degrees from the jump's direction, used when setHeading) and the animations, either may be empty.
struct JumpToPosLiteInitData {
    vyk::Vec3 target;
    float takeoffAngle = 0.0f;
    float finalHeading = 0.0f;
    bool setHeading = false;
    vyk::String takeoffAnim;
    vyk::String landAnim;
};

// "jumptowaypoint_lite": a list that must hold exactly one point, and the jump as above.
struct JumpToWaypointLiteInitData {
    const WaypointList* waypoints = nullptr;
    float takeoffAngle = 0.0f;
    float finalHeading = 0.0f;
    bool setHeading = false;
    vyk::String takeoffAnim;
    vyk::String landAnim;
};

// A ballistic jump at a given takeoff angle with no state record and no walker: the creature flies, lands
// exactly on the target and plays its landing animation (moved by its root motion) to its end.
class JumpToPosLiteBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "jumptopos_lite";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg&) override { return false; }

    vyk::Vec3 target;
    // Radians.
    float takeoffAngle = 0.0f;
    vyk::String takeoffAnim;
    vyk::String landAnim;
    bool landed = false;
    jump::Flight flight;
};

// Jumps to the one point of a waypoint list through "jumptopos_lite".
class JumpToWaypointLiteBehavior : public ActorBehavior {
public:
    static constexpr const char* kBehaviorName = "jumptowaypoint_lite";

    vyk::String Name() override;
    void Init(const void* initData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg&) override { return false; }
};

// Registers the three light behaviours under their names; "dumbactor" registers itself when the program
// starts. Nothing without a behaviour manager.
void RegisterLiteBehaviors();
