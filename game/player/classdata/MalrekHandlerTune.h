#pragma once

#include "game/player/classdata/MalrekClassData.h"
#include "game/player/classdata/MalrekEngageRecord.h"
#include "game/player/classdata/MalrekEnvironmentTune.h"
#include "game/player/classdata/MalrekTuneRecord.h"
#include "vykScene/template/StructImage.h"

#include <cstddef>
#include <cstdint>

// What the player's root behaviour reads of the class data for its own handlers, as it lies in the image
// at kMalrekHandlerTuneOffset (little-endian, packed; name slots as in MalrekClassRecord).
struct MalrekHandlerTune {
    // Attack kinds: the attack word of the last hit, 8 for a hit without an attack id. Levels: the hit
    // reaction's level.
    static constexpr int32_t kAttackKindCount = 9;
    static constexpr int32_t kHitLevelCount = 6;

    int32_t creatureClass; // name slot: the class whose factory the state keeps
    int32_t blurClass; // name slot: the class of the blur creature, spawned with the instance name below
    int32_t blurName; // name slot
    int32_t hitReactSounds[kAttackKindCount][kHitLevelCount]; // name slots, by attack kind, then level
};
static_assert(sizeof(MalrekHandlerTune) == 228);
static_assert(offsetof(MalrekHandlerTune, blurClass) == 4 && offsetof(MalrekHandlerTune, blurName) == 8);
static_assert(offsetof(MalrekHandlerTune, hitReactSounds) == 12);

// Where the record begins: right after the surroundings' values.
constexpr int64_t kMalrekHandlerTuneOffset = kMalrekEnvironmentOffset + int64_t(sizeof(MalrekEnvironmentTune));

// A read-only view of the record within the class data. Every read stays inside the image: a short image
// reads its missing names as empty.
class MalrekHandlerData {
public:
    MalrekHandlerData() = default;
    explicit MalrekHandlerData(const MalrekClassData& classData);
    MalrekHandlerData(const void* image, int32_t size) : m_image(image, size) {}

    const char* CreatureClass() const { return Name(offsetof(MalrekHandlerTune, creatureClass)); }
    const char* BlurClass() const { return Name(offsetof(MalrekHandlerTune, blurClass)); }
    const char* BlurName() const { return Name(offsetof(MalrekHandlerTune, blurName)); }
    // The sound of the attack kind and the level; empty outside the table and where it names none.
    const char* HitReactSound(int32_t attackKind, int32_t level) const;

private:
    // The text of the record's name slot at the offset; "" when there is none.
    const char* Name(int64_t offset) const;

    vyk::StructImageView m_image;
};
