#include "game/planning/PlanningSystem.h"

namespace {
bool s_planningReady = false;
} // namespace

bool PlanningReady() { return s_planningReady; }

void SetPlanningReady(bool ready) { s_planningReady = ready; }
