#pragma once

// A creature of a region that holds planning data, over a static world built in code: what a path is
// planned for. Planning is ready while the world lives.

#include "game/planning/PlanningSystem.h"
#include "game/planning/graph/PlanningData.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/tests/walker/WalkerWorld.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/ScopedService.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace plantest {

using vyk::Vec3;

class PlanWorld : public ::testing::Test {
protected:
    PlanWorld()
    {
        vyk::RegisterCommonMsgTypes();
        auto data = std::make_unique<PlanningData>();
        graph = data->graph.get();
        region.SetPlanningData(std::move(data));
        SetPlanningReady(true);
    }
    ~PlanWorld() override
    {
        SetPlanningReady(false);
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
    }

    // A creature of the region (or of none) standing at position.
    Creature* Born(const Vec3& position, bool inRegion = true)
    {
        CreatureCreateInfo info;
        info.position = &position;
        info.region = inRegion ? &region : nullptr;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }

    // Nodes at the positions, each joined to the next.
    void Chain(std::initializer_list<Vec3> positions)
    {
        int32_t previous = -1;
        for (const Vec3& at : positions) {
            const int32_t node = graph->AddNode(at);
            if (previous != -1)
                graph->AddConnection(previous, node, none, 0, vyk::String());
            previous = node;
        }
    }

    walkertest::StaticWorld world;
    MsgTypeScope msgTypes;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    RegionDBase region;
    PlanningGraph* graph = nullptr;
    const RoutePoints none{vyk::AllocKind::PlannerEci};
};

inline std::vector<Vec3> Positions(const PlanPath& path)
{
    std::vector<Vec3> out;
    for (const RoutePoint& point : path.Points())
        out.push_back(point.position);
    return out;
}

// Whether a point of the path lies within a unit of at.
inline bool Passes(const PlanPath& path, const Vec3& at)
{
    for (const RoutePoint& point : path.Points())
        if ((point.position - at).Length() < 1.0f)
            return true;
    return false;
}

// Owns a path a create operation answered.
using PathPtr = std::unique_ptr<PlanPath>;

} // namespace plantest
