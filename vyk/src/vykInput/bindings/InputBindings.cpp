/*
 * Keeps the button bindings of input devices in one settings file, a record per product id, and
 * supplies default bindings where no record exists. Read and Write both load the whole file into
 * memory through ReadFile and work on the bytes there: FindRecord locates the device's record,
 * LoadRecord decodes it and StoreRecord replaces or appends it before the file is written back
 * whole. SetDefaults ties the parts together when a device is selected, and ends with Normalise so
 * that the table fits the device's real button count. No state is kept between calls.
 */
#include "vykInput/bindings/InputBindings.h"

#include "platform/files/HostFiles.h"
#include "vykApp/system/System.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykInput/devices/InputDeviceRecord.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

// FindRecord and StoreRecord read kProductIdSize bytes from the device record's product id, so the
// two sizes must agree or they would run past it or compare only a part.
static_assert(InputBindings::kProductIdSize == InputDeviceRecord::kProductIdSize);
// The bindings end at 16 + 15 * 12 = 196, well inside the 784 bytes of a record.
static_assert(InputBindings::kBindingsOffset + InputBindings::kBindingCount * InputBindings::kBindingSize <=
              InputBindings::kRecordSize);

namespace {

using BindingWord::Button;
using BindingWord::Key;

// Scan codes of the keys the default tables bind.
constexpr int32_t kEscape = 0x01;
constexpr int32_t kW = 0x11;
constexpr int32_t kLeftControl = 0x1D;
constexpr int32_t kA = 0x1E;
constexpr int32_t kS = 0x1F;
constexpr int32_t kD = 0x20;
constexpr int32_t kLeftShift = 0x2A;
constexpr int32_t kZ = 0x2C;
constexpr int32_t kX = 0x2D;
constexpr int32_t kC = 0x2E;
constexpr int32_t kLeftAlt = 0x38;
constexpr int32_t kSpace = 0x39;
constexpr int32_t kRightControl = 0x9D;
constexpr int32_t kUp = 0xC8;
constexpr int32_t kLeft = 0xCB;
constexpr int32_t kRight = 0xCD;
constexpr int32_t kDown = 0xD0;

// The two words of a default binding; the virtual button's index is not stored because it is the
// position in the row.
struct WordPair {
    int32_t word1;
    int32_t word2;
};

// By virtual button: the keyboard, mouse + keyboard and gamepad + keyboard configurations. Virtual
// buttons 7 to 10 are up, down, left and right; 11 is the look modifier.
constexpr WordPair kDefaults[3][InputBindings::kBindingCount] = {
    {
        {0, Key(kX)}, {0, Key(kLeftAlt)}, {0, Key(kZ)}, {0, Key(kSpace)}, {0, Key(kLeftControl)},
        {0, Key(kLeftShift)}, {0, Key(kC)}, {0, Key(kUp)}, {0, Key(kDown)}, {0, Key(kLeft)},
        {0, Key(kRight)}, {0, Key(kRightControl)}, {0, Key(kEscape)}, {0, 0}, {0, 0},
    },
    {
        {Button(1), Key(kX)}, {0, Key(kLeftAlt)}, {0, Key(kZ)}, {Button(0), Key(kSpace)},
        {0, Key(kLeftControl)}, {0, Key(kLeftShift)}, {0, Key(kC)}, {0, Key(kW)}, {0, Key(kS)},
        {0, Key(kA)}, {0, Key(kD)}, {0, Key(kRightControl)}, {0, Key(kEscape)}, {0, 0}, {0, 0},
    },
    {
        {Button(2), Key(kX)}, {Button(0), Key(kLeftAlt)}, {Button(1), Key(kZ)}, {Button(3), Key(kSpace)},
        {Button(4), Key(kLeftControl)}, {Button(7), Key(kLeftShift)}, {Button(6), Key(kC)},
        {Button(12), Key(kUp)}, {Button(14), Key(kDown)}, {Button(15), Key(kLeft)}, {Button(13), Key(kRight)},
        {0, Key(kRightControl)}, {0, Key(kEscape)}, {Button(8), 0}, {Button(5), 0},
    },
};

void ClearTable(InputBinding* table)
{
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i)
        table[i] = {i, 0, 0};
}

// Write needs missing and unreadable apart: a missing file means starting a new one, while an
// unreadable one may hold other devices' records and must not be replaced.
enum class FileState { kMissing, kRead, kUnreadable };

// The whole file. A file that is there but cannot be read whole is reported.
FileState ReadFile(const String& path, Array<uint8_t>& bytes, const char* caller)
{
    // No message here, since having no file is normal until the first bindings are saved.
    if (!HostFiles::IsRegularFile(path))
        return FileState::kMissing;
    const int file = HostFiles::OpenForReading(path.CText());
    if (file < 0) {
        DebugPrint("%s: cannot open '%s'\n", caller, path.CText());
        return FileState::kUnreadable;
    }
    const int64_t length = HostFiles::FileLength(file);
    // The upper limit also keeps the length within int32_t for the casts below.
    if (length < 0 || length > InputBindings::kMaxFileSize) {
        HostFiles::CloseFile(file);
        DebugPrint("%s: '%s' is not a bindings file of a readable size\n", caller, path.CText());
        return FileState::kUnreadable;
    }
    Array<uint8_t> contents(static_cast<int32_t>(length), 0, AllocKind::VykInput);
    // An empty file skips the read and counts as read whole, with no records in it.
    const int32_t read = length > 0 ? HostFiles::ReadAt(file, contents.begin(), static_cast<int32_t>(length), 0) : 0;
    HostFiles::CloseFile(file);
    if (read != length) {
        DebugPrint("%s: cannot read '%s'\n", caller, path.CText());
        return FileState::kUnreadable;
    }
    // The caller's array changes only here, after the full length has arrived, so a failed read
    // leaves it as it was.
    bytes.Swap(contents);
    return FileState::kRead;
}

void ReportPartialRecord(const char* caller, size_t size, const char* fileName, const char* what)
{
    const size_t partial = size % InputBindings::kRecordSize;
    if (partial != 0)
        DebugPrint("%s: '%s' ends in %zu bytes that are no whole record; they are %s\n", caller, fileName,
                   partial, what);
}

} // namespace

String InputBindings::FilePath()
{
    const String& folder = SaveFolder();
    return folder.IsEmpty() ? String() : folder + kInputBindingsFileName;
}

int64_t InputBindings::FindRecord(const uint8_t* bytes, size_t size, const uint8_t* productId)
{
    // Steps over whole records only: with 1600 bytes it looks at offsets 0 and 784 and stops at
    // 1568, where just 32 bytes are left. If an id occurs twice, the first record wins, for
    // reading and for writing alike.
    for (size_t offset = 0; offset + kRecordSize <= size; offset += kRecordSize)
        if (memcmp(bytes + offset, productId, kProductIdSize) == 0)
            return static_cast<int64_t>(offset);
    return -1;
}

void InputBindings::LoadRecord(const uint8_t* record, InputBinding* table, const char* fileName)
{
    // Cleared first so that a virtual button which no stored triple names ends up unbound instead
    // of keeping what the caller's table held.
    ClearTable(table);
    for (int32_t i = 0; i < kBindingCount; ++i) {
        const uint8_t* stored = record + kBindingsOffset + i * kBindingSize;
        const int32_t index = static_cast<int32_t>(LoadLE32(stored));
        if (index < 0 || index >= kBindingCount) {
            DebugPrint("InputBindings::Read: binding %d in '%s' names virtual button %d, which does not "
                       "exist; it is skipped\n",
                       i, fileName, index);
            continue;
        }
        // The stored index picks the entry, not the position in the record, so triples may come in
        // any order; if two name the same button, the later one stays.
        table[index] = {index, static_cast<int32_t>(LoadLE32(stored + 4)), static_cast<int32_t>(LoadLE32(stored + 8))};
    }
}

void InputBindings::StoreRecord(Array<uint8_t>& bytes, const uint8_t* productId, const InputBinding* table,
                                const char* fileName)
{
    ReportPartialRecord("InputBindings::Write", static_cast<size_t>(bytes.Count()), fileName, "dropped");
    // The leftover bytes must go before a record is appended, or the new one would start off a
    // multiple of kRecordSize and FindRecord would not see it.
    while (static_cast<size_t>(bytes.Count()) % kRecordSize != 0)
        bytes.RemoveLast();
    int64_t offset = FindRecord(bytes.begin(), static_cast<size_t>(bytes.Count()), productId);
    if (offset < 0) {
        offset = bytes.Count();
        bytes.Reserve(bytes.Count() + static_cast<int32_t>(kRecordSize));
        // Zeros fill the whole new record, which leaves the bytes after the bindings zero. A
        // record that is replaced keeps those bytes as they were.
        for (size_t i = 0; i < kRecordSize; ++i)
            bytes.Add(0);
        memcpy(bytes.At(static_cast<int32_t>(offset)), productId, kProductIdSize);
    }
    // Taken after the appending, because growing the array can move its contents and leave an
    // earlier pointer behind.
    uint8_t* stored = bytes.At(static_cast<int32_t>(offset)) + kBindingsOffset;
    for (int32_t i = 0; i < kBindingCount; ++i, stored += kBindingSize) {
        // The index comes from the table and not from i, so the table must hold its rule that
        // entry i has index i; LoadRecord would otherwise put the binding under another button or
        // skip it.
        StoreLE32(stored, static_cast<uint32_t>(table[i].index));
        StoreLE32(stored + 4, static_cast<uint32_t>(table[i].word1));
        StoreLE32(stored + 8, static_cast<uint32_t>(table[i].word2));
    }
}

bool InputBindings::Read(const String& path, const InputDeviceRecord* device, InputBinding* table)
{
    if (!device || path.IsEmpty())
        return false;
    Array<uint8_t> bytes(AllocKind::VykInput);
    // Missing and unreadable files look the same to the caller, who falls back to the defaults in
    // both cases.
    if (ReadFile(path, bytes, "InputBindings::Read") != FileState::kRead)
        return false;
    const size_t size = static_cast<size_t>(bytes.Count());
    ReportPartialRecord("InputBindings::Read", size, path.CText(), "ignored");
    const int64_t offset = FindRecord(bytes.begin(), size, device->guidProductCopy);
    if (offset < 0)
        return false;
    LoadRecord(bytes.begin() + offset, table, path.CText());
    return true;
}

bool InputBindings::Write(const String& path, const InputDeviceRecord* device, const InputBinding* table)
{
    if (!device)
        return true;
    if (path.IsEmpty()) {
        DebugPrint("InputBindings::Write: there is no save folder to keep '%s' in\n", kInputBindingsFileName);
        return false;
    }
    Array<uint8_t> bytes(AllocKind::VykInput);
    // A missing file passes this check with bytes still empty, and StoreRecord then makes the
    // device's record the first one.
    if (ReadFile(path, bytes, "InputBindings::Write") == FileState::kUnreadable) {
        DebugPrint("InputBindings::Write: '%s' is left as it is, so that no device loses its bindings\n",
                   path.CText());
        return false;
    }
    StoreRecord(bytes, device->guidProductCopy, table, path.CText());
    String failure;
    if (!HostFiles::WriteWholeFile(path, bytes.begin(), static_cast<size_t>(bytes.Count()), &failure)) {
        DebugPrint("InputBindings::Write: %s\n", failure.CText());
        return false;
    }
    return true;
}

bool InputBindings::DefaultTable(int32_t kind, InputBinding* table)
{
    // The check guards the row lookup below, which relies on the device kinds being consecutive
    // and in the order of the rows of kDefaults.
    if (kind < InputDeviceRecord::kKeyboard || kind > InputDeviceRecord::kGamepad)
        return false;
    const WordPair* pairs = kDefaults[kind - InputDeviceRecord::kKeyboard];
    for (int32_t i = 0; i < kBindingCount; ++i)
        table[i] = {i, pairs[i].word1, pairs[i].word2};
    return true;
}

void InputBindings::Normalise(InputBinding* table, int32_t buttonCount)
{
    for (int32_t i = 0; i < kBindingCount; ++i) {
        InputBinding& binding = table[i];
        // Words are blanked before the move so that a key left alone by a dropped button still
        // reaches word1. With 10 buttons, {Button(12), Key(kUp)} first becomes {0, Key(kUp)} and
        // then {Key(kUp), 0}; {Button(5), 0} stays as it is.
        for (int32_t* word : {&binding.word1, &binding.word2})
            if (BindingWord::IsButton(*word) && BindingWord::Number(*word) >= buttonCount)
                *word = BindingWord::kNone;
        if (binding.word1 == BindingWord::kNone && binding.word2 != BindingWord::kNone) {
            binding.word1 = binding.word2;
            binding.word2 = BindingWord::kNone;
        }
    }
}

void InputBindings::SetDefaults(const String& path, const InputDeviceRecord* device, InputBinding* table)
{
    if (!device)
        return;
    if (!Read(path, device, table))
        DefaultTable(device->kind, table);
    // Needed after either path: the defaults are written for a pad with up to 16 buttons, and a
    // stored record is not checked against the device when it is loaded.
    Normalise(table, device->buttonCount);
}

} // namespace vyk
