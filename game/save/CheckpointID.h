#pragma once

#include "vykSys/text/String.h"

#include <cstdint>

// The order of a checkpoint whose place in its level is not known.
constexpr float CheckpointOrderUnknown = -1.0f;

// A checkpoint: the region that holds it, its name, its order along its level and the percentage of the
// level completed when it is reached (0..100, 255 when not known). Only the two names are stored; order
// and percent are looked up again in the level's checkpoint list whenever an id is built from names.
struct CheckpointID {
    vyk::String region;
    vyk::String checkpoint;
    float order = CheckpointOrderUnknown;
    uint8_t percent = 255;

    static constexpr const char* kAutoStart = "auto_start";
    static constexpr const char* kAutoEnd = "auto_end";

    // Names nothing: order unknown, percent 255.
    CheckpointID() = default;
    // Stores the names, then resolves order and percent: "auto_start" is order 0 at 0%, "auto_end" the
    // largest finite order at 100%, whatever the region; any other name is looked up in the checkpoint
    // list of the region's level (the game keeper's table), the first exact entry winning, a percent
    // outside 0..100 read as 255. A level list that exists and lacks the checkpoint prints four warning
    // lines; a region without a level entry, or a level without a list, stays unknown without a word.
    CheckpointID(const vyk::String& region, const vyk::String& checkpoint);
};
