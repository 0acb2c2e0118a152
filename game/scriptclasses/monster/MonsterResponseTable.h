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

Answer Respond(const Facts& facts);

} // namespace MonsterResponse
