#pragma once

#include <cstdint>

// The fixed answer of a monster to a sensed event, by its kind: a table of rows, each naming the monster
// kinds, sense kinds and creature states it covers and a condition from a small named set, walked in order.
// A matching row writes its answer over what earlier rows wrote ("set" writes all five fields, "mark" all
// but the force flag) and may name a creature to remember; some rows end the walk. The facts the conditions
// test are worked out by the monster beforehand, so that the table reads no creature.
namespace MonsterResponse {

// The sense kinds of an event.
enum Sense : int32_t {
    kSeen = 0,
    kHeard = 1,
    kContact = 2,
    kInRange = 3,
    kTouched = 4,
};

// A creature an answer names: none, the event's source or its other creature.
enum class Who : uint8_t { None, Source, Other };

// What the table knows of the event.
struct Facts {
    int32_t monsterKind = 0;
    int32_t sense = kSeen;
    int32_t type = 16;
    int32_t state = 27;
    float distance = 0.0f;
    bool ignoreEverything = false;
    // The source's type is one a running search looks for or one treated as hostile.
    bool hostileType = false;
    bool hasOther = false;
    bool otherIsSelf = false;
    // The other creature stands nearer to the source than the monster's protect radius.
    bool otherProtected = false;
    bool otherInSight = false;
    // The sensor has the other creature as dead or dying.
    bool otherDown = false;
    // The sensor tracks the source without seeing it.
    bool sourceUnseen = false;
};

// The table's answer: the record the script sees ({valid, AI state, target, priority, force}, fresh as
// {false, 20, none, -1, false}) and the creature to remember.
struct Answer {
    bool valid = false;
    int32_t aiState = 20;
    Who target = Who::None;
    float priority = -1.0f;
    bool force = false;
    Who remember = Who::None;
};

// Events nearer than this may stir a monster by states that need it near.
inline constexpr float kNear = 256.0f;

// The table compiled ahead of time for every ignore flag, monster kind, sense kind and creature state, the
// last place of each standing for any value outside: the answer of the leading rows those settle, and the
// rows left for the event's own facts to decide (a bit per row, in row order). Most events read a settled
// answer, so that look-up is made where the answer is asked for.
struct CompiledCell {
    Answer settled;
    uint32_t rest = 0;
};

// The kinds, senses and states the compiled table places apart; any other value takes the place after them.
inline constexpr int32_t kKinds = 8;
inline constexpr int32_t kSenses = 5;
inline constexpr int32_t kStates = 28;

// A value's place among count places and the one after them.
inline constexpr int32_t Place(int32_t value, int32_t count)
{
    return value >= 0 && value < count ? value : count;
}

// A cell's place in the table, by the ignore flag, then the places of the kind, the sense and the state:
// one index worked out once, which the look-up reads both the cell's rows and its answer at.
inline constexpr int32_t CellIndex(bool ignoreEverything, int32_t kindPlace, int32_t sensePlace, int32_t statePlace)
{
    return ((int32_t(ignoreEverything) * (kKinds + 1) + kindPlace) * (kSenses + 1) + sensePlace) * (kStates + 1) +
           statePlace;
}

struct CompiledTable {
    CompiledCell cells[2 * (kKinds + 1) * (kSenses + 1) * (kStates + 1)] = {};
};

extern const CompiledTable kCompiledTable;

// The answer of a cell whose rows are not all settled: its settled answer, then the rows left that hold.
Answer WalkRows(const Facts& facts, const CompiledCell& cell);

inline Answer Respond(const Facts& facts)
{
    const CompiledCell& cell = kCompiledTable.cells[CellIndex(facts.ignoreEverything, Place(facts.monsterKind, kKinds),
                                                              Place(facts.sense, kSenses), Place(facts.state, kStates))];
    return cell.rest ? WalkRows(facts, cell) : cell.settled;
}

} // namespace MonsterResponse
