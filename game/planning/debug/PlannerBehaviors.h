#pragma once

#include "game/planning/walker/Polywalker.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/math/Vec4.h"

#include <cstdint>

class Creature;
class PlanPath;

// The planner's level behaviours. Two helpers shape a region's graph: a plan helper asks for its box to be
// sampled, a plan helper line lays a chain of joined nodes along its points. Three test behaviours show
// the planner at work on a placed creature: the polywalker walking the creature over the collision faces,
// the node a flee would pick, and whether the walker search joins the nearest node to the one ahead. The
// test behaviours turn the creature with the common input's channels 23 (+3 rad/s, winning) and 22.

// The init data of "planhelper": the box's size along x, y and z and the spacing of its nodes; a value
// not above 0 is taken from the creature class's record of the same layout, else from the defaults.
struct PlanHelperInitData {
    float sizeX = 0.0f;
    float sizeY = 0.0f;
    float sizeZ = 0.0f;
    float spacing = 0.0f;
};

class PlanHelperBehavior final : public vyk::CreatureBehavior {
public:
    static constexpr const char* kName = "planhelper";
    // The creature's flag word bit that marks a plan helper.
    static constexpr uint32_t kPlanHelperFlag = 0x10;
    static constexpr PlanHelperInitData kDefaults{600.0f, 600.0f, 60.0f, 180.0f};

    void Start(const void* initData, const void* classData) override;
    bool HandleMsg(vyk::Msg& msg) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

    const vyk::Vec3& HalfExtent() const { return m_halfExtent; }
    float Spacing() const { return m_spacing; }
    bool Pending() const { return m_pending; }

private:
    vyk::Vec3 m_halfExtent;
    float m_spacing = 0.0f;
    bool m_pending = false;
};

// The init data of "planhelperline" is a waypoint list (WaypointList): its points follow the creature's
// placement position.
class PlanHelperLineBehavior : public vyk::CreatureBehavior {
public:
    static constexpr const char* kName = "planhelperline";
    static constexpr uint32_t kPathFlags = 0x0E;

    ~PlanHelperLineBehavior() override;

    void Start(const void* initData, const void* classData) override;
    bool HandleMsg(vyk::Msg& msg) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    bool HandleGetWaypoints(vyk::GetWaypointsMsg& msg) override;
    // The routes between its points must be planned routes.
    bool HandleRequireValidPathsBetweenWaypoints(vyk::RequireValidPathsBetweenWaypointsMsg&) override { return true; }

    // Frees every planned path.
    virtual void ClearPaths();
    // Plans a path between each two successive points; a leg that found none keeps its place as null.
    virtual void BuildPaths();
    virtual void DrawPoints(const vyk::Vec4& color);

    const vyk::Array<vyk::Vec3>& Points() const { return m_points; }
    const vyk::Array<PlanPath*>& Paths() const { return m_paths; }
    bool Pending() const { return m_pending; }

private:
    Creature* Own() const;

    bool m_pending = false;
    vyk::Array<vyk::Vec3> m_points{vyk::AllocKind::Behaviors};
    vyk::Array<PlanPath*> m_paths{vyk::AllocKind::Behaviors};
};

class TestPolywalkerBehavior final : public vyk::CreatureBehavior {
public:
    static constexpr const char* kName = "testpolywalker";
    static constexpr uint32_t kClearanceMask = 3;
    // Units a second the creature walks forward.
    static constexpr float kSpeed = 200.0f;

    void Start(const void* initData, const void* classData) override;
    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;

    const Polywalker& Walker() const { return m_walker; }

private:
    Creature* Own() const;
    // Turns the creature so that its up axis is normal: by the rotation from up to normal, after its own.
    void TiltOnto(const vyk::Vec3& normal);

    Polywalker m_walker;
};

class TestFleeBehavior : public vyk::CreatureBehavior {
public:
    static constexpr const char* kName = "testflee";

    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    // The creature's heading grows by the turn channels' rate times dt.
    virtual void Turn(float dt);
};

class TestPlannerBehavior : public vyk::CreatureBehavior {
public:
    static constexpr const char* kName = "testplanner";
    static constexpr int32_t kCandidates = 10;

    void HandleProcess(vyk::ProcessMsg& msg) override;
    bool HandleDraw(vyk::DrawMsg& msg) override;
    virtual void Turn(float dt);
};

// The turn rate the common input asks for: +3 rad/s while channel 23 is held, else -3 while 22 is, else 0.
float PlannerTurnRate();

// Registers the five behaviours by name; the game hook's debug-behaviour registration calls it.
void RegisterPlannerBehaviors();
