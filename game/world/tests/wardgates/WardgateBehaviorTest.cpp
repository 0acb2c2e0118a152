/*
 * Checks a gate behavior that follows its script's active flag, measures how near the player and
 * watched creatures are, and draws that reach for debugging. The fixture replaces the collision
 * manager with a recorder and gives the gate a script whose answers the test sets. A step makes
 * the behavior read the flag and switch collision, while strength is asked for directly. The
 * player is recognised by the creator of its top behavior, which has to be set before a player is
 * made.
 */
#include "game/world/wardgates/WardgateBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/script/classes/Sbasescript.h"
#include "game/world/WorldBehaviors.h"
#include "tests/support/MsgTypeScope.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/query/CreatureQueries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wardgatetest {

using vyk::Vec3;

// Keeps the switches of the collideables it was asked for: +1 enabled, -1 disabled.
class SwitchRecorder final : public vyk::CollisionManager {
public:
    void Disable(vyk::Collideable*) override { switches.push_back(-1); }
    void Enable(vyk::Collideable*) override { switches.push_back(1); }
    // Grows over a whole test, so an expected list is the full history and not just the last step.
    std::vector<int32_t> switches;
};

// A gate's script side as the test sets it.
class GateScript final : public Sbasescript, public WardgateScriptHook {
public:
    GateScript() : Sbasescript(nullptr) {}
    bool IsGateActive() const override { return active; }
    vyk::Array<Creature*> DetectedCreatures() const override
    {
        // Built anew for each call, so a change to watched shows up at the next query.
        vyk::Array<Creature*> list(vyk::AllocKind::Creature);
        for (Creature* creature : watched)
            list.Add(creature);
        return list;
    }
    // Starts on, matching the state in which the behavior is expected to begin.
    bool active = true;
    std::vector<Creature*> watched;
};

// Has no behavior of its own; its creator serves as the mark by which a creature is found as the
// player.
class PlayerStandIn final : public vyk::CreatureBehavior {};

constexpr vyk::BehaviorCreator CreatePlayer = vyk::CreateBehaviorOf<PlayerStandIn>;

class WardgateBehaviorTest : public ::testing::Test {
protected:
    WardgateBehaviorTest()
    {
        vyk::RegisterCommonMsgTypes();
        vyk::RenderDevice::SetInstance(&device);
        vyk::SetPlayerTopCreator(CreatePlayer);
        gate = Make("gate", {}, nullptr);
        script = new GateScript;
        // The script is in place before the behavior is created, so the behavior can find it from
        // the start.
        gate->AssignScript(script);
        behavior = static_cast<WardgateBehavior*>(
            vyk::CreateBehavior(gate, vyk::CreateBehaviorOf<WardgateBehavior>, nullptr, nullptr));
        gate->SetTopBehavior(behavior);
    }
    ~WardgateBehaviorTest() override
    {
        // The fixture keeps no list of what Make created, so the creatures are cleared through the
        // tick service. This runs while the device and the other services still exist, as members
        // are destroyed after this body.
        tick->ClearAllCreatures();
        vyk::SetPlayerTopCreator(nullptr);
        vyk::RenderDevice::SetInstance(nullptr);
    }
    static Creature* Make(const char* name, const Vec3& at, vyk::BehaviorCreator top)
    {
        const vyk::String text = vyk::String::FromText(name);
        CreatureCreateInfo info;
        info.name = &text;
        // The info holds pointers to the name and position, which stay alive until the constructor
        // returns.
        info.position = &at;
        info.topCreator = top;
        return ::new (vyk::AllocKind::Creature) Creature(info);
    }
    void Step()
    {
        vyk::ProcessMsg process(0.1f, 1.0f);
        behavior->HandleMsg(process);
    }

    SymbolScope symbols;
    MsgTypeScope msgTypes;
    vyk::RecordingRenderDevice device;
    // Installed as the collision manager service, so the behavior's switches end up in the
    // recorder.
    vyktest::ScopedService<vyk::CollisionManager, SwitchRecorder> recorder;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    Creature* gate = nullptr;
    GateScript* script = nullptr;
    WardgateBehavior* behavior = nullptr;
};

// The behavior must compare the flag with its last state: a repeated value adds no entry, so off,
// off, on leaves -1, 1.
TEST_F(WardgateBehaviorTest, SwitchesItsCollisionOnlyWhenTheActiveFlagChanges)
{
    const struct {
        bool active;
        std::vector<int32_t> switches;
    } steps[] = {
        {true, {}},         // active from its creation: nothing to switch
        {false, {-1}},      // deactivated
        {false, {-1}},      // still off: no second switch
        {true, {-1, 1}},    // active again
        {true, {-1, 1}},
    };
    for (const auto& step : steps) {
        script->active = step.active;
        Step();
        EXPECT_EQ(recorder->switches, step.switches);
        EXPECT_EQ(behavior->IsActive(), step.active);
    }
}

// A creature's share is 1 at the gate and falls evenly to 0 at the reach: at 0.75 of the radius it
// is 0.25, at half 0.5. The largest share wins, and beyond the reach it stays at 0 instead of
// going negative.
TEST_F(WardgateBehaviorTest, StrengthIsTheNearestShareOfThePlayerAndTheWatchedCreatures)
{
    // Positions are multiples of the radius, so the expected shares hold whatever its value.
    const float r = WardgateBehavior::kDetectionRadius;
    EXPECT_EQ(behavior->Strength(), 0.0f) << "nobody to measure";
    Creature* player = Make("malrek", {r * 2.0f, 0.0f, 0.0f}, CreatePlayer);
    // The cases mean nothing unless this creature is the one found as the player.
    ASSERT_EQ(vyk::FindPlayerCreature(), player);
    Creature* vampire = Make("vampire", {}, nullptr);
    script->watched = {vampire};
    const struct {
        const char* what;
        // The cases use different axes, height included, so the distance has to be taken in all
        // three dimensions.
        Vec3 player;
        Vec3 vampire;
        float strength;
    } cases[] = {
        {"both beyond the reach", {r * 2.0f, 0, 0}, {0, -r * 3.0f, 0}, 0.0f},
        {"the player at the reach", {0, r, 0}, {0, -r * 3.0f, 0}, 0.0f},
        {"the player a quarter in", {0, 0, r * 0.75f}, {0, -r * 3.0f, 0}, 0.25f},
        {"the watched one nearer", {0, 0, r * 0.75f}, {r * 0.5f, 0, 0}, 0.5f},
        {"the player at the gate", {}, {r * 0.5f, 0, 0}, 1.0f},
    };
    for (const auto& c : cases) {
        player->SetPosition(c.player);
        vampire->SetPosition(c.vampire);
        // No step comes between the move and the question, so strength must follow the current
        // positions.
        EXPECT_FLOAT_EQ(behavior->Strength(), c.strength) << c.what;
    }
}

TEST_F(WardgateBehaviorTest, DrawsItsFieldOnlyUnderItsDebugFlag)
{
    // The line is drawn to the player, so one must exist for it to be counted.
    Make("malrek", {10.0f, 0.0f, 0.0f}, CreatePlayer);
    DebugFlags::Register(kDebugGame, GameFlagGroup(kDebugGame));
    // The hidden pass comes first because the flag, once set, stays set for the rest of the loop.
    for (const bool shown : {false, true}) {
        if (shown)
            DebugFlags::Set(kDebugGame, GameDebugFlag::DrawWardgateDetectionFields);
        // Drops the calls of the pass before, so the counts belong to this draw alone.
        device.ClearCalls();
        vyk::DrawMsg draw(&device);
        // Sent to the gate and not to the behavior, so it also shows that the creature passes
        // drawing on to its top behavior.
        gate->HandleMsg(draw);
        // The reach's circle, and the line to the player.
        EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawLineStrip).Count(), shown ? 1 : 0);
        EXPECT_EQ(device.CallsOf(vyk::RenderOp::DrawLine).Count(), shown ? 1 : 0);
    }
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugGame, &empty);
}

// Needs no gate, so it runs without the fixture and supplies just the behavior manager that
// registration fills.
TEST(WardgateRegistration, IsRegisteredAsWardgate)
{
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    RegisterWorldBehaviors();
    EXPECT_NE(behaviors->FindName("wardgate"), nullptr);
}

} // namespace wardgatetest
