/*
 * Gives the planner's debug creatures their per-tick work and their debug shapes. The two helper
 * behaviours record their box or points in Start and set a pending flag; the next process message
 * hands the data to PlanningGraphBuilder once and clears the flag. The test behaviours turn their
 * creature in the process message by PlannerTurnRate, and two of them query the graph afresh in
 * each draw message. The polywalker test instead keeps a walker whose position drives the
 * creature.
 */
#include "game/planning/debug/PlannerBehaviors.h"

#include "game/planning/PlannerFlags.h"
#include "game/planning/data/PlanningGraphBuilder.h"
#include "game/planning/debug/PlannerDraw.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/walker/WalkerSearch.h"
#include "game/script/natives/ValueTypes.h"
#include "vykInput/common/CommonInput.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/Matrix.h"

#include <cmath>

namespace {

using vyk::Vec3;
using vyk::Vec4;

constexpr Vec4 kYellow{1, 1, 0, 1};
constexpr Vec4 kBlue{0, 0, 1, 1};
constexpr Vec4 kRed{1, 0, 0, 1};
constexpr Vec4 kPurple{0.5f, 0, 1, 1};
constexpr float kPi = 3.14159265f;
constexpr int32_t kTurnUp = 23;
constexpr int32_t kTurnDown = 22;
constexpr float kTurnSpeed = 3.0f;
constexpr float kFleePointReach = 480.0f;
constexpr float kMarkerSize = 1.5f;
constexpr float kLinePointSize = 0.3f;
constexpr Vec3 kLinePointDrop{0, 0, -2};
constexpr Vec3 kWalkRaise{0, 0, 1};

Creature* CreatureOf(const vyk::Behavior& behavior)
{
    return static_cast<Creature*>(behavior.GetCreature());
}

// An angle wrapped into (-pi, pi].
float Wrapped(float angle)
{
    // Loops because TurnCreature adds to the heading without wrapping it: a bearing of 3.0 less a
    // heading of -3.0 gives 6.0, which comes back as about -0.28.
    while (angle > kPi)
        angle -= 2.0f * kPi;
    while (angle <= -kPi)
        angle += 2.0f * kPi;
    return angle;
}

void TurnCreature(Creature* creature, float dt)
{
    if (!creature)
        return;
    Vec3 rotation = creature->Rotation();
    rotation.z += PlannerTurnRate() * dt;
    creature->SetPosRot(creature->Position(), rotation);
}

// A value not above 0, NaN included, yields the fallback, so 0 in a record means unset rather than
// a size of nothing.
float ValueOr(float value, float fallback)
{
    return value > 0.0f ? value : fallback;
}

} // namespace

float PlannerTurnRate()
{
    const CommonInput* input = CommonInput::Instance();
    if (!input)
        return 0.0f;
    if (input->Digital(kTurnUp) & vyk::kChannelDown)
        return kTurnSpeed;
    if (input->Digital(kTurnDown) & vyk::kChannelDown)
        return -kTurnSpeed;
    return 0.0f;
}

void PlanHelperBehavior::Start(const void* initData, const void* classData)
{
    const PlanHelperInitData given = initData ? *static_cast<const PlanHelperInitData*>(initData) : PlanHelperInitData{};
    const PlanHelperInitData& defaults = classData ? *static_cast<const PlanHelperInitData*>(classData) : kDefaults;
    // Each field falls through on its own, so one record may set some sizes and leave the rest.
    // With an init sizeX of 0 and a class sizeX of 400 the half extent is 200; with neither record
    // it is 600 * 0.5 = 300.
    m_halfExtent = Vec3{ValueOr(given.sizeX, ValueOr(defaults.sizeX, kDefaults.sizeX)),
                        ValueOr(given.sizeY, ValueOr(defaults.sizeY, kDefaults.sizeY)),
                        ValueOr(given.sizeZ, ValueOr(defaults.sizeZ, kDefaults.sizeZ))} *
                   0.5f;
    m_spacing = ValueOr(given.spacing, ValueOr(defaults.spacing, kDefaults.spacing));
    // Start leaves the graph alone; HandleProcess samples the box around wherever the creature
    // stands by then. A second Start queues the expansion again.
    m_pending = true;
    if (Creature* creature = CreatureOf(*this))
        creature->SetFlags(kPlanHelperFlag);
}

bool PlanHelperBehavior::HandleMsg(vyk::Msg& msg)
{
    if (msg.Name() == PlanHelperGetBBoxMsg::ClassName()) {
        auto& ask = static_cast<PlanHelperGetBBoxMsg&>(msg);
        ask.halfExtent = m_halfExtent;
        ask.spacing = m_spacing;
        return true;
    }
    return vyk::CreatureBehavior::HandleMsg(msg);
}

void PlanHelperBehavior::HandleProcess(vyk::ProcessMsg&)
{
    Creature* creature = CreatureOf(*this);
    // Without a creature the flag stays set, so the expansion is tried again at the next process
    // message.
    if (!m_pending || !creature)
        return;
    PlanningGraphBuilder::ExpandAreaFor(creature, creature->Position(), m_halfExtent, m_spacing);
    m_pending = false;
}

bool PlanHelperBehavior::HandleDraw(vyk::DrawMsg&)
{
    const Creature* creature = CreatureOf(*this);
    if (!creature || !PlannerFlag(PlannerDebugFlag::DrawPlanHelpers))
        return true;
    PlannerDraw::Box(creature->Position(), kYellow, m_halfExtent.x, m_halfExtent.y, m_halfExtent.z);
    return false;
}

// The paths are raw pointers owned by this object. ClearPaths is virtual, but called from here it
// runs this class's version, not an override in a derived class.
PlanHelperLineBehavior::~PlanHelperLineBehavior()
{
    ClearPaths();
}

Creature* PlanHelperLineBehavior::Own() const
{
    return CreatureOf(*this);
}

void PlanHelperLineBehavior::Start(const void* initData, const void*)
{
    m_pending = true;
    m_points.Clear();
    if (Creature* creature = Own()) {
        creature->SetFlags(PlanHelperBehavior::kPlanHelperFlag);
        // The creature's start position becomes point 0, so a list of 3 waypoints gives 4 points
        // and 3 legs.
        m_points.Add(creature->StartPosition());
    }
    const auto* list = static_cast<const WaypointList*>(initData);
    for (uint32_t i = 0; list && list->points && i < list->count; ++i)
        m_points.Add(list->points[i]);
}

bool PlanHelperLineBehavior::HandleMsg(vyk::Msg& msg)
{
    if (msg.Name() == PlanHelperGetNodeSeriesMsg::ClassName()) {
        auto& ask = static_cast<PlanHelperGetNodeSeriesMsg&>(msg);
        ask.count = m_points.Count();
        // The asker gets a pointer into m_points, not a copy, so it holds only until Start refills
        // the array.
        ask.points = m_points.IsEmpty() ? nullptr : m_points.begin();
        return true;
    }
    return vyk::CreatureBehavior::HandleMsg(msg);
}

bool PlanHelperLineBehavior::HandleGetWaypoints(vyk::GetWaypointsMsg& msg)
{
    msg.count = m_points.Count();
    msg.points = m_points.IsEmpty() ? nullptr : m_points.begin();
    return true;
}

void PlanHelperLineBehavior::HandleProcess(vyk::ProcessMsg&)
{
    if (!m_pending)
        return;
    PlanningGraphBuilder::AddNodeSeriesFor(Own(), m_points.Count(), m_points.IsEmpty() ? nullptr : m_points.begin());
    BuildPaths();
    m_pending = false;
}

void PlanHelperLineBehavior::ClearPaths()
{
    for (PlanPath* path : m_paths) {
        if (path) {
            path->ClearPoints();
            delete path;
        }
    }
    m_paths.Clear();
}

void PlanHelperLineBehavior::BuildPaths()
{
    ClearPaths();
    // Leg i - 1 runs from point i - 1 to point i, and the last point isn't joined back to the
    // first. Fewer than two points give no legs.
    for (int32_t i = 1; i < m_points.Count(); ++i)
        m_paths.Add(PlanPath::CreateToPoint(Own(), m_points[i - 1], m_points[i], kPathFlags, nullptr, nullptr));
}

void PlanHelperLineBehavior::DrawPoints(const Vec4& color)
{
    for (const Vec3& point : m_points)
        PlannerDraw::Pyramid(point + kLinePointDrop, color, kLinePointSize);
}

bool PlanHelperLineBehavior::HandleDraw(vyk::DrawMsg&)
{
    if (!PlannerFlag(PlannerDebugFlag::DrawPlanHelpers))
        return true;
    DrawPoints(kYellow);
    for (const PlanPath* path : m_paths) {
        if (path)
            path->DebugDraw(kYellow);
    }
    return false;
}

Creature* TestPolywalkerBehavior::Own() const
{
    return CreatureOf(*this);
}

void TestPolywalkerBehavior::Start(const void*, const void*)
{
    Creature* creature = Own();
    if (creature && m_walker.Start(creature, creature->Position(), kClearanceMask))
        TiltOnto(m_walker.GetFaceNormal());
}

void TestPolywalkerBehavior::TiltOnto(const Vec3& normal)
{
    Creature* creature = Own();
    // Up cross a unit normal points along the axis of the tilt, and its length is the sine of the
    // angle: normal (0.6, 0, 0.8) gives axis (0, 0.6, 0) and length 0.6, an angle of about 0.64
    // rad.
    const Vec3 axis = Vec3{0, 0, 1}.Cross(normal);
    const float length = axis.Length();
    // A normal straight up or down leaves no axis, and scaling by 1 / length below would divide by
    // zero.
    if (!creature || length <= 0.0f)
        return;
    // Rounding may push the length just past 1, for which asin returns NaN.
    float angle = std::asin(std::fmin(length, 1.0f));
    // asin stops at a quarter turn, so a downward normal needs the supplement: (0.6, 0, -0.8) also
    // has length 0.6, but its angle is pi - 0.64, about 2.50 rad.
    if (normal.z < 0.0f)
        angle = kPi - angle;
    vyk::Matrix current;
    current.SetEuler(creature->Rotation());
    vyk::Matrix tilt;
    tilt.SetAxisAngle(axis * (1.0f / length), angle);
    vyk::Matrix turned;
    turned.Multiply(tilt, current);
    Vec3 rotation;
    rotation.SetEulerFromMatrix(turned);
    creature->SetPosRot(creature->Position(), rotation);
}

void TestPolywalkerBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = Own();
    if (!creature || !m_walker.IsWalking())
        return;
    const Vec3 normal = m_walker.GetFaceNormal();
    vyk::Matrix current;
    current.SetEuler(creature->Rotation());
    vyk::Matrix turn;
    // Turning about the face normal instead of the world's z keeps the creature's tilt to the face
    // while it turns. At 3 rad/s and a dt of 0.05 this is 0.15 rad.
    turn.SetAxisAngle(normal, PlannerTurnRate() * msg.dt);
    vyk::Matrix turned;
    turned.Multiply(turn, current);
    Vec3 rotation;
    rotation.SetEulerFromMatrix(turned);
    creature->SetPosRot(creature->Position(), rotation);

    Vec3 forward;
    turned.RotateVector({1, 0, 0}, &forward);
    const Vec3 target = creature->Position() + forward * (kSpeed * msg.dt);
    const Vec3 toward = target - m_walker.Position();
    // The walker gets a horizontal unit direction but the full 3D distance: an offset of (3, 0, 4)
    // becomes direction (1, 0, 0) and distance 5. A purely vertical offset has no direction to
    // normalize and is skipped.
    const Vec3 flat{toward.x, toward.y, 0.0f};
    if (flat.Length() > 0.0f)
        m_walker.Walk(flat.Normalized(), toward.Length());
    // The creature is placed where the walker ended, not at target, so what stops the walker stops
    // the creature too.
    creature->SetPosRot(m_walker.Position(), creature->Rotation());
    const Vec3 now = m_walker.GetFaceNormal();
    // normal was read before the walk, so a difference means that the step ended on a face with
    // another slope.
    if (now.x != normal.x || now.y != normal.y || now.z != normal.z)
        TiltOnto(now);
}

bool TestPolywalkerBehavior::HandleDraw(vyk::DrawMsg&)
{
    m_walker.DebugDraw();
    return false;
}

void TestFleeBehavior::Turn(float dt)
{
    TurnCreature(CreatureOf(*this), dt);
}

void TestFleeBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Turn(msg.dt);
}

bool TestFleeBehavior::HandleDraw(vyk::DrawMsg&)
{
    Creature* creature = CreatureOf(*this);
    PlanningGraph* graph = PlanningGraph::ForCreature(creature);
    const int32_t nearest = graph ? graph->NearestNode(creature->Position()) : -1;
    if (nearest == -1)
        return false;
    PlannerDraw::Pyramid(graph->NodePosition(nearest), kBlue, kMarkerSize);
    const float heading = creature->Rotation().z;
    const Vec3 fleePoint = creature->Position() + Vec3{std::cos(heading), std::sin(heading), 0} * kFleePointReach;
    PlannerDraw::Pyramid(fleePoint, kRed, kMarkerSize);
    const int32_t best = graph->BestNodeToward(nearest, fleePoint, false);
    // Larger than the 1.5 of the other markers, so the purple one still shows around the blue when
    // both are the same node.
    if (best != -1)
        PlannerDraw::Pyramid(graph->NodePosition(best), kPurple, 2.0f);
    return false;
}

void TestPlannerBehavior::Turn(float dt)
{
    TurnCreature(CreatureOf(*this), dt);
}

void TestPlannerBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Turn(msg.dt);
}

bool TestPlannerBehavior::HandleDraw(vyk::DrawMsg&)
{
    Creature* creature = CreatureOf(*this);
    PlanningGraph* graph = PlanningGraph::ForCreature(creature);
    const int32_t nearest = graph ? graph->NearestNode(creature->Position()) : -1;
    if (nearest == -1)
        return false;
    int32_t candidates[kCandidates];
    const int32_t count = graph->NearestNodes(nearest, kCandidates, candidates);
    const Vec3& at = creature->Position();
    const float heading = creature->Rotation().z;
    int32_t chosen = -1;
    float least = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const Vec3& to = graph->NodePosition(candidates[i]);
        // Bearings are taken from the creature, not from the nearest node.
        const float off = std::fabs(Wrapped(std::atan2(to.y - at.y, to.x - at.x) - heading));
        // The test for -1 takes the first candidate whatever its angle, which is why least may
        // start at 0; of equal angles the earlier one wins.
        if (chosen == -1 || off < least) {
            chosen = candidates[i];
            least = off;
        }
    }
    if (chosen == -1)
        return false;
    RoutePoints walk(vyk::AllocKind::PlannerEci);
    const bool reached = WalkerSearch(graph->NodePosition(nearest), graph->NodePosition(chosen), walk, false, creature,
                                      PlanningGraph::kReachableMask, nullptr);
    // After a failed search, whatever points walk holds are still drawn, in red.
    const Vec4& color = reached ? kBlue : kRed;
    PlannerDraw::Pyramid(graph->NodePosition(nearest), color, kMarkerSize);
    PlannerDraw::Pyramid(graph->NodePosition(chosen), color, kMarkerSize);
    vyk::Array<Vec3> line(vyk::AllocKind::Planner);
    for (const RoutePoint& point : walk)
        line.Add(point.position + kWalkRaise);
    PlannerDraw::Polyline(line, color);
    return false;
}

void RegisterPlannerBehaviors()
{
    vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance();
    if (!behaviors)
        return;
    behaviors->Register(PlanHelperBehavior::kName, vyk::CreateBehaviorOf<PlanHelperBehavior>);
    behaviors->Register(PlanHelperLineBehavior::kName, vyk::CreateBehaviorOf<PlanHelperLineBehavior>);
    behaviors->Register(TestPolywalkerBehavior::kName, vyk::CreateBehaviorOf<TestPolywalkerBehavior>);
    behaviors->Register(TestFleeBehavior::kName, vyk::CreateBehaviorOf<TestFleeBehavior>);
    behaviors->Register(TestPlannerBehavior::kName, vyk::CreateBehaviorOf<TestPlannerBehavior>);
}
