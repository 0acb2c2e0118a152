#pragma once

// What the movement tests walk creatures over: an open floor of real static collision, a region with a
// planning graph the tests fill, creatures animated by the AI tests' fake animation, each with its actor
// state, and a door stub that answers as a test tells it.

#include "game/ai/actor/ActorBehavior.h"
#include "game/ai/actor/ActorPrimitives.h"
#include "game/ai/tests/ActorFixture.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/GameRand.h"
#include "game/planning/PlanningSystem.h"
#include "game/planning/graph/PlanningData.h"
#include "game/planning/graph/PlanningGraph.h"
#include "game/planning/path/PlanPath.h"
#include "game/planning/tests/walker/WalkerWorld.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "vykApp/frame/GameBase.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/message/CommonMsgs.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace movetest {

using vyk::Vec3;

// A door that answers its state as the test sets it and writes down who used it.
class StubDoor final : public ZR2CreatureBehavior {
public:
    bool HandleGetDoorState(GetDoorStateMsg& msg) override
    {
        ++asked;
        msg.doorState = doorState;
        msg.counterClockwise = counterClockwise ? 1 : 0;
        return true;
    }
    bool HandleStartInteract(StartInteractMsg& msg) override
    {
        interactors.push_back(msg.interactor);
        names.push_back(msg.name.CText());
        return true;
    }
    int32_t doorState = 0;
    bool counterClockwise = false;
    int32_t asked = 0;
    std::vector<Creature*> interactors;
    std::vector<std::string> names;
};

class MovementWorld : public ::testing::Test {
protected:
    MovementWorld()
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
        walkertest::OpenFloor(world);
        auto data = std::make_unique<PlanningData>();
        graph = data->graph.get();
        region.SetPlanningData(std::move(data));
        SetPlanningReady(true);
        GameRand::Seed(1);
    }
    ~MovementWorld() override
    {
        SetPlanningReady(false);
        for (Creature* creature : m_made)
            delete creature;
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        vyk::RenderDevice::SetInstance(nullptr);
    }

    // A creature of the region with the fake animation (walking speed units a second) and an actor state.
    Creature* MakeWalker(const char* name, const Vec3& at, float heading = 0.0f, float speed = 60.0f)
    {
        CreatureCreateInfo info;
        info.region = &region;
        info.animation = &source;
        const vyk::String text = vyk::String::FromText(name);
        info.name = &text;
        const Vec3 rotation{0.0f, 0.0f, heading};
        info.position = &at;
        info.rotation = &rotation;
        Creature* creature = ::new (vyk::AllocKind::Creature) Creature(info);
        m_made.push_back(creature);
        Animation(creature).speed = speed;
        m_states.push_back(std::make_unique<ActorStateData>());
        return creature;
    }
    // The state record of the walker made last.
    ActorStateData* LastState() { return m_states.back().get(); }
    aitest::FakeMachines& Animation(Creature* creature)
    {
        return *static_cast<aitest::FakeMachines*>(creature->GetAnimationInst());
    }
    StubDoor* MakeDoor(const char* name, const Vec3& at, float heading = 0.0f)
    {
        CreatureCreateInfo info;
        const vyk::String text = vyk::String::FromText(name);
        info.name = &text;
        const Vec3 rotation{0.0f, 0.0f, heading};
        info.position = &at;
        info.rotation = &rotation;
        Creature* door = ::new (vyk::AllocKind::Creature) Creature(info);
        m_made.push_back(door);
        return static_cast<StubDoor*>(vyk::CreateBehavior(door, vyk::CreateBehaviorOf<StubDoor>, nullptr, nullptr));
    }
    // Deletes a creature the fixture made, as a level would.
    void Vanish(Creature* creature)
    {
        std::erase(m_made, creature);
        delete creature;
    }
    template <class B>
    static B* Start(Creature* creature, const void* record)
    {
        return static_cast<B*>(vyk::CreateBehavior(creature, vyk::CreateBehaviorOf<B>, record, nullptr));
    }
    static void Frame(Creature* creature, float dt)
    {
        ++FrameNumber;
        vyk::ProcessMsg frame(dt, 1.0f);
        creature->HandleMsg(frame);
    }
    // Frames of dt until the behaviour finishes or the count runs out; the frames run.
    static int32_t RunUntilFinished(Creature* creature, vyk::Behavior* behavior, int32_t count, float dt = 1.0f / 30)
    {
        int32_t frames = 0;
        while (frames < count && !behavior->IsFinished()) {
            Frame(creature, dt);
            ++frames;
        }
        return frames;
    }
    // Nodes at the positions, each joined both ways to the next.
    void Chain(std::initializer_list<Vec3> positions)
    {
        int32_t previous = -1;
        for (const Vec3& at : positions) {
            const int32_t node = graph->AddNode(at);
            if (previous != -1) {
                graph->AddConnection(previous, node, none, 0, vyk::String());
                graph->AddConnection(node, previous, none, 0, vyk::String());
            }
            previous = node;
        }
    }
    // A route over the written points, owned by the caller until handed over.
    PlanPath* Route(std::initializer_list<walkertest::WrittenPoint> points)
    {
        auto* route = new PlanPath(graph);
        route->SetPoints(walkertest::MakePoints(points));
        return route;
    }

    walkertest::StaticWorld world;
    GameMsgTypeScope msgTypes;
    vyk::RecordingRenderDevice device;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    aitest::FakeMachinesSource source;
    RegionDBase region;
    PlanningGraph* graph = nullptr;
    const RoutePoints none{vyk::AllocKind::PlannerEci};

private:
    std::vector<Creature*> m_made;
    std::vector<std::unique_ptr<ActorStateData>> m_states;
};

} // namespace movetest
