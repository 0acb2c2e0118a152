/*
 * Keeps the blocks of a push grid with the cell each stands on, and reports their joining and
 * moving to the grid's script. A block joins through HandleGridMembership; a move then comes as a
 * query, a commit and a finish, and only the commit changes the stored cell. Members are weak
 * references, and Find and MemberAt first remove entries whose creature is gone, so an index is
 * good only until the next lookup or removal.
 */
#include "game/world/interact/PushGridBehavior.h"

#include "game/messages/GameDebugFlags.h"
#include "game/script/binding/ScriptEvents.h"
#include "vykRender/debug/DebugDraw.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Vec4.h"

namespace {

// The size of a member's mark in the debug drawing.
constexpr float kMarkSize = 8.0f;

} // namespace

vyk::String PushGridBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

template <typename... A>
void PushGridBehavior::RaiseWithPushable(int32_t column, Creature* pushable, const A&... arguments)
{
    auto* grid = dynamic_cast<Creature*>(GetCreature());
    vyk::ScriptObject* script = grid ? grid->Script() : nullptr;
    if (!script)
        return;
    // The script takes the block as a script variable holds a creature: a slot with the pointer.
    vyk::ScriptWord word = vyk::ScriptWord(pushable);
    scriptbind::RaiseEvent(*script, kScriptClass, column, scriptwords::NativeSlot<Creature>{&word}, arguments...);
}

void PushGridBehavior::DropDeleted()
{
    // Runs from the end, so that removing an entry disturbs only places already looked at.
    for (int32_t i = m_members.Count() - 1; i >= 0; --i)
        if (!m_members[i].pushable.Get())
            m_members.RemoveAt(i);
}

int32_t PushGridBehavior::Find(const Creature* pushable)
{
    DropDeleted();
    // A null block skips the loop and gives -1, which the handlers rely on to turn away messages
    // without a block.
    for (int32_t i = 0; pushable && i < m_members.Count(); ++i)
        if (m_members[i].pushable.Get() == pushable)
            return i;
    return -1;
}

Creature* PushGridBehavior::MemberAt(int32_t x, int32_t y)
{
    DropDeleted();
    for (const Member& member : m_members)
        if (member.x == x && member.y == y)
            return member.pushable.Get();
    return nullptr;
}

bool PushGridBehavior::CellOf(const Creature* pushable, int32_t* x, int32_t* y)
{
    const int32_t at = Find(pushable);
    if (at < 0)
        return false;
    *x = m_members[at].x;
    *y = m_members[at].y;
    return true;
}

bool PushGridBehavior::HandleGridMembership(GridMembershipMsg& msg)
{
    if (!msg.pushable || msg.grid != GetCreature())
        return false;
    const Creature* holder = MemberAt(msg.x, msg.y);
    // A cell held by another block leaves the answer unset, which the asking block takes as a
    // refusal. A block that is already a member passes, and its entry is updated rather than
    // doubled.
    if (holder && holder != msg.pushable)
        return true;
    int32_t at = Find(msg.pushable);
    if (at < 0) {
        at = m_members.Count();
        m_members.Add(Member{});
    }
    Member& member = m_members[at];
    member.pushable.Set(msg.pushable);
    member.x = msg.x;
    member.y = msg.y;
    member.code = msg.code;
    msg.answer = 1;
    RaiseWithPushable(kMemberEvent, msg.pushable, msg.code);
    return true;
}

bool PushGridBehavior::HandleRemovePushableFromGrid(RemovePushableFromGridMsg& msg)
{
    const auto* grid = dynamic_cast<const Creature*>(GetCreature());
    const int32_t at = Find(msg.pushable);
    // This also catches a null block, so the block can be dereferenced further down.
    if (at < 0) {
        DebugPrint("%s: '%s' is not a pushable of this grid\n", grid ? grid->Name().CText() : "",
                   msg.pushable ? msg.pushable->Name().CText() : "");
        return true;
    }
    // The entry goes before the block is told, because the block may join a grid while it handles
    // the message. Were that grid this one, the join would then add a fresh entry instead of
    // having its entry removed afterwards.
    m_members.RemoveAt(at);
    RemovePushableFromGridMsg passed;
    passed.code = msg.code;
    passed.other = msg.other;
    passed.pushable = msg.pushable;
    msg.pushable->HandleMsg(passed);
    return true;
}

bool PushGridBehavior::HandleGridMoveQuery(GridMoveQueryMsg& msg)
{
    const int32_t at = Find(msg.pushable);
    if (at < 0)
        return false;
    // A copy, so that the cell used below does not depend on the list staying the same while the
    // script events run.
    const Member member = m_members[at];
    RaiseWithPushable(kMemberEvent, msg.pushable, member.code);
    RaiseWithPushable(kQueryEvent, msg.pushable, msg.direction);
    // A member at (2, 3) with the step (1, 0) asks about (3, 3). With no step the block finds
    // itself there, which counts as free.
    const Creature* holder = MemberAt(member.x + msg.stepX, member.y + msg.stepY);
    msg.canMove = !holder || holder == msg.pushable;
    return true;
}

bool PushGridBehavior::HandleGridMoveCommit(GridMoveCommitMsg& msg)
{
    const int32_t at = Find(msg.pushable);
    if (at < 0)
        return false;
    // A failed move keeps the old cell, but both events below are raised all the same, the second
    // one carrying the outcome.
    if (msg.moved) {
        m_members[at].x += msg.stepX;
        m_members[at].y += msg.stepY;
    }
    RaiseWithPushable(kMemberEvent, msg.pushable, m_members[at].code);
    RaiseWithPushable(kCommitEvent, msg.pushable, msg.direction, msg.moved);
    return true;
}

bool PushGridBehavior::HandleGridMoveFinish(GridMoveFinishMsg& msg)
{
    if (Find(msg.pushable) < 0)
        return false;
    RaiseWithPushable(kFinishEvent, msg.pushable, msg.direction);
    return true;
}

bool PushGridBehavior::HandleDraw(vyk::DrawMsg&)
{
    auto* grid = dynamic_cast<Creature*>(GetCreature());
    vyk::ScriptObject* script = grid ? grid->Script() : nullptr;
    if (script)
        scriptbind::RaiseEvent(*script, kScriptClass, kBeforeDrawEvent);
    if (grid && DebugFlags::IsSet(kDebugGame, GameDebugFlag::DrawPushableGrids)) {
        // The loop below dereferences each weak reference without a check, so entries of deleted
        // creatures must go first.
        DropDeleted();
        const vyk::Vec4 mark{1.0f, 0.8f, 0.2f, 1.0f};
        for (const Member& member : m_members)
            vyk::DebugDraw::Marker(member.pushable->Position(), kMarkSize, mark, 0.0f, false);
    }
    // The first event may have changed the creature's script: it is asked again.
    script = grid ? grid->Script() : nullptr;
    if (script)
        scriptbind::RaiseEvent(*script, kScriptClass, kAfterDrawEvent);
    return false;
}
