// Reads arbitrary bytes as the game keeper's class data: the input's first bytes pick how much of the rest
// the image claims to be and a region path to look up; every level, region, checkpoint, the captions and
// the hint are read through the checked view, and every level is looked up by its own name, its alias and
// its regions. Every record and name must be read within the image; whatever the values, nothing may crash,
// hang or read out of bounds, and no table may claim more rows than the image holds.

#include "fuzz/FuzzSupport.h"
#include "game/keeper/GameKeeper.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace GameKeeperTuneFuzz {

namespace {

constexpr size_t kScriptBytes = 24;

// Looks the path up; the entry found must be one of the table's.
void LookUp(const GameKeeperTune& tune, const vyk::String& path)
{
    const std::optional<GameKeeperLevel> level = tune.FindLevel(path);
    if (level && tune.LevelCount() == 0)
        abort();
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::SilenceDebugLog();
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    if (size < kScriptBytes)
        return 0;
    fuzz::ByteScript script(data, kScriptBytes);
    const size_t imageSize = size - kScriptBytes;
    const int32_t claimedSize = script.ClaimedSize(imageSize);
    // The image in a block of its own, so that a read past its end is one past the allocation.
    std::vector<uint8_t> image(data + kScriptBytes, data + size);
    const GameKeeperTune tune(image.empty() ? nullptr : image.data(), claimedSize);
    if (tune.LevelCount() < 0 || tune.LevelCount() * int64_t(sizeof(GameKeeperLevelRecord)) > claimedSize)
        abort();
    for (int32_t i = 0; i < tune.LevelCount(); ++i) {
        const GameKeeperLevel level = tune.Level(i);
        if (level.RegionCount() < 0 || level.RegionCount() * int64_t(sizeof(GameKeeperRegionRecord)) > claimedSize ||
            level.CheckpointCount() < 0 ||
            level.CheckpointCount() * int64_t(sizeof(GameKeeperCheckpointRecord)) > claimedSize)
            abort();
        LookUp(tune, level.Name());
        LookUp(tune, level.Alias());
        (void)level.NameKey();
        (void)level.PlayerModel();
        (void)level.BigFile();
        (void)level.CompareName();
        for (int32_t r = 0; r < level.RegionCount(); ++r)
            LookUp(tune, level.Region(r));
        for (int32_t c = 0; c < level.CheckpointCount(); ++c)
            (void)level.Checkpoint(c);
    }
    (void)tune.Captions();
    (void)tune.BlockedAttackHint();
    // A path of the script's own bytes: folders, backslashes and letters of either case.
    char path[kScriptBytes] = {};
    for (size_t i = 0; i + 1 < kScriptBytes && script.More(); ++i)
        path[i] = char(script.Byte());
    LookUp(tune, vyk::String::FromText(path));
    return 0;
}

} // namespace GameKeeperTuneFuzz
