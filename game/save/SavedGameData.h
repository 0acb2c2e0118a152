#pragma once

#include "game/save/CheckpointID.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {
class File;
}

// The option values a saved game keeps; a restore hands them to the options page.
struct SavedGameOptions {
    // Pad vibration enabled (the rumble manager's flag).
    uint8_t vibration = 1;
    // The player's blocking preference: 0 automatic, 1 manual.
    int32_t blockingMode = 0;
    // Volumes of the sound groups "music" and "sfx", 0..1.
    float musicVolume = 1.0f;
    float effectsVolume = 1.0f;
    // The sound manager's third option flag: kept and given back, applied by nothing.
    uint8_t soundFlag = 0;
};

// The player's values a saved game keeps: as the player hands them down, and as the saved game holds them.
struct SavedPlayerValues {
    // The last checkpoint reached and the transform that came with it.
    CheckpointID checkpoint;
    vyk::Matrix respawnTransform;
    // The first two words of the player's lore object.
    int32_t loreLevel = 0;
    float loreAmount = 0.0f;
    // The selected dark gift's index 0..6; -1 when none is selected.
    int32_t darkGift = -1;
    // The type name of the weapon in hand and the value the player keeps with it; empty and -1 without.
    vyk::String weaponName;
    int32_t weaponValue = -1;
    // The bone of the first attached accessory; -1 without one, or when it reports none.
    int32_t accessoryBone = -1;
    float playTime = 0.0f;
};

// What the player hands down for a capture or a refresh of the current game: its values as they stand,
// as plain data, so that the saved games need nothing of the player's classes.
struct SavedPlayerRecord : SavedPlayerValues {
    // The player's blocking preference, and the rumble manager's enabled flag.
    int32_t blockingMode = 0;
    bool vibration = true;
    // The player debug flag "show checkpoint info": a capture lists the regions on screen.
    bool showCheckpointInfo = false;
};

// A saved game in memory, shared by counted references (the manager's current game, a restore under
// way). It is written and read as the 460-byte record "game.zr2", little-endian, without padding:
//
//   0 major version, 2 minor version (uint16 each); 4 the names block (64 bytes: checkpoint region, NUL,
//   checkpoint name, NUL); 68 playTime; 72 cheatMode; 73 vibration; 74 blockingMode (int8); 75 soundFlag;
//   76 musicVolume; 80 effectsVolume; 84 region count (uint32); 88 the region block (256 bytes of names,
//   each NUL-terminated); 344 respawnTransform (16 floats, row-major); 408 loreLevel; 412 loreAmount;
//   416 darkGift; 420 weaponName (32 bytes, NUL-terminated); 452 weaponValue; 456 accessoryBone.
//
// The checkpoint's order and percent are not stored: reading builds the id from its two names again.
class SavedGameData : public vyk::RefCount, public SavedPlayerValues {
public:
    static constexpr uint16_t RecordMajorVersion = 0;
    static constexpr uint16_t RecordMinorVersion = 9;
    static constexpr int32_t kRecordSize = 460;
    static constexpr int32_t kNamesBlockSize = 64;
    static constexpr int32_t kRegionBlockSize = 256;
    static constexpr int32_t kWeaponBlockSize = 32;
    // CheckVersion's and CheckHeader's answers.
    enum Check { kCurrent = 0, kOlderVersion = 1, kCorrupted = 2 };

    // The object a file is read into: default options, no regions, a checkpoint of two empty names, an
    // identity transform and no weapon.
    SavedGameData();
    // A capture: the cheat flag, the options from their sources (the record's vibration and blocking,
    // the "music" and "sfx" groups' volumes, the sound manager's flag), the regions as given and the
    // player's values from the record.
    SavedGameData(const vyk::Array<vyk::String>& regions, const SavedPlayerRecord& player);

    // Takes the options again from their sources, the dark gift when one is selected (none leaves the
    // field as it is) and the play time.
    void UpdateFromPlayer(const SavedPlayerRecord& player);

    // Writes the 460 bytes through the file, the transform expanded by its kind to all 16 values. False
    // when one write takes fewer bytes than it was given, or, with a message naming the name and its
    // limit, when a name does not fit its block (the names 64 bytes with both terminators, the regions
    // 256 bytes with theirs, the weapon 31 characters).
    bool Write(vyk::File* file) const;
    // Reads the 460 bytes into this object; false on a short read, a version other than this one, a
    // same-version file not 460 bytes long, or a names, region or weapon block that does not hold its
    // terminators. A refused file prints one line naming it (the name given) and why; the version
    // refusals print their own two messages. The object must be discarded after a false.
    bool Read(vyk::File* file, const char* name = "game.zr2");

    // The version words: kCurrent (and the file is exactly 460 bytes long), kOlderVersion or kCorrupted
    // (a short read, a newer version, a wrong size), each refusal with its message and, when the file's
    // name is given, a line naming it and why. major and minor may be null.
    static int32_t CheckVersion(vyk::File* file, uint16_t* major, uint16_t* minor, const char* name = nullptr);
    // The version, then the names block into the checkpoint: kCurrent when both pass, the version's
    // answer when it refused, kCorrupted when the names block is bad.
    static int32_t CheckHeader(vyk::File* file, CheckpointID* checkpoint, const char* name = "game.zr2");

    uint8_t cheatMode = 0;
    SavedGameOptions options;
    vyk::Array<vyk::String> regions;
};
