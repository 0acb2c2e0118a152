#pragma once

#include "game/messages/ZR2CreatureBehavior.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/StringArray.h"

#include <cstdint>

// What a dropper emitter gives the object it drops, in this order: where it lands, two values of the
// emitter's, the names of what it carries (separated by commas) and the spread of its turn (radians). The
// creature frees the record without running a destructor, so the names are kept as characters; longer
// names are cut.
struct DropperInitData {
    static constexpr int32_t kNamesSize = 256;

    vyk::Vec3 target;
    int32_t second = 0;
    int32_t first = 0;
    char names[kNamesSize] = {};
    float spread = 0.0f;

    // A record of the creature's own, for SpawnCreatureScaled.
    static DropperInitData* Make();
};

// The behaviour of a dropped object: it keeps its emitter's record, with the names split at the commas,
// and puts its creature at the target, turned about z by a random angle within plus and minus the spread.
class DropperBehavior : public ZR2CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "dropper";

    vyk::String Name() override;
    // Takes a DropperInitData.
    void Init(const void* initData) override;

    const DropperInitData& Record() const { return m_record; }
    const StringArray& Names() const { return m_names; }

private:
    DropperInitData m_record;
    StringArray m_names;
};
