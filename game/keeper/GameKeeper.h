#pragma once

#include "vykScene/template/StructImage.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The records of the game keeper class's class data, as they lie in the class's tune image (little-endian,
// packed). A name slot is the 32-bit offset of its zero-ended text within the image (0 for none), a table
// slot the offset of its first row, with its row count in a field of its own.

struct GameKeeperRegionRecord {
    int32_t name; // name slot
};
static_assert(sizeof(GameKeeperRegionRecord) == 4);

struct GameKeeperCheckpointRecord {
    int32_t region;     // name slot
    int32_t checkpoint; // name slot
    float order;
    int32_t percent;
};
static_assert(sizeof(GameKeeperCheckpointRecord) == 16 && offsetof(GameKeeperCheckpointRecord, order) == 8 &&
              offsetof(GameKeeperCheckpointRecord, percent) == 12);

struct GameKeeperLevelRecord {
    int32_t name;        // name slot
    int32_t nameKey;     // name slot: the string-table key of the shown name, or none
    int32_t alias;       // name slot: the level whose entry stands for this one, or none
    int32_t playerModel; // name slot
    int32_t bigFile;     // name slot
    int32_t compareName; // name slot
    int32_t noScreenCut;
    int32_t hudOff;
    int32_t regions; // table slot of GameKeeperRegionRecord
    int32_t regionCount;
    int32_t checkpointCount;
    int32_t checkpoints; // table slot of GameKeeperCheckpointRecord
};
static_assert(sizeof(GameKeeperLevelRecord) == 48 && offsetof(GameKeeperLevelRecord, noScreenCut) == 24 &&
              offsetof(GameKeeperLevelRecord, regions) == 32 && offsetof(GameKeeperLevelRecord, checkpoints) == 44);

struct GameKeeperCaptionsRecord {
    int32_t font; // name slot
    int32_t maxShown;
    float unused;
    float startY;
    float leftMargin;
    float rightMargin;
    float gap;
};
static_assert(sizeof(GameKeeperCaptionsRecord) == 28);

struct GameKeeperHintRecord {
    int32_t region;   // name slot
    int32_t creature; // name slot
    int32_t count;
};
static_assert(sizeof(GameKeeperHintRecord) == 12);

struct GameKeeperTuneRecord {
    int32_t levels; // table slot of GameKeeperLevelRecord
    int32_t levelCount;
    GameKeeperCaptionsRecord captions;
    GameKeeperHintRecord blockedAttackHint;
};
static_assert(sizeof(GameKeeperTuneRecord) == 48 && offsetof(GameKeeperTuneRecord, captions) == 8 &&
              offsetof(GameKeeperTuneRecord, blockedAttackHint) == 36);

// One checkpoint of a level's list, its names resolved.
struct GameKeeperCheckpoint {
    vyk::String region;
    vyk::String checkpoint;
    float order = 0.0f;
    int32_t percent = 0;
};

// The captions' layout: the font, how many captions show at once, where the lowest one starts (y grows
// upwards from -1 to 1), the margins measured inwards from the screen's edges and the gap between two.
struct GameKeeperCaptions {
    vyk::String font;
    int32_t maxShown = 0;
    float unused = 0.0f;
    float startY = 0.0f;
    float leftMargin = 0.0f;
    float rightMargin = 0.0f;
    float gap = 0.0f;
};

// The creature of a region that feeds the hint on blocked attacks, and after how many blocks it fires.
struct GameKeeperHint {
    vyk::String region;
    vyk::String creature;
    int32_t count = 0;
};

// A read-only view of one level entry of a game keeper image. Every name and row is read within the image:
// a name that does not lie inside it reads as empty (none), a table that runs past it gives only the rows
// inside it. The view does not own the image.
class GameKeeperLevel {
public:
    // The entry whose record starts at the offset of the image.
    GameKeeperLevel(const vyk::StructImageView& image, int32_t at);

    vyk::String Name() const { return TextOf(m_record.name); }
    vyk::String NameKey() const { return TextOf(m_record.nameKey); }
    vyk::String Alias() const { return TextOf(m_record.alias); }
    vyk::String PlayerModel() const { return TextOf(m_record.playerModel); }
    vyk::String BigFile() const { return TextOf(m_record.bigFile); }
    vyk::String CompareName() const { return TextOf(m_record.compareName); }
    // 1: entering the level shows no screen cut.
    int32_t NoScreenCut() const { return m_record.noScreenCut; }
    // 1: entering the level switches the HUD off.
    int32_t HudOff() const { return m_record.hudOff; }

    int32_t RegionCount() const;
    // Region i's name; empty for one the image does not hold.
    vyk::String Region(int32_t i) const;
    int32_t CheckpointCount() const;
    GameKeeperCheckpoint Checkpoint(int32_t i) const;

private:
    vyk::String TextOf(int32_t offset) const;

    vyk::StructImageView m_image;
    int32_t m_at = 0;
    GameKeeperLevelRecord m_record{};
};

// A read-only view of the game keeper's class data, the game's table of levels with the captions' layout
// and the blocked-attack hint. The image is outside data: a short or damaged image reads as no levels and
// zero values, never past its end. The view does not own the image.
class GameKeeperTune {
public:
    // No levels.
    GameKeeperTune() = default;
    GameKeeperTune(const void* image, int32_t size);

    // The levels that lie inside the image; never below 0.
    int32_t LevelCount() const { return m_levelCount; }
    GameKeeperLevel Level(int32_t i) const;
    GameKeeperCaptions Captions() const;
    GameKeeperHint BlockedAttackHint() const;
    // The level entry whose name is the level of the region path (its first folder, whatever its case and
    // slashes), following the entry's alias once; none when the table has no such level.
    std::optional<GameKeeperLevel> FindLevel(const vyk::String& path) const;

private:
    std::optional<GameKeeperLevel> FindNamed(const vyk::String& level) const;
    vyk::String TextAt(int32_t offset) const;

    vyk::StructImageView m_image;
    int32_t m_levelCount = 0;
};

// The game's keeper of its levels: the class data of the creature class "gamekeeper", read through its
// creature factory, which the class builder makes the first time it is asked for and keeps.
class GameKeeper {
public:
    static constexpr const char* kClassName = "gamekeeper";
    // The class's behaviour, which makes nothing: the class only carries its class data.
    static constexpr const char* kBehaviorName = "gameKeeper";

    // The class data of the game keeper class; no levels when the class cannot be found.
    static GameKeeperTune GetTuneData();
    // The level entry of the region name or path, its alias followed; none without one.
    static std::optional<GameKeeperLevel> FindLevelTune(const vyk::String& path);
    // The level a region path names: its first folder, lower-cased, with backslashes taken as slashes.
    static vyk::String LevelNameOf(const vyk::String& path);
};
