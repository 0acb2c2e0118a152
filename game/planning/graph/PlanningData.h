#pragma once

#include "game/planning/graph/PlanBlockIndex.h"
#include "game/planning/graph/PlanningGraph.h"
#include "vykScene/region/RegionPlanningData.h"
#include "vykSys/memory/Allocator.h"

#include <memory>

class Creature;
class RegionDBase;

// A region's planning state: its graph and the block index that finds the graph's nodes by place. The
// region holds the record and dumps it when it is unloaded.
class PlanningData final : public RegionPlanningData {
public:
    static void* operator new(size_t size) { return vyk::Alloc(size, vyk::AllocKind::Planner); }
    static void operator delete(void* block) { vyk::Free(block); }

    // An empty graph over an empty block index, of no region, not generated.
    PlanningData();
    ~PlanningData() override;
    PlanningData(const PlanningData&) = delete;
    PlanningData& operator=(const PlanningData&) = delete;

    // Frees the graph and the block index.
    void Dump() override;

    // The record of the creature's home region, else of its current region; null for no creature, no
    // region, or a region without a record.
    static PlanningData* ForCreature(const Creature* creature);

    // Owned; null only after a dump.
    std::unique_ptr<PlanningGraph> graph;
    std::unique_ptr<PlanBlockIndex> blockIndex;
    // Set by generation; null before.
    RegionDBase* region = nullptr;
    bool generated = false;
};
