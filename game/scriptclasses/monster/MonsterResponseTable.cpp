/*
 * Turns an ordered list of response rows into a table built at compile time, and finishes at run
 * time what that table could not decide. For each combination of ignore flag, monster kind, sense
 * and state, Compile applies the leading rows whose outcome is fixed and leaves a bit for each
 * later row that may still match. WalkRows starts from the settled answer and tests those rows in
 * order against the event's facts. Both write through Apply, so a row has the same effect in
 * either phase and the order of the rows decides which answer stands.
 */
#include "game/scriptclasses/monster/MonsterResponseTable.h"

#include <bit>
#include <initializer_list>
#include <iterator>

namespace MonsterResponse {

namespace {

// The conditions a row may ask for besides its kinds, senses and states.
enum class When : uint8_t {
    Always,
    IgnoreEverything,
    Hostile,
    NotHostile,
    NotHostileNear,
    NotHostileType0,
    NotHostileType3,
    // A creature of type 1 with another creature the sensor does not have as dead or dying.
    NotHostileType1OtherUp,
    Type1,
    NotType1,
    // A creature of type 0 with another creature within the monster's protect radius of it: the monster
    // itself, or one it sees.
    Type0ProtectingSelf,
    Type0ProtectingSeen,
    Near,
    SourceUnseen,
};

// Nothing leaves the answer fields as earlier rows wrote them; such a row can still name a
// creature to remember or end the walk.
enum class Write : uint8_t { Nothing, Set, Mark };

// Covers treats this mask specially: it also matches the -1 that stands for a value outside the
// table, which no list of bits can.
constexpr uint32_t kAny = ~0u;

// Values must lie in 0 to 31, as each is a shift of a 32-bit one. Bits({10, 12}) gives 1024 + 4096
// = 5120.
constexpr uint32_t Bits(std::initializer_list<int32_t> values)
{
    uint32_t bits = 0;
    for (int32_t value : values)
        bits |= 1u << uint32_t(value);
    return bits;
}

// Both ends are included: Range(16, 19) sets bits 16, 17, 18 and 19, which is 0xF0000.
constexpr uint32_t Range(int32_t first, int32_t last)
{
    uint32_t bits = 0;
    for (int32_t value = first; value <= last; ++value)
        bits |= 1u << uint32_t(value);
    return bits;
}

struct Row {
    uint32_t kinds;
    uint32_t senses;
    uint32_t states;
    When when;
    Write write;
    int32_t aiState;
    Who target;
    float priority;
    bool force;
    Who remember;
    bool stop;
};

constexpr uint32_t kSeenBit = 1u << kSeen;
constexpr uint32_t kHeardBit = 1u << kHeard;
constexpr uint32_t kGuard = Bits({1});
constexpr uint32_t kTownsfolk = Bits({0});
constexpr uint32_t kAttacking = Range(16, 19);
constexpr Who S = Who::Source;
constexpr Who O = Who::Other;
constexpr Who N = Who::None;

// The rows in the order they apply; a later match overwrites an earlier one.
constexpr Row kRows[] = {
    // Ignoring everything, the monster rests at a priority above every event's and looks no further.
    {kAny, kAny, kAny, When::IgnoreEverything, Write::Set, 0, N, 250.0f, false, N, true},
    // Guards: what they see by its type, then by what it does.
    {kGuard, kSeenBit, kAny, When::Hostile, Write::Set, 7, S, 7.5f, false, N, false},
    {kGuard, kSeenBit, kAttacking, When::NotHostileType0, Write::Set, 7, S, 7.5f, false, S, false},
    {kGuard, kSeenBit, kAttacking, When::NotHostileType3, Write::Set, 7, S, 7.0f, false, S, false},
    {kGuard, kSeenBit, kAttacking, When::NotHostileType1OtherUp, Write::Set, 7, O, 7.0f, false, O, false},
    {kGuard, kSeenBit, Bits({12}), When::NotHostile, Write::Set, 7, S, 7.0f, false, N, false},
    {kGuard, kSeenBit, Bits({10}), When::NotHostile, Write::Set, 7, S, 6.7f, false, N, false},
    {kGuard, kSeenBit, Bits({14, 15}), When::NotHostile, Write::Set, 6, S, 6.5f, false, N, false},
    {kGuard, kSeenBit, Bits({11}), When::NotHostileNear, Write::Set, 2, S, 3.0f, false, N, false},
    {kGuard, kSeenBit, Bits({13}), When::NotHostileNear, Write::Set, 1, S, 1.0f, false, N, false},
    {kGuard, kHeardBit, kAttacking | Bits({21, 22}), When::Always, Write::Set, 2, S, 5.0f, false, N, false},
    {kGuard, kHeardBit, Bits({23}), When::Always, Write::Set, 2, S, 4.9f, true, N, false},
    // Townsfolk.
    {kTownsfolk, kSeenBit, kAttacking, When::NotType1, Write::Set, 5, S, 4.0001f, false, S, false},
    {kTownsfolk, kSeenBit, kAttacking, When::Type1, Write::Set, 5, S, 4.0001f, false, N, false},
    {kTownsfolk, kSeenBit, Bits({10, 12}), When::Always, Write::Set, 4, S, 6.0f, false, N, false},
    {kTownsfolk, kSeenBit, Bits({14, 15}), When::Type0ProtectingSelf, Write::Mark, 3, S, 5.0f, false, N, false},
    {kTownsfolk, kSeenBit, Bits({14, 15}), When::Type0ProtectingSeen, Write::Mark, 1, S, 1.0f, false, N, false},
    {kTownsfolk, kSeenBit, Bits({11, 13}), When::Near, Write::Set, 1, S, 1.0f, false, N, false},
    {kTownsfolk, kHeardBit, Bits({21, 22}), When::Always, Write::Set, 5, S, 4.0f, false, N, false},
    {kTownsfolk, kHeardBit, Bits({23}), When::Always, Write::Set, 1, S, 3.0f, false, N, false},
    // The fighting kinds hear a fight and look.
    {Range(2, 5), kHeardBit, kAttacking | Range(21, 23), When::Always, Write::Mark, 1, S, 1.0f, false, N, false},
    {Range(1, 5), Bits({kContact}), kAny, When::Always, Write::Set, 7, S, 9.0f, true, N, false},
    {Range(1, 5), kSeenBit, Bits({25}), When::Always, Write::Set, 2, S, 3.0f, false, N, false},
    {Bits({0, 6}), Bits({kContact, kTouched}), kAny, When::Always, Write::Set, 4, S, 9.0f, false, N, false},
    // The senseless kind goes no further.
    {Bits({6}), kAny, kAny, When::Always, Write::Nothing, 0, N, 0.0f, false, N, true},
    // Every other kind.
    {kAny, kSeenBit | kHeardBit, Bits({3, 6, 8, 9}), When::Always, Write::Mark, 1, S, 1.0f, false, N, false},
    {kAny, kSeenBit, Bits({2}), When::Always, Write::Mark, 1, O, 1.0f, false, N, true},
    {kAny, kHeardBit, Bits({4}), When::SourceUnseen, Write::Set, 1, S, 1.0f, false, N, false},
    {kAny, kHeardBit, Bits({5}), When::Always, Write::Set, 1, S, 1.0f, false, N, false},
};

// The range test comes before the shift, which is undefined for a negative count or for 32 and
// above.
constexpr bool Covers(uint32_t mask, int32_t value)
{
    return mask == kAny || (value >= 0 && value < 32 && (mask & (1u << uint32_t(value))) != 0);
}

// CompiledCell::rest keeps one bit per row in 32 bits, so a 33rd row would have no bit to stand
// in.
static_assert(std::size(kRows) <= 32);

// Whether a condition holds of every event of a cell (Always), of none, or depends on the event.
enum class Settled : uint8_t { True, False, Open };

// Just the ignore flag is part of a cell's place, so Always and IgnoreEverything can be decided
// here; every other condition reads facts that come with the event.
constexpr Settled SettleByCell(When when, bool ignoreEverything)
{
    if (when == When::Always)
        return Settled::True;
    if (when == When::IgnoreEverything)
        return ignoreEverything ? Settled::True : Settled::False;
    return Settled::Open;
}

// Writes a matching row over the answer; false when the row ends the walk.
constexpr bool Apply(const Row& row, Answer& answer)
{
    if (row.write != Write::Nothing) {
        answer.valid = true;
        answer.aiState = row.aiState;
        answer.target = row.target;
        answer.priority = row.priority;
        if (row.write == Write::Set)
            answer.force = row.force;
    }
    // A remembered creature outlives later rows that name none, even when they overwrite the rest
    // of the answer.
    if (row.remember != Who::None)
        answer.remember = row.remember;
    return !row.stop;
}

// Builds one cell by walking the rows in order. A guard (kind 1) that hears state 23 matches a
// single Always row and settles at AI state 2, priority 4.9, forced, with rest 0. A guard that
// sees state 12 matches rows 1 and 5, both open, so rest is 2 + 32 = 34.
constexpr CompiledCell Compile(bool ignoreEverything, int32_t kind, int32_t sense, int32_t state)
{
    CompiledCell cell;
    for (uint32_t r = 0; r < std::size(kRows); ++r) {
        const Row& row = kRows[r];
        if (!Covers(row.kinds, kind) || !Covers(row.senses, sense) || !Covers(row.states, state))
            continue;
        const Settled settled = SettleByCell(row.when, ignoreEverything);
        if (settled == Settled::False)
            continue;
        // A fixed row may be applied early just while no open row stands before it. A guard seeing
        // a hostile creature in state 25 gets priority 7.5 from the hostile row and then 3.0 from
        // the later Always row; settling the Always row first would let the hostile row win
        // instead.
        if (settled == Settled::True && cell.rest == 0) {
            // The row ends the walk and nothing is left open before it, so the cell is complete
            // with rest 0. A stopping row behind an open one is kept in rest and ends the walk in
            // WalkRows.
            if (!Apply(row, cell.settled))
                break;
            continue;
        }
        cell.rest |= 1u << r;
    }
    return cell;
}

// Fills 2 * 9 * 6 * 29 = 3132 cells. The last place of the kinds, senses and states is compiled as
// -1, so just the rows that accept anything there apply to it. The index must come from CellIndex,
// which Respond reads with.
constexpr CompiledTable MakeTable()
{
    CompiledTable table;
    for (int32_t ignore = 0; ignore < 2; ++ignore)
        for (int32_t k = 0; k <= kKinds; ++k)
            for (int32_t s = 0; s <= kSenses; ++s)
                for (int32_t st = 0; st <= kStates; ++st)
                    table.cells[CellIndex(ignore != 0, k, s, st)] =
                        Compile(ignore != 0, k < kKinds ? k : -1, s < kSenses ? s : -1, st < kStates ? st : -1);
    return table;
}

bool Holds(When when, const Facts& f)
{
    // The limit itself is not near: a distance of exactly 256 fails the test.
    const bool near = f.distance < kNear;
    switch (when) {
    case When::Always:
        return true;
    case When::IgnoreEverything:
        return f.ignoreEverything;
    case When::Hostile:
        return f.hostileType;
    case When::NotHostile:
        return !f.hostileType;
    case When::NotHostileNear:
        return !f.hostileType && near;
    case When::NotHostileType0:
        return !f.hostileType && f.type == 0;
    case When::NotHostileType3:
        return !f.hostileType && f.type == 3;
    case When::NotHostileType1OtherUp:
        // Without another creature the condition fails, since otherDown then says nothing.
        return !f.hostileType && f.type == 1 && f.hasOther && !f.otherDown;
    case When::Type1:
        return f.type == 1;
    case When::NotType1:
        return f.type != 1;
    case When::Type0ProtectingSelf:
        return f.type == 0 && f.hasOther && f.otherProtected && f.otherIsSelf;
    case When::Type0ProtectingSeen:
        return f.type == 0 && f.hasOther && f.otherProtected && !f.otherIsSelf && f.otherInSight;
    case When::Near:
        return near;
    case When::SourceUnseen:
        return f.sourceUnseen;
    }
    return false;
}

} // namespace

// The extern declaration in the header gives this constant external linkage, which a constexpr
// variable would otherwise lack; the inline Respond depends on it.
constexpr CompiledTable kCompiledTable = MakeTable();

Answer WalkRows(const Facts& facts, const CompiledCell& cell)
{
    Answer answer = cell.settled;
    // Clearing the lowest set bit at each step visits the rows from the lowest index up, which is
    // their order in kRows: a rest of 34 tries row 1, then row 5.
    for (uint32_t rows = cell.rest; rows; rows &= rows - 1) {
        const Row& row = kRows[std::countr_zero(rows)];
        if (Holds(row.when, facts) && !Apply(row, answer))
            break;
    }
    return answer;
}

} // namespace MonsterResponse
