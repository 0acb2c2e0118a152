#pragma once

// The player class's class data built in code: the record, the tuning values when the test gives them,
// then the level table, the gift rows and the names, laid out as the class's tune image lays them out.

#include "game/player/classdata/MalrekClassData.h"
#include "game/player/classdata/MalrekTuneRecord.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class MalrekClassImage {
public:
    struct GiftLevel {
        std::string levelName;
        MalrekGiftRow row;
    };

    MalrekClassImage() { std::memset(&record, 0, sizeof record); }

    // The name slot at the record's offset will name the text.
    void Name(size_t slot, std::string text) { names.emplace_back(slot, std::move(text)); }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> bytes(sizeof record);
        if (tune)
            Append(bytes, &*tune, sizeof *tune);
        MalrekClassRecord copy = record;
        copy.levelTable = levels.empty() ? 0 : Append(bytes, levels.data(), levels.size() * sizeof(MalrekLevelRow));
        if (copy.levelCount == 0)
            copy.levelCount = int32_t(levels.size());
        std::vector<MalrekGiftRow> rows;
        for (const GiftLevel& gift : giftLevels)
            rows.push_back(gift.row);
        copy.giftRows = rows.empty() ? 0 : Append(bytes, rows.data(), rows.size() * sizeof(MalrekGiftRow));
        copy.giftRowCount = int32_t(rows.size());
        std::memcpy(bytes.data(), &copy, sizeof copy);
        for (const auto& [slot, text] : names)
            Patch(bytes, slot, Append(bytes, text.c_str(), text.size() + 1));
        for (size_t i = 0; i < giftLevels.size(); ++i)
            Patch(bytes, size_t(copy.giftRows) + i * sizeof(MalrekGiftRow) + offsetof(MalrekGiftRow, levelName),
                  Append(bytes, giftLevels[i].levelName.c_str(), giftLevels[i].levelName.size() + 1));
        return bytes;
    }

    MalrekClassRecord record;
    std::optional<MalrekTuneRecord> tune;
    std::vector<MalrekLevelRow> levels;
    std::vector<GiftLevel> giftLevels;
    std::vector<std::pair<size_t, std::string>> names;

private:
    static int32_t Append(std::vector<uint8_t>& bytes, const void* data, size_t size)
    {
        const int32_t at = int32_t(bytes.size());
        bytes.resize(bytes.size() + size);
        std::memcpy(bytes.data() + at, data, size);
        return at;
    }
    static void Patch(std::vector<uint8_t>& bytes, size_t slot, int32_t value)
    {
        std::memcpy(bytes.data() + slot, &value, sizeof value);
    }
};
