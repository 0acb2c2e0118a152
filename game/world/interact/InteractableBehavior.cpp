/*
 * Answers the interaction messages of objects that are used and of blocks that are pushed, both
 * from tune data read in Init. A use first hands the user its animation, target test and flag, and
 * a later activation runs the script. A push works out a one-cell step from the mover's place,
 * asks the block's grid, probes the way, moves the block and reports the outcome to the grid. A
 * block dropped by its grid leaves it and falls a little each frame in HandleProcess until it has
 * gone kDropDistance.
 */
#include "game/world/interact/InteractableBehavior.h"

#include "game/messages/Trajectory.h"
#include "game/world/interact/PushGridBehavior.h"
#include "vykScene/collision/CollisionManager.h"
#include "vykScene/collision/ProbeResult.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>

namespace {

// Wraps the tune data of the host creature's class; a host that is no creature, or has no class,
// gives an empty record.
template <class Tune>
Tune TuneOf(const vyk::BehaviorHost* host)
{
    const auto* creature = dynamic_cast<const Creature*>(host);
    const CreatureFactory* factory = creature ? creature->GetClass() : nullptr;
    return factory ? Tune(factory->GetTuneData(), factory->TuneDataSize()) : Tune();
}

// The interaction answers every object shares: the test that places the user and the flag.
void AnswerInteract(StartInteractMsg& msg, bool usesTest, vyk::TargetTest& test, uint8_t flag)
{
    // The message points at the behaviour's own test, so the pointer is good only while the
    // behaviour lives.
    msg.targetTest = usesTest ? &test : nullptr;
    msg.flag = flag;
}

} // namespace

vyk::String InteractableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void InteractableBehavior::Init(const void*)
{
    m_tune = TuneOf<InteractableTune>(GetCreature());
    // ReadTargetTest leaves the test untouched when the image is too short, so it is cleared here
    // first.
    m_targetTest.Reset();
    m_tune.ReadTargetTest(m_targetTest);
    m_locked = m_tune.StartsLocked();
}

bool InteractableBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = kUseType;
    return true;
}

// The message's priority starts below every candidate's; an object that leaves it so is never chosen.
bool InteractableBehavior::HandleInteractTest(InteractTestMsg& msg)
{
    msg.priority = 0;
    msg.interactable = 1;
    if (m_tune.UsesTargetTest())
        msg.alignment = &m_targetTest;
    return true;
}

bool InteractableBehavior::HandleStartInteract(StartInteractMsg& msg)
{
    vyk::String key = vyk::String::FromText(IsLocked() ? kLockedSequencePrefix : kSequencePrefix);
    key.AppendCText(m_tune.Name());
    if (Creature* user = msg.interactor) {
        vyk::RequestAnimSeqMsg request(key.CText());
        user->HandleMsg(request);
        // The user answers by filling in the request. Without a usable answer msg.sequence keeps
        // what it came with, and the test and flag are still handed over below.
        if (request.sequence && request.sequence->sequence)
            msg.sequence = request.sequence;
    }
    AnswerInteract(msg, m_tune.UsesTargetTest(), m_targetTest, m_tune.Flag());
    return true;
}

bool InteractableBehavior::HandleActivateInteractable(ActivateInteractableMsg& msg)
{
    // Without a script there is nothing to run, yet the message still counts as handled.
    if (!m_script) {
        const auto* creature = dynamic_cast<const Creature*>(GetCreature());
        DebugPrint("Interactablescript object '%s' has no script\n", creature ? creature->Name().CText() : "");
        return true;
    }
    if (!m_script->IsEnabled()) {
        const vyk::String name = m_script->Name();
        // Only kCreatureActivator returns from here; the other cases break out and go on to
        // InvokeActivate. The player has no case of its own and takes the default.
        switch (msg.kind) {
        case kCharmedActivator:
            DebugPrint("Interactablescript object '%s' was activated when not enabled; tell a programmer\n",
                       name.CText());
            break;
        case kCreatureActivator:
            DebugPrint("%s : object '%s' cannot be activated because it is not enabled\n",
                       msg.activator ? msg.activator->Name().CText() : "", name.CText());
            return true;
        default:
            DebugPrint("Interactablescript object '%s' was activated when not enabled\n", name.CText());
            break;
        }
    }
    m_script->InvokeActivate();
    return true;
}

vyk::String PushableBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void PushableBehavior::Init(const void*)
{
    m_tune = TuneOf<PushableTune>(GetCreature());
    m_targetTest.Reset();
    m_tune.ReadTargetTest(m_targetTest);
}

bool PushableBehavior::HandleCreatureType(CreatureTypeMsg& msg)
{
    msg.type = kPushType;
    return true;
}

bool PushableBehavior::HandleInteractTest(InteractTestMsg& msg)
{
    msg.priority = 0;
    msg.interactable = 1;
    return true;
}

bool PushableBehavior::HandleStartInteract(StartInteractMsg& msg)
{
    AnswerInteract(msg, m_tune.UsesTargetTest(), m_targetTest, m_tune.Flag());
    return true;
}

PushableBehavior::Step PushableBehavior::StepFor(const Creature& mover, int32_t value) const
{
    const auto* block = dynamic_cast<const Creature*>(GetCreature());
    if (!block)
        return {};
    const vyk::Vec3 d = block->Position() - mover.Position();
    // Height plays no part: a mover straight above or below the block gives no direction, and so
    // no step.
    if (d.x == 0.0f && d.y == 0.0f)
        return {};
    // The grid's axes are the world's: the move runs along the one nearest to the line from the mover.
    const int32_t sign = value == kToward ? -1 : 1;
    // With the mover at (0, 0) and the block at (50, 20), x is the larger, so kAway gives the step
    // (1, 0) and kToward gives (-1, 0). A tie goes to x. A value other than kToward counts as
    // away.
    if (std::fabs(d.x) >= std::fabs(d.y))
        return {d.x > 0.0f ? sign : -sign, 0};
    return {0, d.y > 0.0f ? sign : -sign};
}

vyk::Vec3 PushableBehavior::NextCell(const Creature& mover, int32_t value) const
{
    const auto* block = dynamic_cast<const Creature*>(GetCreature());
    if (!block)
        return {};
    const vyk::Vec3 at = block->Position();
    const Step step = StepFor(mover, value);
    // With a cell size of 50, a block at (50, 20) and the step (1, 0) give (100, 20) at the same
    // height. The result is relative to the block, not snapped to any grid origin.
    return {at.x + float(step.x) * m_tune.CellSize(), at.y + float(step.y) * m_tune.CellSize(), at.z};
}

bool PushableBehavior::IsCellClear(const vyk::Vec3& cell) const
{
    const auto* block = dynamic_cast<const Creature*>(GetCreature());
    vyk::CollisionManager* collision = vyk::CollisionManager::Instance();
    // With nothing to probe from or with, the cell counts as clear.
    if (!block || !collision)
        return true;
    const vyk::Vec3 lift{0.0f, 0.0f, kCheckHeight};
    const vyk::Vec3 from = block->Position() + lift;
    vyk::Vec3 end = cell + lift;
    const vyk::Vec3 delta = end - from;
    // The way to the cell and on past its middle by half a cell, so that something filling the cell is met.
    const float length = delta.Length();
    // With a cell size of 50 the move is 50 long and the factor is (50 + 25) / 50 = 1.5, so the
    // probe runs 75. A move of no length is kept as it is, which avoids dividing by zero.
    const vyk::Vec3 reach = length > 0.0f ? delta * ((length + m_tune.CellSize() * 0.5f) / length) : delta;
    vyk::ProbeResult result;
    return !collision->Probe(from, reach, &end, 0.0f, block, &result, m_tune.MoveMask(), vyk::ProbeOptions{});
}

bool PushableBehavior::GridAllows(Creature& mover, int32_t value, const Step& step) const
{
    Creature* grid = m_grid.Get();
    if (!grid)
        return true;
    GridMoveQueryMsg ask;
    ask.mover = &mover;
    ask.direction = value;
    ask.pushable = dynamic_cast<Creature*>(GetCreature());
    ask.stepX = step.x;
    ask.stepY = step.y;
    // Both must hold: a grid that does not know the block leaves the query unhandled, and that
    // refuses the move too.
    return grid->HandleMsg(ask) && ask.canMove;
}

bool PushableBehavior::HandleGridMoveQuery(GridMoveQueryMsg& msg)
{
    // The order matters: the mover is checked before it is dereferenced, and the grid is asked
    // before the way is probed, so a refusal by the grid skips the probe.
    msg.canMove = msg.mover && m_tune.CellSize() > 0.0f &&
                  GridAllows(*msg.mover, msg.direction, StepFor(*msg.mover, msg.direction)) &&
                  IsCellClear(NextCell(*msg.mover, msg.direction));
    return true;
}

bool PushableBehavior::HandlePushPull(PushPullMsg& msg)
{
    auto* block = dynamic_cast<Creature*>(GetCreature());
    // Written as "not above 0" so that a size that is not a number is turned away along with zero
    // and negative ones.
    if (!block || !msg.player || !(m_tune.CellSize() > 0.0f))
        return true;
    const Step step = StepFor(*msg.player, msg.value);
    // A refusal by the grid ends the push here with no commit or finish. A blocked way, in
    // contrast, still sends both, with moved false, so the grid hears of the failed try.
    if (!GridAllows(*msg.player, msg.value, step))
        return true;
    const vyk::Vec3 cell = NextCell(*msg.player, msg.value);
    const bool moved = IsCellClear(cell);
    if (moved)
        block->SetPosition(cell);
    if (Creature* grid = m_grid.Get()) {
        GridMoveCommitMsg commit;
        commit.pushable = block;
        commit.direction = msg.value;
        commit.moved = moved;
        commit.stepX = step.x;
        commit.stepY = step.y;
        grid->HandleMsg(commit);
        GridMoveFinishMsg finish;
        finish.pushable = block;
        finish.direction = msg.value;
        grid->HandleMsg(finish);
    }
    return true;
}

bool PushableBehavior::HandleGridMembership(GridMembershipMsg& msg)
{
    Creature* block = dynamic_cast<Creature*>(GetCreature());
    // A message naming the block itself as the grid must be refused: passing it on below would
    // bring it straight back to this handler.
    if (!block || msg.pushable != block || !msg.grid || msg.grid == block)
        return false;
    msg.grid->HandleMsg(msg);
    // The answer decides, not the result of HandleMsg: a grid whose cell is held by another block
    // handles the message as well, but does not set the answer to 1.
    if (msg.answer != 1)
        return false;
    m_grid.Set(msg.grid);
    return true;
}

bool PushableBehavior::HandleRemovePushableFromGrid(RemovePushableFromGridMsg& msg)
{
    Creature* block = dynamic_cast<Creature*>(GetCreature());
    if (!block || msg.pushable != block)
        return false;
    // The old grid is forgotten whatever the code. If the code is neither of the two below, there
    // is no other grid, or that grid refuses, the block is left without one and moves freely.
    m_grid.Set(nullptr);
    if (msg.code == PushGridBehavior::kDropCode) {
        vyk::DisableCollideable(block);
        StartFall(*block);
        return true;
    }
    if (msg.code != PushGridBehavior::kMoveCode || !msg.other)
        return true;
    // The cell it stands on in the other grid, counted from the grid's own place.
    GridMembershipMsg join;
    join.pushable = block;
    join.code = PushGridBehavior::kMoveCode;
    join.join = 1;
    join.grid = msg.other;
    const float cell = m_tune.CellSize();
    if (cell > 0.0f) {
        const vyk::Vec3 d = block->Position() - msg.other->Position();
        // Rounds to the nearest cell: with a cell size of 50, an offset of 130 is 2.6 cells and
        // gives 3, and -130 gives -3.
        join.x = int32_t(std::lround(d.x / cell));
        join.y = int32_t(std::lround(d.y / cell));
    }
    HandleGridMembership(join);
    return true;
}

void PushableBehavior::StartFall(Creature& block)
{
    // Starting over would set the speed and the fallen distance back to 0, and would work out
    // m_listedForFall anew when the block is already on the list.
    if (m_falling)
        return;
    m_falling = true;
    m_fallSpeed = 0.0f;
    m_fallen = 0.0f;
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    m_listedForFall = tick && !block.HasFlags(Creature::kProcessMsgSubscriber);
    if (m_listedForFall)
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::ProcessMsgName(), &block);
}

void PushableBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    auto* block = dynamic_cast<Creature*>(GetCreature());
    if (!m_falling || !block)
        return;
    m_fallSpeed += TrajectoryGravity() * msg.dt;
    // The step is cut to what is left of the fall: with 990 fallen, a step of 25 becomes 10, so a
    // long frame does not carry the block past kDropDistance.
    const float step = std::min(m_fallSpeed * msg.dt, kDropDistance - m_fallen);
    m_fallen += step;
    block->SetPosition(block->Position() - vyk::Vec3{0.0f, 0.0f, step});
    if (m_fallen < kDropDistance)
        return;
    m_falling = false;
    vyk::CreatureTick* tick = vyk::CreatureTick::Instance();
    if (m_listedForFall && tick)
        tick->UnsubscribeCreatureFromMsg(vyk::CreatureTick::ProcessMsgName(), block);
    m_listedForFall = false;
}
