/*
 * Reads the table of levels, the captions' layout and the blocked-attack hint out of a raw
 * class-data image. Records are copied out through the image view, and their name slots become
 * text when a getter asks. A lookup by path goes from GameKeeper::FindLevelTune through
 * GetTuneData, which wraps the creature factory's bytes, to FindLevel, which cuts the path to its
 * first folder and scans the table. The level returned holds a view and not the bytes, so the
 * bytes must outlive it.
 */
#include "game/keeper/GameKeeper.h"

#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureFactory.h"
#include "vykScene/region/RegionManager.h"

namespace {

// The class's creatures only carry its class data: its behaviour makes nothing.
vyk::Behavior* CreateNoGameKeeperBehavior()
{
    return nullptr;
}

const vyk::StaticBehaviorRegistration gameKeeperRegistration(GameKeeper::kBehaviorName, CreateNoGameKeeperBehavior);

vyk::String TextIn(const vyk::StructImageView& image, int32_t offset)
{
    // A null from TextAt becomes an empty string, so callers never handle a null name.
    const char* text = image.TextAt(offset);
    return text ? vyk::String::FromText(text) : vyk::String();
}

} // namespace

GameKeeperLevel::GameKeeperLevel(const vyk::StructImageView& image, int32_t at) : m_image(image), m_at(at)
{
    // The fixed fields are copied once. The offset is kept too, because the tables are reached
    // through the place of their slots in the image.
    m_image.Read(at, m_record);
}

vyk::String GameKeeperLevel::TextOf(int32_t offset) const
{
    return TextIn(m_image, offset);
}

int32_t GameKeeperLevel::RegionCount() const
{
    // Passes the place of the slot, not of the rows: for a record at 48 that is 48 + 32 = 80. The
    // sum is 64-bit, so a large offset cannot wrap.
    return m_image.RowCount<GameKeeperRegionRecord>(m_at + int64_t(offsetof(GameKeeperLevelRecord, regions)),
                                                    m_record.regionCount);
}

vyk::String GameKeeperLevel::Region(int32_t i) const
{
    GameKeeperRegionRecord row{};
    // Row is not given the stored count, so the first test is what keeps an index past the table
    // from reaching other bytes of the image.
    if (i >= RegionCount() || !m_image.Row(m_at + int64_t(offsetof(GameKeeperLevelRecord, regions)), i, row))
        return vyk::String();
    return TextOf(row.name);
}

int32_t GameKeeperLevel::CheckpointCount() const
{
    return m_image.RowCount<GameKeeperCheckpointRecord>(
        m_at + int64_t(offsetof(GameKeeperLevelRecord, checkpoints)), m_record.checkpointCount);
}

GameKeeperCheckpoint GameKeeperLevel::Checkpoint(int32_t i) const
{
    GameKeeperCheckpointRecord row{};
    if (i >= CheckpointCount() ||
        !m_image.Row(m_at + int64_t(offsetof(GameKeeperLevelRecord, checkpoints)), i, row))
        return {};
    return {TextOf(row.region), TextOf(row.checkpoint), row.order, row.percent};
}

GameKeeperTune::GameKeeperTune(const void* image, int32_t size) : m_image(image, size)
{
    // The count kept is the one bounded by the image, and Level and FindNamed rely on it instead
    // of the raw word.
    m_levelCount = m_image.RowCount<GameKeeperLevelRecord>(offsetof(GameKeeperTuneRecord, levels),
                                                           m_image.Word(offsetof(GameKeeperTuneRecord, levelCount)));
}

vyk::String GameKeeperTune::TextAt(int32_t offset) const
{
    return TextIn(m_image, offset);
}

GameKeeperLevel GameKeeperTune::Level(int32_t i) const
{
    // A level past the table reads from offset 0 of an empty view: zeros and names of none.
    if (i < 0 || i >= m_levelCount)
        return GameKeeperLevel(vyk::StructImageView(), 0);
    // Level 1 starts 48 bytes after level 0. The index has passed the bounded count by now, so the
    // offset fits back into 32 bits.
    const int64_t at = int64_t(m_image.Word(offsetof(GameKeeperTuneRecord, levels))) +
                       int64_t(i) * int64_t(sizeof(GameKeeperLevelRecord));
    return GameKeeperLevel(m_image, int32_t(at));
}

GameKeeperCaptions GameKeeperTune::Captions() const
{
    GameKeeperCaptionsRecord record{};
    m_image.Read(offsetof(GameKeeperTuneRecord, captions), record);
    // Filled by position, so the order must follow the fields of GameKeeperCaptions.
    return {TextAt(record.font), record.maxShown,    record.unused, record.startY,
            record.leftMargin,   record.rightMargin, record.gap};
}

GameKeeperHint GameKeeperTune::BlockedAttackHint() const
{
    GameKeeperHintRecord record{};
    m_image.Read(offsetof(GameKeeperTuneRecord, blockedAttackHint), record);
    return {TextAt(record.region), TextAt(record.creature), record.count};
}

std::optional<GameKeeperLevel> GameKeeperTune::FindNamed(const vyk::String& level) const
{
    for (int32_t i = 0; i < m_levelCount; ++i) {
        GameKeeperLevel entry = Level(i);
        // Only the entry's name is normalised here, so the caller passes a level already
        // normalised. The first match wins over later duplicates.
        if (vyk::RegionManager::NormaliseName(entry.Name()) == level)
            return entry;
    }
    return std::nullopt;
}

std::optional<GameKeeperLevel> GameKeeperTune::FindLevel(const vyk::String& path) const
{
    const vyk::String level = GameKeeper::LevelNameOf(path);
    // Names outside a cut image read as empty, and an empty level could match such an entry.
    if (level.IsEmpty())
        return std::nullopt;
    std::optional<GameKeeperLevel> entry = FindNamed(level);
    // An alias is followed once: an entry that names another as its alias stands for it, and an alias of
    // an alias is not followed further, so that two entries naming each other cannot loop.
    if (entry && !entry->Alias().IsEmpty())
        return FindNamed(vyk::RegionManager::NormaliseName(entry->Alias()));
    return entry;
}

GameKeeperTune GameKeeper::GetTuneData()
{
    const CreatureFactory* keeper = FindCreatureFactory(vyk::String::FromText(kClassName));
    if (!keeper)
        return GameKeeperTune();
    return GameKeeperTune(keeper->GetTuneData(), keeper->TuneDataSize());
}

std::optional<GameKeeperLevel> GameKeeper::FindLevelTune(const vyk::String& path)
{
    // The tune is a temporary, but the level has a view of its own and stays usable without it.
    return GetTuneData().FindLevel(path);
}

vyk::String GameKeeper::LevelNameOf(const vyk::String& path)
{
    vyk::String level = vyk::RegionManager::NormaliseName(path);
    // "Crypt\Yard" is "crypt/yard" by now and is cut at 5 to "crypt"; "/crypt" is cut at 0 and
    // leaves an empty name.
    const uint32_t slash = level.FindCText("/", 0);
    if (slash != vyk::String::kNotFound)
        level = vyk::String::Substring(level, 0, slash);
    return level;
}
