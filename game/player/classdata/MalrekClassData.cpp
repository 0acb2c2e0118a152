/*
 * Decodes the player's tuning values from a raw image. The constructor settles how many rows of
 * each table can be read, and the row getters check against those counts; single values are read
 * through the view on each call. Missing names become empty text, so callers need no null check.
 */
#include "game/player/classdata/MalrekClassData.h"

#include "vykSys/log/DebugLog.h"

#include <cstring>

MalrekClassData::MalrekClassData(const void* image, int32_t size, const vyk::String& className)
    : m_image(image, size), m_className(className)
{
    const int32_t levels = m_image.Word(offsetof(MalrekClassRecord, levelCount));
    // Keeps the rows that fit, not the count the image states: 10 stated with room for 6 gives 6
    // and the second message below.
    m_levelCount = m_image.RowCount<MalrekLevelRow>(offsetof(MalrekClassRecord, levelTable), levels);
    m_giftRowCount = m_image.RowCount<MalrekGiftRow>(offsetof(MalrekClassRecord, giftRows),
                                                     m_image.Word(offsetof(MalrekClassRecord, giftRowCount)));
    if (m_levelCount == 0)
        DebugPrint("MalrekClassData: class '%s' has no lore levels; lore thresholds and health are 0\n",
                   m_className.CText());
    else if (m_levelCount < levels)
        DebugPrint("MalrekClassData: class '%s' lists %d lore levels but holds %d; the rest are ignored\n",
                   m_className.CText(), levels, m_levelCount);
}

MalrekLevelRow MalrekClassData::LevelRow(int32_t i) const
{
    MalrekLevelRow row{};
    if (i < m_levelCount)
        m_image.Row(offsetof(MalrekClassRecord, levelTable), i, row);
    return row;
}

MalrekGiftRow MalrekClassData::GiftRow(int32_t i) const
{
    MalrekGiftRow row{};
    if (i < m_giftRowCount)
        m_image.Row(offsetof(MalrekClassRecord, giftRows), i, row);
    return row;
}

MalrekGiftRow MalrekClassData::DefaultGiftRow() const
{
    MalrekGiftRow row{};
    m_image.Read(offsetof(MalrekClassRecord, defaultGiftRow), row);
    return row;
}

MalrekGiftRow MalrekClassData::GiftRowForLevel(const char* levelName) const
{
    // A null name skips the loop and gets the default row. The first match wins, and an empty name
    // matches a row without one.
    for (int32_t i = 0; levelName && i < m_giftRowCount; ++i) {
        const MalrekGiftRow row = GiftRow(i);
        if (std::strcmp(GiftRowLevelName(row), levelName) == 0)
            return row;
    }
    return DefaultGiftRow();
}

const char* MalrekClassData::GiftRowLevelName(const MalrekGiftRow& row) const
{
    // The row already holds the text's own offset, while Name is given the offset of a slot.
    const char* text = m_image.TextAt(row.levelName);
    return text ? text : "";
}

float MalrekClassData::SenseValue(int32_t i) const
{
    return i >= 0 && i < 4 ? Float(offsetof(MalrekClassRecord, senseBlock) + i * sizeof(float)) : 0.0f;
}

const char* MalrekClassData::Sound(int32_t i) const
{
    // Sound 5 is read at 124 + 5 * 4 = 144, the last slot before combatSound.
    return i >= 0 && i < MalrekClassRecord::kSoundCount ? Name(offsetof(MalrekClassRecord, sounds) + i * 4) : "";
}

const char* MalrekClassData::Name(int64_t offset) const
{
    const char* text = m_image.Text(offset);
    return text ? text : "";
}
