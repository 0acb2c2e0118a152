/*
 * Checks a push grid and its blocks: joining and leaving cells, falling when dropped, moving under
 * a player's push or pull, and drawing. The fixture builds a script type whose upper event
 * functions are native and append to the global list heard, and Grid gives a new grid an object of
 * that type. The tests join blocks through Join, take them out through Remove or send them moves,
 * then compare the events heard, in order, with the grid's cells and the blocks' positions. Frame
 * steps a block through the creature tick, which is what makes a dropped one fall.
 */
#include "game/world/interact/PushGridBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/messages/GameMsgTypes.h"
#include "game/messages/Trajectory.h"
#include "game/world/WorldBehaviors.h"
#include "game/world/interact/InteractableBehavior.h"
#include "tests/support/GameMsgTypeScope.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/ScriptTypeBuilder.h"
#include "tests/support/SymbolScope.h"
#include "vykApp/frame/GameBase.h"
#include "vykRender/device/RenderDevice.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/creature/CommonSpaceManager.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/ScriptObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace pushgridtest {

using vyk::Vec3;

constexpr float kCell = 32.0f;
constexpr float kFrame = 1.0f / 30.0f;

// Keeps the collideables it was told to disable.
class DisableRecorder final : public vyk::CollisionManager {
public:
    void Disable(vyk::Collideable* collideable) override { disabled.push_back(collideable); }
    std::vector<vyk::Collideable*> disabled;
};

// One event the grid's script heard: its number, the block it named, its second argument and the lines
// drawn by then.
struct Heard {
    int32_t event;
    Creature* pushable;
    int32_t argument;
    int32_t lines;
    // Compares all four fields, so comparing two lists also checks the order of the events and how
    // many there were.
    bool operator==(const Heard&) const = default;
};
// Global because the script calls Hear as a plain function that has no way to the fixture. The
// constructor empties it for each test.
std::vector<Heard> heard;
const vyk::RecordingRenderDevice* drawing = nullptr;

int32_t LinesDrawn()
{
    return drawing ? drawing->CallsOf(vyk::RenderOp::DrawLine).Count() : 0;
}

// The event number is a template argument because the call itself does not say which script
// function ran; each number gives a function of its own to register.
template <int32_t kEvent>
vyk::ScriptWord Hear(void*, int32_t count, const vyk::ScriptWord* arguments, void*)
{
    // The first argument is the address of a place that holds the creature pointer, not the
    // pointer itself, hence the extra dereference. With no arguments the block is null, and with
    // fewer than two the number is -1.
    Creature* pushable = count > 0 ? *reinterpret_cast<Creature* const*>(arguments[0]) : nullptr;
    heard.push_back({kEvent, pushable, count > 1 ? int32_t(arguments[1]) : -1, LinesDrawn()});
    return 0;
}

// The sequence counts from 0 and is shifted by kBeforeDrawEvent, so index 0 becomes the function
// of that event and index 5 the one five further on. The function's name and the number Hear
// records come from the same sum and cannot drift apart.
template <int32_t... kEvents>
void HearEach(ScriptTypeBuilder& builder, std::integer_sequence<int32_t, kEvents...>)
{
    (builder.NativeBody(std::string("m") + std::to_string(kEvents + PushGridBehavior::kBeforeDrawEvent), "",
                        Hear<kEvents + PushGridBehavior::kBeforeDrawEvent>),
     ...);
}

class PushGridBehaviorTest : public ::testing::Test {
protected:
    PushGridBehaviorTest() : scripts(vyk::ScriptManager::Create())
    {
        RegisterGameMsgTypes();
        vyk::RegisterCommonMsgTypes();
        RegisterWorldBehaviors();
        vyk::RenderDevice::SetInstance(&device);
        heard.clear();
        drawing = &device;
        AddClass("grid", "pushgrid", {});
        int32_t cellWord = 0;
        std::memcpy(&cellWord, &kCell, sizeof cellWord);
        // The cell size and, at word 3, a move mask; the target test block follows at byte 16.
        std::vector<uint8_t> crate(16 + sizeof(vyk::TargetTestTuneBlock), 0);
        // No text follows this image, so word 0 is free to hold the cell size as the bits of a
        // float.
        std::memcpy(crate.data(), &cellWord, sizeof cellWord);
        AddClass("crate", "pushable", crate);
        behaviors->Register("mover", vyk::CreateBehaviorOf<vyk::CreatureBehavior>);
        AddClass("mover", "mover", {});

        ScriptTypeBuilder builder("pushgridscript");
        // All functions are declared first, then given bodies in two runs: a bare END below
        // kBeforeDrawEvent and a recording one for the six from there up. An event added past
        // those six would need the count raised to be heard.
        for (int32_t index = 1; index <= PushGridBehavior::kFinishEvent; ++index)
            builder.Function("m" + std::to_string(index));
        for (int32_t index = 1; index < PushGridBehavior::kBeforeDrawEvent; ++index)
            builder.Body("m" + std::to_string(index), "", "END");
        HearEach(builder, std::make_integer_sequence<int32_t, 6>());
        gridScript = builder.Build();
        // An EXPECT, because googletest's ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(gridScript) << builder.Error();
    }
    // The creatures go first, grids with their script objects among them, and the script manager
    // is destroyed only after that.
    ~PushGridBehaviorTest() override
    {
        tick->DeleteScheduledCreatures();
        tick->ClearAllCreatures();
        RemoveAllCreatureFactories();
        // Cleared along with the device instance, so that LinesDrawn cannot read a device that is
        // gone.
        drawing = nullptr;
        vyk::RenderDevice::SetInstance(nullptr);
        vyk::ScriptManager::Destroy();
    }
    static void AddClass(const char* name, const char* behavior, const std::vector<uint8_t>& image)
    {
        void* copy = nullptr;
        if (!image.empty()) {
            copy = operator new(image.size());
            std::memcpy(copy, image.data(), image.size());
        }
        auto* factory = new CreatureFactory(vyk::String::FromText(name), nullptr, nullptr,
                                            vyk::String::FromText(behavior), copy, vyk::String(), vyk::String(), {},
                                            nullptr, {});
        factory->SetTuneDataSize(int32_t(image.size()));
    }
    static Creature* Spawn(const char* className, const Vec3& at, const char* name)
    {
        return SpawnCreatureScaled(vyk::String::FromText(className), at, Vec3(), Vec3{1, 1, 1}, nullptr,
                                   vyk::String::FromText(name));
    }
    Creature* Grid(const char* name, const Vec3& at = {})
    {
        Creature* grid = Spawn("grid", at, name);
        // Each grid gets a script object of its own, while the type is shared.
        grid->AssignScript(new vyk::ScriptObject(gridScript.Get()));
        return grid;
    }
    static PushGridBehavior* Of(Creature* grid) { return dynamic_cast<PushGridBehavior*>(grid->TopBehavior()); }
    static PushableBehavior* Block(Creature* crate) { return dynamic_cast<PushableBehavior*>(crate->TopBehavior()); }
    // The message InitPushable sends the block.
    static bool Join(Creature* crate, Creature* grid, int32_t x, int32_t y)
    {
        // Sent to the block and not to the grid; the block passes the request on. The code comes
        // back as the second argument of the member event.
        GridMembershipMsg msg;
        msg.pushable = crate;
        msg.code = PushGridBehavior::kInitCode;
        msg.join = 1;
        msg.grid = grid;
        msg.x = x;
        msg.y = y;
        // Being handled is not enough: a refused join shows in an answer other than 1.
        return crate->HandleMsg(msg) && msg.answer == 1;
    }
    static void Remove(Creature* grid, int32_t code, Creature* other, Creature* crate)
    {
        // Goes to the grid, the opposite way from Join. The other grid matters for a move; a drop
        // passes null.
        RemovePushableFromGridMsg msg;
        msg.code = code;
        msg.other = other;
        msg.pushable = crate;
        EXPECT_TRUE(grid->HandleMsg(msg));
    }
    // One frame of the creature tick, in which the creature steps a thirtieth of a second.
    void Frame(Creature* stepped)
    {
        // The step is set on the one creature passed in, though the tick then runs as a whole.
        stepped->RenderState().sim.simStepDt = kFrame;
        ++FrameNumber;
        tick->ProcessCreatures();
    }
    bool IsListed(Creature* creature)
    {
        // The creature's flag and the tick's list are kept separately, so both have to agree
        // before it counts as listed.
        return creature->HasFlags(Creature::kProcessMsgSubscriber) &&
               tick->GetSubscribers(vyk::CreatureTick::ProcessMsgName()).Contains(creature);
    }

    SymbolScope symbols;
    GameMsgTypeScope msgTypes;
    LogCapture log;
    vyk::RecordingRenderDevice device;
    vyktest::ScopedService<vyk::CollisionManager, DisableRecorder> collision;
    vyktest::ScopedService<CommonSpaceManager> spaces;
    vyktest::ScopedService<vyk::CreatureTick> tick;
    vyktest::ScopedService<vyk::BehaviorManager> behaviors;
    vyk::ScriptManager* scripts;
    vyk::RefCountPtr<vyk::ScriptType> gridScript;
};

TEST_F(PushGridBehaviorTest, KeepsItsBlocksByCellAndPassesRemovalsOnToThem)
{
    Creature* grid = Grid("grid");
    // Three cells to the left of the first grid, so the same place has another cell in each: b
    // stands at x = 64, which is 64 + 96 = 160 from this origin, or cell 5.
    Creature* other = Grid("yard", {-3.0f * kCell, 0.0f, 0.0f});
    Creature* a = Spawn("crate", {kCell, 0.0f, 0.0f}, "a");
    Creature* b = Spawn("crate", {2.0f * kCell, 0.0f, 0.0f}, "b");
    Creature* c = Spawn("crate", {0.0f, kCell, 0.0f}, "c");

    const struct {
        const char* what;
        Creature* crate;
        int32_t x;
        int32_t y;
        bool joins;
    } joins[] = {
        {"a free cell", a, 1, 0, true},
        {"another free cell", b, 2, 0, true},
        {"a cell another block holds", c, 1, 0, false},
        {"a free cell at last", c, 0, 1, true},
    };
    // A refused join changes nothing: the cell keeps a, the refused block has no grid, and the
    // script hears no event. The same block can join a free cell afterwards.
    for (const auto& j : joins) {
        heard.clear();
        EXPECT_EQ(Join(j.crate, grid, j.x, j.y), j.joins) << j.what;
        EXPECT_EQ(Of(grid)->MemberAt(j.x, j.y), j.joins ? j.crate : a) << j.what;
        EXPECT_EQ(Block(j.crate)->Grid(), j.joins ? grid : nullptr) << j.what;
        const std::vector<Heard> expected{{PushGridBehavior::kMemberEvent, j.crate, PushGridBehavior::kInitCode, 0}};
        EXPECT_EQ(heard, j.joins ? expected : std::vector<Heard>{}) << j.what;
    }

    // Dropped: out of the grid, its collision off.
    Remove(grid, PushGridBehavior::kDropCode, nullptr, a);
    EXPECT_EQ(Of(grid)->MemberAt(1, 0), nullptr);
    EXPECT_EQ(Block(a)->Grid(), nullptr);
    EXPECT_EQ(collision->disabled, std::vector<vyk::Collideable*>{a});

    // Moved: a member of the other grid at the cell it stands on there.
    heard.clear();
    Remove(grid, PushGridBehavior::kMoveCode, other, b);
    EXPECT_EQ(Of(grid)->MemberAt(2, 0), nullptr);
    EXPECT_EQ(Block(b)->Grid(), other);
    EXPECT_EQ(Of(other)->MemberAt(5, 0), b);
    EXPECT_EQ(heard, (std::vector<Heard>{{PushGridBehavior::kMemberEvent, b, PushGridBehavior::kMoveCode, 0}}));
    // Being on the per-frame list is what would let b fall, so the frame below is a real test that
    // a move starts no fall.
    ASSERT_TRUE(IsListed(b));
    Frame(b);
    EXPECT_FALSE(Block(b)->IsFalling());
    EXPECT_EQ(b->Position(), (Vec3{2.0f * kCell, 0.0f, 0.0f})) << "a block handed on does not fall";

    // A stranger is only named; the block keeps its own grid.
    Remove(grid, PushGridBehavior::kDropCode, nullptr, b);
    EXPECT_TRUE(log.Has({"grid: 'b' is not a pushable of this grid"})) << log.All();
    EXPECT_EQ(Block(b)->Grid(), other);
    // Still the single entry from dropping a: neither the move nor the refused removal turned a
    // collision off.
    EXPECT_EQ(collision->disabled.size(), 1u);

    // A deleted block leaves its cell free.
    delete c;
    // The grid must forget a block that is deleted directly, or the cell would keep a dangling
    // pointer.
    EXPECT_EQ(Of(grid)->MemberAt(0, 1), nullptr);
}

// Dropped, a block falls straight down under the pull of thrown bodies until it has fallen the drop
// distance, then rests. Its fall keeps it on the per-frame list; the rest takes it off only when the fall
// put it there.
TEST_F(PushGridBehaviorTest, ADroppedBlockFallsTheDropDistanceAndRestsOffTheListItWasOffBefore)
{
    Creature* grid = Grid("grid");
    // One cell along x and two along y from the grid's origin, which is the cell (1, 2) joined
    // below.
    const Vec3 start{kCell, 2.0f * kCell, 50.0f};
    const float drop = PushableBehavior::kDropDistance;
    // From rest under constant pull: the drop takes sqrt(2 d / g) seconds.
    const float fallTime = std::sqrt(2.0f * drop / TrajectoryGravity());
    for (const bool listedBefore : {false, true}) {
        const std::string what = listedBefore ? "listed before" : "not listed before";
        // The second pass can join the same cell because the drop in the first pass freed it.
        Creature* crate = Spawn("crate", start, listedBefore ? "listed" : "unlisted");
        ASSERT_TRUE(Join(crate, grid, 1, 2)) << what;
        if (!listedBefore)
            tick->UnsubscribeCreatureFromMsg(vyk::CreatureTick::ProcessMsgName(), crate);
        collision->disabled.clear();

        Remove(grid, PushGridBehavior::kDropCode, nullptr, crate);
        EXPECT_EQ(collision->disabled, std::vector<vyk::Collideable*>{crate}) << what;
        EXPECT_TRUE(Block(crate)->IsFalling()) << what;
        EXPECT_TRUE(IsListed(crate)) << what;

        Frame(crate);
        // The speed is raised before the position is moved: after one frame the speed is g * dt
        // and the way fallen g * dt * dt, twice the exact half g * dt * dt.
        EXPECT_NEAR(crate->Position().z, start.z - TrajectoryGravity() * kFrame * kFrame, 1e-4f) << what;
        int32_t frames = 1;
        // The bound makes a block that never comes to rest fail the test instead of hanging it.
        while (Block(crate)->IsFalling() && frames < 100) {
            Frame(crate);
            ++frames;
        }
        EXPECT_FALSE(Block(crate)->IsFalling()) << what;
        EXPECT_NEAR(float(frames) * kFrame, fallTime, kFrame) << what;
        // The last frame is cut off at the drop distance: the block ends there and not a part of a
        // step lower.
        EXPECT_NEAR(crate->Position().z, start.z - drop, 1e-3f) << what;
        EXPECT_EQ(crate->Position().x, start.x) << what << ": straight down";
        EXPECT_EQ(crate->Position().y, start.y) << what;
        EXPECT_EQ(IsListed(crate), listedBefore) << what;

        const Vec3 rest = crate->Position();
        Frame(crate);
        EXPECT_EQ(crate->Position(), rest) << what << ": at rest";
    }
}

TEST_F(PushGridBehaviorTest, AMoveIsAskedTriedAndFinishedThroughTheGridsScriptInOrder)
{
    Creature* grid = Grid("grid");
    Creature* crate = Spawn("crate", {}, "crate");
    Creature* mover = Spawn("mover", {-40.0f, 5.0f, 0.0f}, "mover");
    ASSERT_TRUE(Join(crate, grid, 0, 0));
    const int32_t pull = PushableBehavior::kToward;
    // Drops the event of the join above, so the list holds what the pull alone caused.
    heard.clear();
    PushPullMsg push;
    push.player = mover;
    push.value = pull;
    EXPECT_TRUE(crate->HandleMsg(push));
    EXPECT_EQ(crate->Position(), (Vec3{-kCell, 0.0f, 0.0f}));
    // The member event sounds twice in one move, before the query and again before the commit, so
    // a script that counts joins by it would count a moved block more than once.
    const std::vector<Heard> expected{
        {PushGridBehavior::kMemberEvent, crate, PushGridBehavior::kInitCode, 0},
        {PushGridBehavior::kQueryEvent, crate, pull, 0},
        {PushGridBehavior::kMemberEvent, crate, PushGridBehavior::kInitCode, 0},
        {PushGridBehavior::kCommitEvent, crate, pull, 0},
        {PushGridBehavior::kFinishEvent, crate, pull, 0},
    };
    EXPECT_EQ(heard, expected);
    int32_t x = 0;
    int32_t y = 0;
    // Cells may be negative: one cell towards the mover from x = 0 is cell -1.
    ASSERT_TRUE(Of(grid)->CellOf(crate, &x, &y));
    EXPECT_EQ(x, -1) << "the member's cell follows the block";
    EXPECT_EQ(y, 0);
}

TEST_F(PushGridBehaviorTest, ABlockTheGridRefusesStaysWhereItIs)
{
    Creature* grid = Grid("grid");
    Creature* crate = Spawn("crate", {}, "crate");
    Creature* wall = Spawn("crate", {kCell, 0.0f, 0.0f}, "wall");
    Creature* mover = Spawn("mover", {-40.0f, 0.0f, 0.0f}, "mover");
    ASSERT_TRUE(Join(crate, grid, 0, 0));
    ASSERT_TRUE(Join(wall, grid, 1, 0));
    const struct {
        const char* what;
        int32_t value;
        bool free;
        Vec3 end;
    } cases[] = {
        {"pushed into the other block's cell", PushableBehavior::kAway, false, {}},
        {"pulled into a free cell", PushableBehavior::kToward, true, {-kCell, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        crate->SetPosition({});
        // Joining the cell the block already holds succeeds; only a cell held by another block is
        // refused.
        ASSERT_TRUE(Join(crate, grid, 0, 0));
        GridMoveQueryMsg query;
        query.mover = mover;
        query.direction = c.value;
        EXPECT_TRUE(crate->HandleMsg(query));
        EXPECT_EQ(query.canMove, c.free) << c.what;
        // Emptied between the query and the push, so the events checked below belong to the push.
        heard.clear();
        PushPullMsg push;
        push.player = mover;
        push.value = c.value;
        crate->HandleMsg(push);
        EXPECT_EQ(crate->Position(), c.end) << c.what;
        // The list may be empty after a refusal, and back() on an empty vector is undefined, so
        // that is tested first.
        const bool committed = !heard.empty() && heard.back().event == PushGridBehavior::kFinishEvent;
        EXPECT_EQ(committed, c.free) << c.what << ": a refused block tells of no move";
    }
}

TEST_F(PushGridBehaviorTest, DrawingIsFramedByTheScriptsTwoEventsAndMarksTheBlocksUnderItsFlag)
{
    Creature* grid = Grid("grid");
    Creature* crate = Spawn("crate", {}, "crate");
    ASSERT_TRUE(Join(crate, grid, 0, 0));
    // The flag group has to be registered before Set can turn on one of its flags.
    DebugFlags::Register(kDebugGame, GameFlagGroup(kDebugGame));
    for (const bool shown : {false, true}) {
        if (shown)
            DebugFlags::Set(kDebugGame, GameDebugFlag::DrawPushableGrids);
        // The recorder keeps lines from the pass before, and they would be counted in the events
        // of this one.
        device.ClearCalls();
        heard.clear();
        vyk::DrawMsg draw(&device);
        grid->HandleMsg(draw);
        // One block is in the grid, so one cross is drawn. The first event sees 0 lines and the
        // second sees 2, which places the drawing between them.
        const int32_t marks = shown ? 2 : 0; // a cross: two lines
        EXPECT_EQ(heard, (std::vector<Heard>{{PushGridBehavior::kBeforeDrawEvent, nullptr, -1, 0},
                                             {PushGridBehavior::kAfterDrawEvent, nullptr, -1, marks}}))
            << shown;
    }
    const DebugFlagGroup empty;
    DebugFlags::Register(kDebugGame, &empty);
}

} // namespace pushgridtest
