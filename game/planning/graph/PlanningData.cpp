#include "game/planning/graph/PlanningData.h"

#include "vykScene/creature/Creature.h"
#include "vykScene/creature/RegionDBase.h"

PlanningData::PlanningData()
    : graph(std::make_unique<PlanningGraph>(this)), blockIndex(std::make_unique<PlanBlockIndex>())
{
}

PlanningData::~PlanningData() = default;

void PlanningData::Dump()
{
    // The graph first: it reaches the block index through its owner while it goes.
    graph.reset();
    blockIndex.reset();
}

PlanningData* PlanningData::ForCreature(const Creature* creature)
{
    if (!creature)
        return nullptr;
    RegionDBase* region = creature->HomeRegion() ? creature->HomeRegion() : creature->CurrentRegion();
    // Only the game puts a record in a region, and only this kind.
    return region ? static_cast<PlanningData*>(region->GetPlanningData()) : nullptr;
}
