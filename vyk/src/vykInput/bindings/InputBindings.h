#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/text/String.h"

#include <cstddef>
#include <cstdint>

namespace vyk {

struct InputDeviceRecord;

// A physical input as a binding names it: 0 for nothing, kButtonWord | n for button n (0 .. 255) of the
// selected device (a gamepad or the mouse), kKeyWord | n for keyboard scan code n (0 .. 255).
namespace BindingWord {
constexpr int32_t kNone = 0;
constexpr int32_t kButtonWord = 0x100;
constexpr int32_t kKeyWord = 0x400;

constexpr int32_t Button(int32_t n) { return kButtonWord | n; }
constexpr int32_t Key(int32_t scanCode) { return kKeyWord | scanCode; }
constexpr bool IsButton(int32_t word) { return (word & ~0xFF) == kButtonWord; }
constexpr bool IsKey(int32_t word) { return (word & ~0xFF) == kKeyWord; }
// The button number or scan code of a button or key word.
constexpr int32_t Number(int32_t word) { return word & 0xFF; }
} // namespace BindingWord

// Virtual button index (0 .. 14) is down while either bound input is down. In a binding table, record
// i always describes virtual button i, and a single binding sits in word1.
struct InputBinding {
    int32_t index;
    int32_t word1;
    int32_t word2;

    bool operator==(const InputBinding&) const = default;
};

// The virtual buttons' bindings, stored per device model in the file "settings.cfg" of the save folder:
// a headerless run of kRecordSize-byte records, each the device's 16-byte product id, the 15 bindings as
// little-endian int32 triples (index, word1, word2) and zero bytes to the end of the record. A gamepad
// model thus keeps its layout wherever it is plugged in; two devices of one model share a record.
//
// The file is only ever replaced whole (through a temporary file), so a failed write keeps every
// device's old bindings. Bytes past the last whole record are no record: readers ignore them (with a
// message) and a write drops them, so that every record starts at a multiple of kRecordSize.
class InputBindings {
public:
    static constexpr int32_t kBindingCount = 15;
    static constexpr size_t kRecordSize = 784;
    static constexpr size_t kProductIdSize = 16;
    static constexpr size_t kBindingsOffset = 16;
    static constexpr size_t kBindingSize = 12;
    // A larger file is not read (nor written over): one record per device model ever saved comes
    // nowhere near it.
    static constexpr int64_t kMaxFileSize = 1 << 24;

    // The file in the save folder; empty when there is no save folder.
    static String FilePath();

    // Loads the device's record from the file at path into the table (kBindingCount records). False,
    // with the table unchanged, when there is no device, no file, an unreadable file or no record for
    // the device's product id.
    static bool Read(const String& path, const InputDeviceRecord* device, InputBinding* table);
    // Stores the table as the device's record in the file at path: in place of the device's record, or
    // appended; the other records stay as they are, in their order. True when the file was written or
    // there is no device; false, with a message, when it could not be written, or when it is there but
    // could not be read (writing it would lose the other devices' bindings).
    static bool Write(const String& path, const InputDeviceRecord* device, const InputBinding* table);
    // The load done whenever a device is selected: the device's record, else the defaults of its kind,
    // then Normalise. Nothing happens without a device.
    static void SetDefaults(const String& path, const InputDeviceRecord* device, InputBinding* table);

    // The table of a device kind (InputDeviceRecord::Kind) before normalisation; false, with the table
    // unchanged, for any other kind.
    static bool DefaultTable(int32_t kind, InputBinding* table);
    // A button word past the device's buttons becomes 0; then a single binding moves to word1.
    static void Normalise(InputBinding* table, int32_t buttonCount);

    // The file's contents as Read and Write see them. fileName names the file in messages.
    // The offset of the first whole record of the product id, or -1 when there is none.
    static int64_t FindRecord(const uint8_t* bytes, size_t size, const uint8_t* productId);
    // Loads the bindings of the record at the start of record: every table entry {i, 0, 0}, then each
    // stored triple into the entry its index names. A triple whose index is not 0 .. 14 is skipped with
    // a message.
    static void LoadRecord(const uint8_t* record, InputBinding* table, const char* fileName);
    // Stores the table as the product id's record in the contents: bytes past the last whole record are
    // dropped (with a message), then the record is replaced in place or appended.
    static void StoreRecord(Array<uint8_t>& bytes, const uint8_t* productId, const InputBinding* table,
                            const char* fileName);
};

} // namespace vyk
