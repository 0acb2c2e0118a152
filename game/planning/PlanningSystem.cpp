/*
 * Creates the planner's shared objects and takes them down again: four route-point tags, found by
 * kind, and one manager registered both as the planning manager and as the regions' source of
 * planning data. The ready flag is kept apart from them, and neither Init nor Shutdown touches it.
 */
#include "game/planning/PlanningSystem.h"

#include "game/planning/data/PlanningGraphBuilder.h"
#include "game/planning/data/PlanningManager.h"
#include "game/planning/path/RoutePoint.h"

namespace {
bool s_planningReady = false;

constexpr uint8_t kTagKinds[] = {RoutePoint::kPlain, RoutePoint::kStep, RoutePoint::kGoal, RoutePoint::kStart};
RoutePoint* s_tags[4] = {};
} // namespace

void PlanningSystem::Init()
{
    for (int32_t i = 0; i < 4; ++i) {
        s_tags[i] = new (vyk::AllocKind::Planner) RoutePoint;
        s_tags[i]->kind = kTagKinds[i];
    }
    auto* manager = new PlanningManager;
    PlanningManager::SetInstance(manager);
    PlanningManager::SetGenerator(&PlanningGraphBuilder::Generate);
    vyk::RegionPlanning::SetInstance(manager);
}

void PlanningSystem::Shutdown()
{
    // The regions lose their pointer before the manager is deleted, so they never see a dead one.
    vyk::RegionPlanning::SetInstance(nullptr);
    delete PlanningManager::Instance();
    PlanningManager::SetInstance(nullptr);
    for (RoutePoint*& tag : s_tags) {
        if (tag) {
            tag->~RoutePoint();
            vyk::Free(tag);
        }
        tag = nullptr;
    }
}

const RoutePoint* PlanningSystem::Tag(uint8_t kind)
{
    for (int32_t i = 0; i < 4; ++i) {
        if (kTagKinds[i] == kind)
            return s_tags[i];
    }
    return nullptr;
}

bool PlanningReady() { return s_planningReady; }

void SetPlanningReady(bool ready) { s_planningReady = ready; }
