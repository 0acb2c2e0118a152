/*
 * Converts a game in memory to and from its fixed-size binary record. Write fills a zeroed buffer
 * at the offsets below and hands it to the file in one call. Read goes through the file in
 * sequence: version words, names block, then the remainder in one piece. CheckVersion and
 * ReadNames each move the file's position on, so a check has to start at the beginning of the file
 * and ReadNames has to follow CheckVersion. Numbers are put together byte by byte, and floats
 * travel as their bit patterns.
 */
#include "game/save/SavedGameData.h"

#include "game/save/CheatFlag.h"
#include "vykFile/fs/File.h"
#include "vykSound/core/SoundManager.h"
#include "vykSound/core/SoundSource.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cstring>

namespace {

// Where the fields lie in the record.
constexpr int32_t kVersionSize = 4;
constexpr int32_t kNamesAt = 4;
constexpr int32_t kPlayTimeAt = 68;
constexpr int32_t kCheatModeAt = 72;
// The options take 11 bytes from here: three single bytes at 73 to 75, then two floats at 76 and
// 80, which end at 84 where the region count begins.
constexpr int32_t kOptionsAt = 73;
constexpr int32_t kRegionCountAt = 84;
constexpr int32_t kRegionsAt = 88;
constexpr int32_t kTransformAt = 344;
constexpr int32_t kLoreLevelAt = 408;
constexpr int32_t kLoreAmountAt = 412;
constexpr int32_t kDarkGiftAt = 416;
constexpr int32_t kWeaponNameAt = 420;
constexpr int32_t kWeaponValueAt = 452;
constexpr int32_t kAccessoryBoneAt = 456;
// These checks tie the offsets to the block sizes in the header, so changing a block size alone
// stops the build instead of letting fields overlap.
static_assert(kAccessoryBoneAt + 4 == SavedGameData::kRecordSize);
static_assert(kNamesAt + SavedGameData::kNamesBlockSize == kPlayTimeAt);
static_assert(kRegionsAt + SavedGameData::kRegionBlockSize == kTransformAt);
static_assert(kWeaponNameAt + SavedGameData::kWeaponBlockSize == kWeaponValueAt);

using Record = uint8_t[SavedGameData::kRecordSize];

// Little-endian words, whatever the host's order.
void Put16(uint8_t* at, uint16_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Put32(uint8_t* at, uint32_t value)
{
    // The lowest byte goes first: 460, which is 0x1CC, is stored as CC 01 00 00.
    for (int32_t i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void PutFloat(uint8_t* at, float value)
{
    uint32_t bits;
    // The bits are copied because reading a float through an integer pointer would break the
    // language's aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    Put32(at, bits);
}

uint16_t Get16(const uint8_t* at)
{
    return uint16_t(at[0] | at[1] << 8);
}

uint32_t Get32(const uint8_t* at)
{
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

float GetFloat(const uint8_t* at)
{
    const uint32_t bits = Get32(at);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The length of the text that starts at from within the block of that size, up to its terminator;
// -1 when the block holds no terminator behind from.
int32_t TextLength(const uint8_t* block, int32_t size, int32_t from)
{
    // When the previous name's terminator was the block's last byte, from equals size. Going
    // further would turn a negative remainder into a huge count in the size_t cast below.
    if (from >= size)
        return -1;
    const void* end = std::memchr(block + from, 0, size_t(size - from));
    return end ? int32_t(static_cast<const uint8_t*>(end) - (block + from)) : -1;
}

vyk::String TextAt(const uint8_t* block, int32_t from, int32_t length)
{
    return vyk::String::FromTextLen(reinterpret_cast<const char*>(block + from), uint32_t(length));
}

// The volume of a sound group, the option's default without a sound manager.
float GroupVolume(const char* group)
{
    vyk::SoundManager* sounds = vyk::SoundManager::Instance();
    return sounds ? sounds->GetGroup(vyk::Symbol::FromText(group))->Volume() : 1.0f;
}

// The volumes come from the live sound groups and the other two values from the player record, so
// the result is a snapshot of the moment of the call.
SavedGameOptions CaptureOptions(const SavedPlayerRecord& player)
{
    SavedGameOptions options;
    options.vibration = player.vibration ? 1 : 0;
    options.blockingMode = player.blockingMode;
    options.musicVolume = GroupVolume(vyk::SoundManager::kMusicGroup);
    options.effectsVolume = GroupVolume(vyk::SoundManager::kSfxGroup);
    // The sound manager keeps no such flag: nothing sets it.
    options.soundFlag = 0;
    return options;
}

// The one line that names a refused file and why.
void Refuse(const char* name, const char* why)
{
    if (name)
        DebugPrint("SavedGameData: refused '%s': %s\n", name, why);
}

// The names block into the checkpoint: the region name, which may not be empty, and the checkpoint name,
// each ended inside the block.
bool ReadNames(vyk::File* file, CheckpointID* checkpoint, const char* name)
{
    uint8_t block[SavedGameData::kNamesBlockSize];
    // The file stands just behind the version words here, so these 64 bytes are the record's
    // offsets 4 to 67.
    if (file->Read(int32_t(sizeof block), block) != int32_t(sizeof block)) {
        Refuse(name, "it ends inside the names block");
        return false;
    }
    const int32_t regionLength = TextLength(block, int32_t(sizeof block), 0);
    // An empty region name (0) and an unterminated one (-1) are both refused, each with its own
    // reason.
    if (regionLength <= 0) {
        Refuse(name, regionLength == 0 ? "the names block holds no region name" : "the region name runs past the names block");
        return false;
    }
    // The second name starts right behind the first one's terminator: a region name of 5
    // characters puts it at byte 6. An empty checkpoint name has length 0 and is accepted.
    const int32_t checkpointLength = TextLength(block, int32_t(sizeof block), regionLength + 1);
    if (checkpointLength < 0) {
        Refuse(name, "the checkpoint name runs past the names block");
        return false;
    }
    *checkpoint = CheckpointID(TextAt(block, 0, regionLength), TextAt(block, regionLength + 1, checkpointLength));
    return true;
}

} // namespace

SavedGameData::SavedGameData() : regions(vyk::AllocKind::Game)
{
    checkpoint = CheckpointID(vyk::String(), vyk::String());
}

// The base initializer copies just the SavedPlayerValues part of the record; vibration and
// blockingMode arrive through CaptureOptions instead. In regions(regions) the inner name is the
// parameter.
SavedGameData::SavedGameData(const vyk::Array<vyk::String>& regions, const SavedPlayerRecord& player)
    : SavedPlayerValues(player), cheatMode(CheatFlag() ? 1 : 0), options(CaptureOptions(player)), regions(regions)
{
}

// The checkpoint, transform, lore, weapon, accessory, cheat mode and regions stay as captured, so
// a later save still describes the captured checkpoint.
void SavedGameData::UpdateFromPlayer(const SavedPlayerRecord& player)
{
    options = CaptureOptions(player);
    if (player.darkGift >= 0)
        darkGift = player.darkGift;
    playTime = player.playTime;
}

bool SavedGameData::Write(vyk::File* file) const
{
    // The zeros supply the terminators and the unused tails of the blocks; the copies below move
    // characters alone.
    Record record = {};
    Put16(record, RecordMajorVersion);
    Put16(record + 2, RecordMinorVersion);

    const uint32_t regionLength = checkpoint.region.Length();
    const uint32_t checkpointLength = checkpoint.checkpoint.Length();
    // Checked before the copies, since they would otherwise run into the fields behind the block.
    // Names of 40 and 22 characters take 64 bytes with their terminators and just fit.
    if (regionLength + checkpointLength + 2 > uint32_t(kNamesBlockSize)) {
        DebugPrint("SavedGameData::Write: the checkpoint names '%s' and '%s' take %u bytes with their terminators; "
                   "their block holds %d\n",
                   checkpoint.region.CText(), checkpoint.checkpoint.CText(), regionLength + checkpointLength + 2,
                   kNamesBlockSize);
        return false;
    }
    std::memcpy(record + kNamesAt, checkpoint.region.CText(), regionLength);
    std::memcpy(record + kNamesAt + regionLength + 1, checkpoint.checkpoint.CText(), checkpointLength);

    PutFloat(record + kPlayTimeAt, playTime);
    record[kCheatModeAt] = cheatMode ? 1 : 0;
    record[kOptionsAt] = options.vibration ? 1 : 0;
    // One byte is kept, and Read widens it again as a signed int8, so values from -128 to 127
    // survive the trip.
    record[kOptionsAt + 1] = uint8_t(options.blockingMode);
    record[kOptionsAt + 2] = options.soundFlag ? 1 : 0;
    PutFloat(record + kOptionsAt + 3, options.musicVolume);
    PutFloat(record + kOptionsAt + 7, options.effectsVolume);

    Put32(record + kRegionCountAt, uint32_t(regions.Count()));
    // This is the offset of the next name in the block. Names of 5 and 8 characters start at 0 and
    // 6 and leave it at 15.
    uint32_t at = 0;
    for (const vyk::String& region : regions) {
        if (at + region.Length() + 1 > uint32_t(kRegionBlockSize)) {
            DebugPrint("SavedGameData::Write: the region names up to '%s' take more than the %d bytes of their block "
                       "with their terminators\n",
                       region.CText(), kRegionBlockSize);
            return false;
        }
        std::memcpy(record + kRegionsAt + at, region.CText(), region.Length());
        at += region.Length() + 1;
    }

    const vyk::Matrix full = respawnTransform.Expanded();
    // Rows follow each other, four bytes per value: row 1, column 2 lands at 344 + 4 * 6 = 368.
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column)
            PutFloat(record + kTransformAt + 4 * (4 * row + column), full.m[row][column]);
    }
    Put32(record + kLoreLevelAt, uint32_t(loreLevel));
    PutFloat(record + kLoreAmountAt, loreAmount);
    Put32(record + kDarkGiftAt, uint32_t(darkGift));
    // A length equal to the block size is refused too, because the last byte has to stay zero as
    // the terminator: 31 characters fit, 32 do not.
    if (weaponName.Length() >= uint32_t(kWeaponBlockSize)) {
        DebugPrint("SavedGameData::Write: the weapon name '%s' is longer than %d characters\n", weaponName.CText(),
                   kWeaponBlockSize - 1);
        return false;
    }
    std::memcpy(record + kWeaponNameAt, weaponName.CText(), weaponName.Length());
    Put32(record + kWeaponValueAt, uint32_t(weaponValue));
    Put32(record + kAccessoryBoneAt, uint32_t(accessoryBone));
    // The file is first touched here, so a name that does not fit has already returned with
    // nothing written. A null file gives false.
    return file && file->Write(kRecordSize, record) == kRecordSize;
}

int32_t SavedGameData::CheckVersion(vyk::File* file, uint16_t* major, uint16_t* minor, const char* name)
{
    uint8_t words[kVersionSize];
    if (!file || file->Read(kVersionSize, words) != kVersionSize) {
        DebugPrint("SavedGameData: corrupted data, cannot load (can only load v%d.%d)\n", RecordMajorVersion,
                   RecordMinorVersion);
        Refuse(name, "it is too short to hold its version");
        return kCorrupted;
    }
    const uint16_t fileMajor = Get16(words);
    const uint16_t fileMinor = Get16(words + 2);
    // The version is handed out before it is judged, so a caller learns it even when the answer is
    // a refusal.
    if (major)
        *major = fileMajor;
    if (minor)
        *minor = fileMinor;
    if (fileMajor == RecordMajorVersion && fileMinor == RecordMinorVersion) {
        // This is the size of the whole file, not of what remains behind the version words, hence
        // the comparison with the full record size.
        const int64_t size = file->Size();
        if (size == kRecordSize)
            return kCurrent;
        DebugPrint("SavedGameData: corrupted data, cannot load (can only load v%d.%d)\n", RecordMajorVersion,
                   RecordMinorVersion);
        vyk::String why;
        why.Format(80, "it is %lld bytes long, not %d", static_cast<long long>(size), kRecordSize);
        Refuse(name, why.CText());
        return kCorrupted;
    }
    vyk::String why;
    why.Format(80, "its version %d.%d is not %d.%d", fileMajor, fileMinor, RecordMajorVersion, RecordMinorVersion);
    // Major decides first, then minor, both as numbers. Against 0.9, a file of version 0.8 is
    // older, while 0.10 and 1.0 are newer and fall through to the corrupted answer below.
    if (fileMajor < RecordMajorVersion || (fileMajor == RecordMajorVersion && fileMinor < RecordMinorVersion)) {
        DebugPrint("SavedGameData: version mismatch, cannot load v%d.%d (can only load v%d.%d)\n", fileMajor, fileMinor,
                   RecordMajorVersion, RecordMinorVersion);
        Refuse(name, why.CText());
        return kOlderVersion;
    }
    DebugPrint("SavedGameData: corrupted data, cannot load (can only load v%d.%d)\n", RecordMajorVersion,
               RecordMinorVersion);
    Refuse(name, why.CText());
    return kCorrupted;
}

// Stops after the first 68 bytes, which is enough to list a save. The region and weapon blocks are
// not looked at, so Read can still refuse a file that gets kCurrent here.
int32_t SavedGameData::CheckHeader(vyk::File* file, CheckpointID* checkpoint, const char* name)
{
    const int32_t check = CheckVersion(file, nullptr, nullptr, name);
    if (check != kCurrent)
        return check;
    // The names go into a local first, so a refusal leaves the caller's checkpoint untouched.
    CheckpointID read;
    if (!ReadNames(file, &read, name))
        return kCorrupted;
    if (checkpoint)
        *checkpoint = read;
    return kCurrent;
}

bool SavedGameData::Read(vyk::File* file, const char* name)
{
    // The left side must run first: it consumes the version words and leaves the file at the names
    // block. From here on the members are filled as they are decoded, so a later refusal leaves
    // this object partly overwritten.
    if (CheckVersion(file, nullptr, nullptr, name) != kCurrent || !ReadNames(file, &checkpoint, name))
        return false;
    // The rest of the record, from playTime on, at offsets less the header's.
    uint8_t rest[kRecordSize - kPlayTimeAt];
    if (file->Read(int32_t(sizeof rest), rest) != int32_t(sizeof rest)) {
        Refuse(name, "it ends before its last field");
        return false;
    }
    // Lets the code below use offsets of the whole record: the regions at 88 are found at rest +
    // 20.
    const auto at = [&rest](int32_t offset) { return rest + (offset - kPlayTimeAt); };
    playTime = GetFloat(at(kPlayTimeAt));
    cheatMode = *at(kCheatModeAt) ? 1 : 0;
    options.vibration = *at(kOptionsAt) ? 1 : 0;
    options.blockingMode = int8_t(*at(kOptionsAt + 1));
    options.soundFlag = *at(kOptionsAt + 2) ? 1 : 0;
    options.musicVolume = GetFloat(at(kOptionsAt + 3));
    options.effectsVolume = GetFloat(at(kOptionsAt + 7));

    const uint32_t regionCount = Get32(at(kRegionCountAt));
    const uint8_t* block = at(kRegionsAt);
    vyk::Array<vyk::String> names(vyk::AllocKind::Game);
    int32_t from = 0;
    // The count comes from the file, but the block limits the loop. Each name uses up at least its
    // terminator, so after 256 names at the latest from reaches the end and TextLength answers -1.
    // No memory is reserved from the count.
    for (uint32_t i = 0; i < regionCount; ++i) {
        const int32_t length = TextLength(block, kRegionBlockSize, from);
        if (length < 0) {
            vyk::String why;
            why.Format(80, "its region block holds fewer than the %u names it counts", regionCount);
            Refuse(name, why.CText());
            return false;
        }
        names.Add(TextAt(block, from, length));
        from += length + 1;
    }
    // The member changes only after all the counted names were found; a bad block returns above
    // with the old list in place.
    regions = std::move(names);

    const uint8_t* transform = at(kTransformAt);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column)
            respawnTransform.m[row][column] = GetFloat(transform + 4 * (4 * row + column));
    }
    // The record holds all 16 values but not the kind, so the matrix has to be marked full
    // whatever kind it had when it was written.
    respawnTransform.kind = vyk::Matrix::kFull;
    loreLevel = int32_t(Get32(at(kLoreLevelAt)));
    loreAmount = GetFloat(at(kLoreAmountAt));
    // No selection, -1, is stored as 0xFFFFFFFF, and the signed cast turns it back into -1.
    darkGift = int32_t(Get32(at(kDarkGiftAt)));
    const int32_t weaponLength = TextLength(at(kWeaponNameAt), kWeaponBlockSize, 0);
    // Length 0 passes, as that is how a game without a weapon is stored; only a missing terminator
    // is refused.
    if (weaponLength < 0) {
        Refuse(name, "its weapon name runs past its block");
        return false;
    }
    weaponName = TextAt(at(kWeaponNameAt), 0, weaponLength);
    weaponValue = int32_t(Get32(at(kWeaponValueAt)));
    accessoryBone = int32_t(Get32(at(kAccessoryBoneAt)));
    return true;
}
