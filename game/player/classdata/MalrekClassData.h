#pragma once

#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

// The records of the player class's class data, as they lie in the class's tune image (little-endian,
// packed). A name slot is the 32-bit offset of its zero-ended text within the image (0 for none), a table
// slot the offset of its first row, with its row count in a field of its own.

// One lore level: the lore that fills it and the maximum health while in it.
struct MalrekLevelRow {
    float loreThreshold;
    float maxHealth;
};
static_assert(sizeof(MalrekLevelRow) == 8);

// The dark gifts of one level: a gift is available there when its value is above 0 (indexed by gift kind),
// and the lore level the player starts the level with.
struct MalrekGiftRow {
    static constexpr int32_t kGiftCount = 7;

    int32_t levelName; // name slot
    int32_t gifts[kGiftCount];
    int32_t loreLevel;
};
static_assert(sizeof(MalrekGiftRow) == 36);

struct MalrekClassRecord {
    static constexpr int32_t kSoundCount = 6;

    int32_t applied; // set to 1 once the root behaviour applied the record
    int32_t levelTable; // table slot of MalrekLevelRow
    int32_t levelCount;
    float healthRiseRate; // per second
    float healthFallRate; // per second
    float loreRiseRate; // per second
    float drainFloor; // percent of the shown maximum health
    float drainPeriod; // seconds
    float drainAmount;
    int32_t loreOrbEffect; // name slot
    float lorePerOrb;
    float stickThreshold;
    int32_t markerClass; // name slot of the stealth-kill marker's class
    float markerFadeInTime; // seconds
    float markerFadeOutTime; // seconds
    int32_t giftRows; // table slot of MalrekGiftRow
    int32_t giftRowCount;
    MalrekGiftRow defaultGiftRow; // for levels no row names
    float senseBlock[4]; // the creature sensor's settings; the first is its range
    float senseRange; // the sensor's range when it is larger than the block's
    int32_t sounds[kSoundCount]; // name slots; the first two play in stealth
    int32_t combatSound; // name slot
    float stealthFadeTime; // seconds
    float unfadeTime; // seconds
    int32_t accessoryClass; // name slot
    float rangedStealthKillDistance;
};
static_assert(sizeof(MalrekClassRecord) == 168);
// The image's layout, field by field.
static_assert(offsetof(MalrekClassRecord, levelTable) == 4 && offsetof(MalrekClassRecord, levelCount) == 8);
static_assert(offsetof(MalrekClassRecord, healthRiseRate) == 12 && offsetof(MalrekClassRecord, healthFallRate) == 16);
static_assert(offsetof(MalrekClassRecord, loreRiseRate) == 20 && offsetof(MalrekClassRecord, drainFloor) == 24);
static_assert(offsetof(MalrekClassRecord, drainPeriod) == 28 && offsetof(MalrekClassRecord, drainAmount) == 32);
static_assert(offsetof(MalrekClassRecord, loreOrbEffect) == 36 && offsetof(MalrekClassRecord, lorePerOrb) == 40);
static_assert(offsetof(MalrekClassRecord, stickThreshold) == 44 && offsetof(MalrekClassRecord, markerClass) == 48);
static_assert(offsetof(MalrekClassRecord, markerFadeInTime) == 52 &&
              offsetof(MalrekClassRecord, markerFadeOutTime) == 56);
static_assert(offsetof(MalrekClassRecord, giftRows) == 60 && offsetof(MalrekClassRecord, giftRowCount) == 64);
static_assert(offsetof(MalrekClassRecord, defaultGiftRow) == 68 && offsetof(MalrekClassRecord, senseBlock) == 104);
static_assert(offsetof(MalrekClassRecord, senseRange) == 120 && offsetof(MalrekClassRecord, sounds) == 124);
static_assert(offsetof(MalrekClassRecord, combatSound) == 148 && offsetof(MalrekClassRecord, stealthFadeTime) == 152);
static_assert(offsetof(MalrekClassRecord, unfadeTime) == 156 && offsetof(MalrekClassRecord, accessoryClass) == 160);
static_assert(offsetof(MalrekClassRecord, rangedStealthKillDistance) == 164);
static_assert(offsetof(MalrekGiftRow, gifts) == 4 && offsetof(MalrekGiftRow, loreLevel) == 32);

// A read-only view of the player class's class data. The image is outside data: every field, table row and
// name is read within it, so a short image reads its missing fields as 0 and its missing names as empty,
// and a table reads only the rows that lie inside the image. The view does not own the image.
class MalrekClassData {
public:
    // Every value 0, every name empty, no rows.
    MalrekClassData() = default;
    // Over the image of the named class; a class without lore levels is reported once, here.
    MalrekClassData(const void* image, int32_t size, const vyk::String& className);

    const void* Image() const { return m_image.Bytes(); }
    // The image, for the views of the records that follow the tuning values.
    const vyk::StructImageView& View() const { return m_image; }
    const vyk::String& ClassName() const { return m_className; }

    // The lore levels that lie inside the image; never below 0.
    int32_t LevelCount() const { return m_levelCount; }
    // Row i, or zeros for a row the image does not hold.
    MalrekLevelRow LevelRow(int32_t i) const;
    float HealthRiseRate() const { return Float(offsetof(MalrekClassRecord, healthRiseRate)); }
    float HealthFallRate() const { return Float(offsetof(MalrekClassRecord, healthFallRate)); }
    float LoreRiseRate() const { return Float(offsetof(MalrekClassRecord, loreRiseRate)); }
    float DrainFloor() const { return Float(offsetof(MalrekClassRecord, drainFloor)); }
    float DrainPeriod() const { return Float(offsetof(MalrekClassRecord, drainPeriod)); }
    float DrainAmount() const { return Float(offsetof(MalrekClassRecord, drainAmount)); }
    const char* LoreOrbEffect() const { return Name(offsetof(MalrekClassRecord, loreOrbEffect)); }
    float LorePerOrb() const { return Float(offsetof(MalrekClassRecord, lorePerOrb)); }
    float StickThreshold() const { return Float(offsetof(MalrekClassRecord, stickThreshold)); }
    const char* MarkerClass() const { return Name(offsetof(MalrekClassRecord, markerClass)); }
    float MarkerFadeInTime() const { return Float(offsetof(MalrekClassRecord, markerFadeInTime)); }
    float MarkerFadeOutTime() const { return Float(offsetof(MalrekClassRecord, markerFadeOutTime)); }

    // The gift rows that lie inside the image.
    int32_t GiftRowCount() const { return m_giftRowCount; }
    // Row i, or zeros for a row the image does not hold.
    MalrekGiftRow GiftRow(int32_t i) const;
    MalrekGiftRow DefaultGiftRow() const;
    // The row whose level name is the name, else the default row.
    MalrekGiftRow GiftRowForLevel(const char* levelName) const;
    // The level name of a row read from this image; empty when it has none.
    const char* GiftRowLevelName(const MalrekGiftRow& row) const;

    float SenseValue(int32_t i) const;
    float SenseRange() const { return Float(offsetof(MalrekClassRecord, senseRange)); }
    // The sound name i (0 to 5); empty when none.
    const char* Sound(int32_t i) const;
    const char* CombatSound() const { return Name(offsetof(MalrekClassRecord, combatSound)); }
    float StealthFadeTime() const { return Float(offsetof(MalrekClassRecord, stealthFadeTime)); }
    float UnfadeTime() const { return Float(offsetof(MalrekClassRecord, unfadeTime)); }
    const char* AccessoryClass() const { return Name(offsetof(MalrekClassRecord, accessoryClass)); }
    float RangedStealthKillDistance() const { return Float(offsetof(MalrekClassRecord, rangedStealthKillDistance)); }

private:
    float Float(int64_t offset) const { return m_image.Float(offset); }
    // The text of the name slot at the offset; "" when there is none.
    const char* Name(int64_t offset) const;

    vyk::StructImageView m_image;
    vyk::String m_className;
    int32_t m_levelCount = 0;
    int32_t m_giftRowCount = 0;
};
