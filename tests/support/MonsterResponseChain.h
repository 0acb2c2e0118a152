/*
 * RespondByChain turns the facts of one event into an answer by walking through rules chosen by
 * monster kind, sense and creature state. The rules write into one answer in turn, so where two of
 * them match, the later one decides. Rules for single kinds come first, then those shared by
 * several kinds, and an early return cuts off whatever follows. ResponseGrid builds the list of
 * facts with which the chain can be compared with another way of answering.
 */
#pragma once

// The monster's fixed answer to a sensed event written as the chain of ifs its rules read as, one rule after
// the other: the yardstick its table is tested and measured against.

#include "game/scriptclasses/monster/MonsterResponseTable.h"

#include <vector>

namespace monstertest {

inline MonsterResponse::Answer RespondByChain(const MonsterResponse::Facts& f)
{
    using MonsterResponse::Who;
    // Returned as default-constructed when no rule matches.
    MonsterResponse::Answer a;
    // Replaces the whole answer except remember, which is carried over; so a rule assigns
    // a.remember before it calls set.
    const auto set = [&a](int32_t state, Who target, float priority, bool force) {
        a = {true, state, target, priority, force, a.remember};
    };
    // Like set, but leaves force as it stands as well.
    const auto mark = [&a](int32_t state, Who target, float priority) {
        a = {true, state, target, priority, a.force, a.remember};
    };
    const int32_t k = f.monsterKind;
    const int32_t s = f.state;
    const bool seen = f.sense == 0;
    const bool heard = f.sense == 1;
    const bool attacking = s >= 16 && s <= 19;
    // Strictly less: 255 is near, 256 is not, which is why the grid holds both distances.
    const bool near = f.distance < 256.0f;

    // Comes before every other rule, and its priority of 250 is far above 9, the highest that any
    // rule below gives.
    if (f.ignoreEverything) {
        set(0, Who::None, 250.0f, false);
        return a;
    }
    if (k == 1) {
        if (seen) {
            // Hostility is tested before the state, but the shared rules below can still replace
            // this answer. In state 3 it first becomes state 7 at 7.5, then the mark for states 3,
            // 6, 8 and 9 makes it state 1 at 1.0.
            if (f.hostileType) {
                set(7, Who::Source, 7.5f, false);
            } else if (attacking) {
                if (f.type == 0) {
                    a.remember = Who::Source;
                    set(7, Who::Source, 7.5f, false);
                } else if (f.type == 3) {
                    a.remember = Who::Source;
                    set(7, Who::Source, 7.0f, false);
                } else if (f.type == 1 && f.hasOther && !f.otherDown) {
                    // The one rule that both remembers and targets the other creature instead of
                    // the source; without another creature, or with it down, type 1 gets no answer
                    // here.
                    a.remember = Who::Other;
                    set(7, Who::Other, 7.0f, false);
                }
            } else if (s == 12) {
                set(7, Who::Source, 7.0f, false);
            } else if (s == 10) {
                set(7, Who::Source, 6.7f, false);
            } else if (s == 14 || s == 15) {
                set(6, Who::Source, 6.5f, false);
            } else if (near && s == 11) {
                set(2, Who::Source, 3.0f, false);
            } else if (near && s == 13) {
                set(1, Who::Source, 1.0f, false);
            }
        } else if (heard) {
            if (attacking || s == 21 || s == 22)
                set(2, Who::Source, 5.0f, false);
            else if (s == 23)
                set(2, Who::Source, 4.9f, true);
        }
    }
    if (k == 0) {
        if (seen) {
            if (attacking) {
                // Type 1 gets the same answer as the others but isn't remembered.
                if (f.type != 1)
                    a.remember = Who::Source;
                set(5, Who::Source, 4.0001f, false);
            } else if (s == 12 || s == 10) {
                set(4, Who::Source, 6.0f, false);
            } else if (s == 14 || s == 15) {
                // All three conditions must hold, otherwise these states give no answer. Whether
                // the other creature is the monster itself is tested before sight, so that case
                // wins when both flags are set.
                if (f.type == 0 && f.hasOther && f.otherProtected) {
                    if (f.otherIsSelf)
                        mark(3, Who::Source, 5.0f);
                    else if (f.otherInSight)
                        mark(1, Who::Source, 1.0f);
                }
            } else if (near && (s == 11 || s == 13)) {
                set(1, Who::Source, 1.0f, false);
            }
        } else if (heard) {
            if (s == 21 || s == 22)
                set(5, Who::Source, 4.0f, false);
            else if (s == 23)
                set(1, Who::Source, 3.0f, false);
        }
    }
    if (k >= 2 && k <= 5 && heard && (attacking || (s >= 21 && s <= 23)))
        mark(1, Who::Source, 1.0f);
    if (k >= 1 && k <= 5) {
        if (f.sense == 2)
            set(7, Who::Source, 9.0f, true);
        else if (seen && s == 25)
            set(2, Who::Source, 3.0f, false);
    }
    if ((k == 0 || k == 6) && (f.sense == 2 || f.sense == 4))
        set(4, Who::Source, 9.0f, false);
    // Kind 6 ends here, so the state rules below don't apply to it. Kind 7, which has no rule of
    // its own above, does reach them.
    if (k == 6)
        return a;
    if ((seen || heard) && (s == 3 || s == 6 || s == 8 || s == 9))
        mark(1, Who::Source, 1.0f);
    if (seen && s == 2) {
        mark(1, Who::Other, 1.0f);
        return a;
    }
    // State 4 answers a sound only if its source is unseen; state 5 answers either way.
    if (heard && ((s == 4 && f.sourceUnseen) || s == 5))
        set(1, Who::Source, 1.0f, false);
    return a;
}

// Every event of the grid: monster kinds 0-7, sense kinds 0-4, creature states 0-27, source types 0, 1, 3
// and 16, one searched for and one hostile, distances 255 and 256, no other creature, the monster itself,
// one it sees and one the sensor has down and unseen (the source then unseen too), and the ignore flag off
// and on.
inline std::vector<MonsterResponse::Facts> ResponseGrid()
{
    struct Type {
        int32_t type;
        bool hostile;
    };
    // Type 0 appears both ways, so that the hostile flag is tried against a type that has rules of
    // its own.
    const Type types[] = {{0, false}, {1, false}, {3, false}, {16, false}, {5, true}, {0, true}};
    // Ends up with 8 * 5 * 28 * 6 * 2 * 4 * 2 = 107520 entries.
    std::vector<MonsterResponse::Facts> grid;
    for (int32_t kind = 0; kind < 8; ++kind)
        for (int32_t sense = 0; sense < 5; ++sense)
            for (int32_t state = 0; state < 28; ++state)
                for (const Type& type : types)
                    for (float distance : {255.0f, 256.0f})
                        for (int32_t other = 0; other < 4; ++other)
                            for (bool ignore : {false, true}) {
                                MonsterResponse::Facts f;
                                f.monsterKind = kind;
                                f.sense = sense;
                                f.state = state;
                                f.type = type.type;
                                f.hostileType = type.hostile;
                                f.distance = distance;
                                // other picks one of four cases: 0 none, 1 the monster itself, 2
                                // in sight, 3 down. otherProtected follows hasOther, so the grid
                                // has no unprotected other creature.
                                f.hasOther = other != 0;
                                f.otherIsSelf = other == 1;
                                f.otherProtected = other != 0;
                                f.otherInSight = other == 2;
                                f.otherDown = other == 3;
                                f.sourceUnseen = other == 3;
                                f.ignoreEverything = ignore;
                                grid.push_back(f);
                            }
    return grid;
}

} // namespace monstertest
