#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/Array.h"

#include <cstdint>

class Creature;

// A push grid ("pushgrid"): the pushable blocks that move over it, each kept at its grid position. A
// block joins it, asks it before each push or pull (no two blocks share a cell) and tells it how the move
// went; the grid's script hears of each, and of the grid being drawn. A script removes a block: the grid
// passes the removal on to the block, which drops out or joins another grid.
class PushGridBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "pushgrid";
    static constexpr const char* kScriptClass = "pushgridscript";
    // The codes of a block's membership: joining its first grid, dropping out of every grid, moving to
    // another grid.
    static constexpr int32_t kInitCode = 2;
    static constexpr int32_t kDropCode = 3;
    static constexpr int32_t kMoveCode = 4;
    // The script's events: before and after the grid is drawn; a member concerned (the block, the code it
    // joined with); a move asked (the block, the direction); a move tried (the block, the direction,
    // whether it moved); a move over (the block, the direction).
    static constexpr int32_t kBeforeDrawEvent = 22;
    static constexpr int32_t kAfterDrawEvent = 23;
    static constexpr int32_t kMemberEvent = 24;
    static constexpr int32_t kQueryEvent = 25;
    static constexpr int32_t kCommitEvent = 26;
    static constexpr int32_t kFinishEvent = 27;

    vyk::String Name() override;

    // A block joins at the message's position, unless another block holds that cell; the answer is 1.
    bool HandleGridMembership(GridMembershipMsg& msg) override;
    // Takes the block out and passes the removal on to it; a block not of this grid is only named.
    bool HandleRemovePushableFromGrid(RemovePushableFromGridMsg& msg) override;
    // A member may move when no other member holds the cell its step leads to.
    bool HandleGridMoveQuery(GridMoveQueryMsg& msg) override;
    // A member that moved takes the cell of its step.
    bool HandleGridMoveCommit(GridMoveCommitMsg& msg) override;
    bool HandleGridMoveFinish(GridMoveFinishMsg& msg) override;
    // The script's events around the members' marks, which "draw pushable grids" shows.
    bool HandleDraw(vyk::DrawMsg& msg) override;

    // The block at the cell, or null.
    Creature* MemberAt(int32_t x, int32_t y);
    // The cell of the block; false when it is not a member.
    bool CellOf(const Creature* pushable, int32_t* x, int32_t* y);

private:
    struct Member {
        WeakCreature pushable;
        int32_t x = 0;
        int32_t y = 0;
        int32_t code = 0;
    };

    // The index of the block's entry, or -1; entries of deleted blocks go first.
    int32_t Find(const Creature* pushable);
    void DropDeleted();
    // Raises the event of the grid's script with the block as its first argument.
    template <typename... A>
    void RaiseWithPushable(int32_t column, Creature* pushable, const A&... arguments);

    vyk::Array<Member> m_members{vyk::AllocKind::Creature};
};
