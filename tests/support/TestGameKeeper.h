/*
 * Builds the byte image of a game keeper's tune data and makes a class from it for tests. The
 * constructor reserves the fixed records first and appends texts and row tables behind them,
 * linking them by byte offsets from the image's start. Since those offsets are known only after
 * appending, the level records and the root are written over zeroed placeholders. GameKeeperScope
 * then copies the finished bytes into a block for a CreatureFactory.
 */
#pragma once

#include "game/keeper/GameKeeper.h"
#include "vykScene/creature/CreatureFactory.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vyktest {

// A game keeper image put together by hand: the root first, then the blocks in the order they are added.
class KeeperImage {
public:
    struct Checkpoint {
        const char* region;
        const char* checkpoint;
        float order;
        int32_t percent;
    };
    struct Level {
        const char* name;
        const char* alias = nullptr;
        const char* compareName = nullptr;
        std::vector<const char*> regions = {};
        const char* playerModel = nullptr;
        const char* bigFile = nullptr;
        int32_t noScreenCut = 0;
        int32_t hudOff = 0;
        const char* nameKey = nullptr;
        std::vector<Checkpoint> checkpoints = {};
    };

    explicit KeeperImage(const std::vector<Level>& levels)
    {
        // The zeroed root holds the front of the image, so the level table starts at
        // sizeof(GameKeeperTuneRecord) and no later piece can get offset 0.
        Append(GameKeeperTuneRecord{});
        GameKeeperTuneRecord root{};
        root.levelCount = int32_t(levels.size());
        root.levels = Size();
        // The level records are reserved together, before any text, because the loop below finds
        // each one by a fixed stride from root.levels.
        for (size_t i = 0; i < levels.size(); ++i)
            Append(GameKeeperLevelRecord{});
        for (size_t i = 0; i < levels.size(); ++i) {
            GameKeeperLevelRecord record{};
            record.name = Text(levels[i].name);
            record.nameKey = Text(levels[i].nameKey);
            record.alias = Text(levels[i].alias);
            record.compareName = Text(levels[i].compareName);
            record.playerModel = Text(levels[i].playerModel);
            record.bigFile = Text(levels[i].bigFile);
            record.noScreenCut = levels[i].noScreenCut;
            record.hudOff = levels[i].hudOff;
            record.regionCount = int32_t(levels[i].regions.size());
            std::vector<GameKeeperRegionRecord> rows;
            for (const char* region : levels[i].regions)
                rows.push_back({Text(region)});
            // Taken after the region texts are appended, so that it points at the first row and no
            // string lies between rows; with no regions the count is 0 and the offset is just the
            // current end.
            record.regions = Size();
            for (const GameKeeperRegionRecord& row : rows)
                Append(row);
            std::vector<GameKeeperCheckpointRecord> checkpoints;
            for (const Checkpoint& c : levels[i].checkpoints)
                checkpoints.push_back({Text(c.region), Text(c.checkpoint), c.order, c.percent});
            record.checkpointCount = int32_t(checkpoints.size());
            record.checkpoints = Size();
            for (const GameKeeperCheckpointRecord& row : checkpoints)
                Append(row);
            Put(root.levels + int32_t(i * sizeof(GameKeeperLevelRecord)), record);
        }
        root.captions.font = Text("main");
        root.blockedAttackHint = {Text("testcrypt"), Text("box_guard"), 2};
        // Written last, once the caption and hint texts are appended and their offsets stored in
        // root.
        Put(0, root);
    }

    // The captions' layout in place of zeros; the font stays "main".
    void SetCaptions(int32_t maxShown, float startY, float leftMargin, float rightMargin, float gap)
    {
        // Changes a copy of the stored root, so the level table and the hint survive the rewrite.
        GameKeeperTuneRecord root{};
        std::memcpy(&root, m_bytes.data(), sizeof root);
        root.captions.maxShown = maxShown;
        root.captions.startY = startY;
        root.captions.leftMargin = leftMargin;
        root.captions.rightMargin = rightMargin;
        root.captions.gap = gap;
        Put(0, root);
    }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    GameKeeperTune Tune() const { return GameKeeperTune(m_bytes.data(), int32_t(m_bytes.size())); }

private:
    int32_t Size() const { return int32_t(m_bytes.size()); }
    template <class T>
    void Append(const T& value)
    {
        m_bytes.resize(m_bytes.size() + sizeof(T));
        Put(Size() - int32_t(sizeof(T)), value);
    }
    template <class T>
    void Put(int32_t at, const T& value)
    {
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    // Appends the text with its terminator and answers its offset; null gives 0, which is the
    // root's place and so never a text's. At size 100, "main" goes to offset 100 and the size
    // becomes 105.
    int32_t Text(const char* text)
    {
        if (!text)
            return 0;
        const int32_t at = Size();
        m_bytes.insert(m_bytes.end(), text, text + std::strlen(text) + 1);
        return at;
    }

    std::vector<uint8_t> m_bytes;
};

// The game keeper class over the image while the scope lives, as the class builder would have made it.
class GameKeeperScope {
public:
    explicit GameKeeperScope(const KeeperImage& image)
    {
        // The bytes are copied, so the KeeperImage may go once this constructor returns.
        const std::vector<uint8_t>& bytes = image.Bytes();
        void* classData = ::operator new(bytes.size());
        std::memcpy(classData, bytes.data(), bytes.size());
        m_keeper = new CreatureFactory(vyk::String::FromText(GameKeeper::kClassName), nullptr, nullptr, vyk::String(),
                                       classData, vyk::String(), vyk::String(), {}, nullptr, {});
        // The factory's constructor was given just a pointer to the data, so the length is told
        // separately.
        m_keeper->SetTuneDataSize(int32_t(bytes.size()));
    }
    ~GameKeeperScope() { delete m_keeper; }
    GameKeeperScope(const GameKeeperScope&) = delete;
    GameKeeperScope& operator=(const GameKeeperScope&) = delete;

private:
    CreatureFactory* m_keeper;
};

} // namespace vyktest
