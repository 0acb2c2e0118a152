#include "game/planning/PlannerFlags.h"

#include "game/planning/debug/PlannerDraw.h"
#include "vykSys/debug/DebugFlags.h"

#include <iterator>

namespace {

DebugFlag g_plannerFlags[] = {
    {0, "draw plan node graph", nullptr},
    {0, "draw plan helpers", nullptr},
    {0, "draw all waypoints", nullptr},
    {0, "draw planning debug stuff", nullptr},
    {0, "Force plan database build", nullptr},
    {0, "dynamic graph colors", nullptr},
};
static_assert(std::size(g_plannerFlags) == PlannerDebugFlag::Count);

} // namespace

void PlannerFlags::Register()
{
    // Made on first use, after the string pools exist.
    static const DebugFlagGroup group =
        DebugFlagGroup::Make("Planner Flags", g_plannerFlags, PlannerDebugFlag::Count);
    DebugFlags::Register(kDebugPlanner, &group);
    // What the flags switch on is drawn by every camera view.
    InstallPlannerDebugDraw();
}

bool PlannerFlag(uint32_t bit)
{
    return DebugFlags::IsSet(kDebugPlanner, bit);
}
