/*
 * Checks how binding tables are read from, written to and defaulted against a settings file that
 * holds one fixed-size record per device model. The helpers build devices, tables and raw record
 * bytes by hand, so the expected file contents do not depend on the code under test. The fixture
 * gives every test a path in a scratch folder and three devices of different models. Tests lay
 * bytes down, call Read, Write or SetDefaults, and compare the whole table or the whole file,
 * because untouched entries and bytes matter as much as changed ones.
 */
#include "vykInput/bindings/InputBindings.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchFolder.h"
#include "vykInput/devices/InputDeviceRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace vyk {

// Has to stand in the binding's own namespace, since googletest finds it by argument-dependent
// lookup when a table comparison fails. The stream is shared with the rest of the failure message,
// so it is put back to decimal after the two words.
void PrintTo(const InputBinding& binding, std::ostream* out)
{
    *out << "{" << binding.index << ", 0x" << std::hex << binding.word1 << ", 0x" << binding.word2 << std::dec
         << "}";
}

} // namespace vyk

namespace {

using vyk::InputBinding;
using vyk::InputBindings;
using vyk::InputDeviceRecord;
using Table = std::array<InputBinding, InputBindings::kBindingCount>;

// The product id is derived from the model, and each byte is offset by 17 from the one before:
// model 1 gives 1, 18, 35 and so on. Two models therefore differ in every byte of the id, while
// two calls with one model give the same id.
InputDeviceRecord Device(int32_t kind, int32_t buttonCount, uint8_t model)
{
    InputDeviceRecord device{};
    device.id = model;
    device.kind = kind;
    device.buttonCount = buttonCount;
    for (size_t i = 0; i < InputBindings::kProductIdSize; ++i)
        device.guidProductCopy[i] = static_cast<uint8_t>(model + i * 17);
    return device;
}

// Record i is {i, first + i, 0x400 | i}: a table that no default looks like.
Table Numbered(int32_t first)
{
    Table table;
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i)
        table[i] = {i, first + i, 0x400 | i};
    return table;
}

// Every entry keeps its own index even when both words are 0, which is also the form Read gives a
// virtual button that the record does not supply.
Table Empty()
{
    Table table;
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i)
        table[i] = {i, 0, 0};
    return table;
}

// Stores the value low byte first whatever the host's byte order: 0x42D becomes 2D 04 00 00. The
// unsigned cast keeps the shift well defined for negative values such as index -1. The string must
// already hold four bytes from the given position.
void PutInt(std::string& bytes, size_t at, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes[at++] = static_cast<char>(static_cast<uint32_t>(value) >> shift);
}

// A record of the file: the device's product id, the triples in the order given, the rest filled.
std::string Record(const InputDeviceRecord& device, const Table& triples, char fill = 0)
{
    // The fill stays visible in the bytes that neither the product id nor the triples cover, so a
    // test can tell whether a rewritten record kept them.
    std::string record(InputBindings::kRecordSize, fill);
    memcpy(record.data(), device.guidProductCopy, InputBindings::kProductIdSize);
    for (int32_t i = 0; i < InputBindings::kBindingCount; ++i) {
        // The place in the record comes from the loop counter and the index is written as data, so
        // a table can be stored out of order or with an index that is out of range.
        const size_t at = InputBindings::kBindingsOffset + i * InputBindings::kBindingSize;
        PutInt(record, at, triples[i].index);
        PutInt(record, at + 4, triples[i].word1);
        PutInt(record, at + 8, triples[i].word2);
    }
    return record;
}

// The folder must be declared before the path, because members are initialised in declaration
// order and the path is built from the folder.
class InputBindingsTest : public testing::Test {
protected:
    Table ReadTable(const InputDeviceRecord& device, bool* found)
    {
        // Starting from recognisable values shows whether a Read that finds nothing really leaves
        // the caller's table alone.
        Table table = untouched;
        *found = InputBindings::Read(vyk::String::FromText(path.c_str()), &device, table.data());
        return table;
    }
    bool Write(const InputDeviceRecord& device, const Table& table)
    {
        return InputBindings::Write(vyk::String::FromText(path.c_str()), &device, table.data());
    }

    ScratchFolder folder;
    const std::string path = folder / "settings.cfg";
    const InputDeviceRecord pad = Device(InputDeviceRecord::kGamepad, 16, 1);
    const InputDeviceRecord mouse = Device(InputDeviceRecord::kMouse, 3, 2);
    const InputDeviceRecord keyboard = Device(InputDeviceRecord::kKeyboard, 256, 3);
    // Words from 0x7000 up occur in no stored or default table here, so a leftover entry cannot
    // pass for one that was read.
    const Table untouched = Numbered(0x7000);
};

TEST_F(InputBindingsTest, ReadFindsTheFirstWholeRecordOfTheDevicesModel)
{
    struct Case {
        const char* name;
        std::string file;
        bool found;
        Table table;
    };
    const Table padTable = Numbered(0x100);
    const Table mouseTable = Numbered(0x200);
    Table permuted = padTable;
    std::swap(permuted[0], permuted[14]); // stored out of order: each triple goes where its index says
    const Case cases[] = {
        {"no records", "", false, untouched},
        {"one record", Record(pad, padTable), true, padTable},
        {"another model only", Record(mouse, mouseTable), false, untouched},
        {"second of two", Record(mouse, mouseTable) + Record(pad, padTable), true, padTable},
        {"first of two for one model", Record(pad, padTable) + Record(pad, mouseTable), true, padTable},
        {"triples out of order", Record(pad, permuted), true, padTable},
        {"trailing partial record", Record(mouse, mouseTable) + Record(pad, padTable).substr(0, 300), false,
         untouched},
        {"whole record before a partial one", Record(pad, padTable) + "xyz", true, padTable},
    };
    for (const Case& c : cases) {
        folder.Write("settings.cfg", c.file);
        bool found = false;
        EXPECT_EQ(ReadTable(pad, &found), c.table) << c.name;
        EXPECT_EQ(found, c.found) << c.name;
    }
    // Starts as true, so the check on the missing file fails unless Read itself reports false.
    bool found = true;
    unlink(path.c_str());
    EXPECT_EQ(ReadTable(pad, &found), untouched);
    EXPECT_FALSE(found);
}

TEST_F(InputBindingsTest, ATrailingPartialRecordIsReportedAndNeverReadPast)
{
    // The pad's product id fits in the 40 bytes, but its record is not whole, so it must not count
    // as a match. The message has to give the number of leftover bytes.
    folder.Write("settings.cfg", Record(mouse, Numbered(0)) + Record(pad, Numbered(0)).substr(0, 40));
    LogCapture log;
    bool found = true;
    ReadTable(pad, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(log.Has({"InputBindings::Read", path.c_str(), "40 bytes", "ignored"}));
}

TEST_F(InputBindingsTest, AStoredIndexOutsideTheTableIsSkippedWithAMessageNamingTheFile)
{
    Table stored = Numbered(0x100);
    // 15 is one past the last virtual button and -1 is below the first, so both ends of the range
    // check are covered.
    stored[3].index = 15;
    stored[9].index = -1;
    folder.Write("settings.cfg", Record(pad, stored));
    LogCapture log;
    bool found = false;
    const Table table = ReadTable(pad, &found);
    EXPECT_TRUE(found);
    Table expected = Numbered(0x100);
    // A skipped triple leaves its button empty, not at the caller's old value: once a record is
    // found, the whole table is replaced. Only a Read without a match keeps the old entries.
    expected[3] = {3, 0, 0};
    expected[9] = {9, 0, 0};
    EXPECT_EQ(table, expected);
    EXPECT_TRUE(log.Has({"InputBindings::Read", path.c_str(), "virtual button 15"}));
    EXPECT_TRUE(log.Has({"InputBindings::Read", path.c_str(), "virtual button -1"}));
}

TEST_F(InputBindingsTest, WriteReplacesTheDevicesRecordInPlaceOrAppendsOneAndKeepsEveryOtherByte)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    const Table table = Numbered(0x300);
    const Table old = Numbered(0x100);
    Table badIndex = old;
    badIndex[2].index = 99;
    const std::string mouseRecord = Record(mouse, Numbered(0x200), 'm');
    // Only the first record of the model changes, which is the one Read would pick. A trailing
    // partial record is dropped, so the new record starts on a whole-record boundary and can be
    // found again.
    const Case cases[] = {
        {"no file", "", Record(pad, table)},
        {"another device's record", mouseRecord, mouseRecord + Record(pad, table)},
        // The replaced record keeps its own bytes past the table.
        {"first of two", Record(pad, old, 'p') + mouseRecord, Record(pad, table, 'p') + mouseRecord},
        {"second of two", mouseRecord + Record(pad, old), mouseRecord + Record(pad, table)},
        {"first of two for one model", Record(pad, old) + Record(pad, old, 'q'),
         Record(pad, table) + Record(pad, old, 'q')},
        {"a record with a bad index", Record(pad, badIndex), Record(pad, table)},
        {"trailing partial record", mouseRecord + Record(pad, old).substr(0, 500), mouseRecord + Record(pad, table)},
    };
    for (const Case& c : cases) {
        // Each case starts without the previous case's file; an empty "before" means that no file
        // exists at all.
        unlink(path.c_str());
        if (!c.before.empty())
            folder.Write("settings.cfg", c.before);
        EXPECT_TRUE(Write(pad, table)) << c.name;
        EXPECT_EQ(ScratchFolder::Read(path), c.after) << c.name;
        bool found = false;
        EXPECT_EQ(ReadTable(pad, &found), table) << c.name; // what the game wrote reads back the same
        EXPECT_TRUE(found) << c.name;
    }
}

TEST_F(InputBindingsTest, DevicesOfOneModelShareOneRecordAndEachModelKeepsItsOwn)
{
    EXPECT_TRUE(Write(pad, Numbered(0x100)));
    EXPECT_TRUE(Write(mouse, Numbered(0x200)));
    EXPECT_TRUE(Write(pad, Numbered(0x300)));
    // The second pad write replaces the first in place, so the pad's record stays ahead of the
    // mouse's.
    EXPECT_EQ(ScratchFolder::Read(path), Record(pad, Numbered(0x300)) + Record(mouse, Numbered(0x200)));

    InputDeviceRecord samePad = pad;
    // Another id with the same product id still finds the record, so the id plays no part in the
    // match.
    samePad.id = 40;
    bool found = false;
    EXPECT_EQ(ReadTable(samePad, &found), Numbered(0x300));
    EXPECT_EQ(ReadTable(mouse, &found), Numbered(0x200));
}

TEST_F(InputBindingsTest, AFailedWriteIsReportedAndKeepsEveryDevicesOldBindings)
{
    const std::string before = Record(mouse, Numbered(0x200)) + Record(pad, Numbered(0x100));
    folder.Write("settings.cfg", before);

    LogCapture log;
    {
        // The disk fills half-way through the new file.
        FileSizeLimit limit(1000);
        // A record is longer than the 500-byte partial one used earlier, so the two old records
        // alone exceed the limit and the new file cannot be completed.
        EXPECT_FALSE(Write(keyboard, Numbered(0x300)));
    }
    EXPECT_TRUE(log.Has({"InputBindings::Write", "cannot write", path.c_str()}));
    // The old contents must survive byte for byte, which rules out truncating the file before the
    // new contents are complete.
    EXPECT_EQ(ScratchFolder::Read(path), before);

    // The parent folder does not exist, so here the file cannot even be created.
    const vyk::String nowhere = vyk::String::FromText((folder / "missing/settings.cfg").c_str());
    EXPECT_FALSE(InputBindings::Write(nowhere, &pad, Numbered(0).data()));
    EXPECT_TRUE(log.Has({"InputBindings::Write", "missing/settings.cfg"}));
}

TEST_F(InputBindingsTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    folder.Write("settings.cfg", Record(mouse, Numbered(0x200)));
    // Growing the file to one byte over the limit makes it unreadable to the bindings code without
    // changing the mouse record at its start.
    ASSERT_EQ(truncate(path.c_str(), InputBindings::kMaxFileSize + 1), 0);
    LogCapture log;
    EXPECT_FALSE(Write(pad, Numbered(0x100)));
    EXPECT_TRUE(log.Has({"InputBindings::Write", path.c_str(), "left as it is"}));
    EXPECT_EQ(ScratchFolder::Read(path).substr(0, InputBindings::kRecordSize), Record(mouse, Numbered(0x200)));

    // Read refuses the oversized file as well, although a whole matching record stands at its
    // start.
    bool found = true;
    ReadTable(mouse, &found);
    EXPECT_FALSE(found);
}

TEST_F(InputBindingsTest, WithoutADeviceNothingIsReadOrWritten)
{
    Table table = untouched;
    const vyk::String file = vyk::String::FromText(path.c_str());
    // Having no device counts as success for Write, since there is nothing to store, but as "not
    // found" for Read.
    EXPECT_TRUE(InputBindings::Write(file, nullptr, table.data()));
    EXPECT_FALSE(ScratchFolder::Exists(path));
    EXPECT_FALSE(InputBindings::Read(file, nullptr, table.data()));
    InputBindings::SetDefaults(file, nullptr, table.data());
    EXPECT_EQ(table, untouched);
}

TEST_F(InputBindingsTest, DefaultsOfEachKindAreNormalisedToTheDevicesButtons)
{
    // Key bindings are 0x400 plus the key code, so key 0x2D is 0x42D; device buttons are 0x100
    // plus the button number. These local names hold whole binding words, not bare key codes.
    constexpr int32_t kX = 0x42D;
    constexpr int32_t kSpace = 0x439;
    struct Case {
        const char* name;
        InputDeviceRecord device;
        std::vector<std::pair<int32_t, InputBinding>> expected; // by virtual button
    };
    // A button must be below the device's count to survive. With ten buttons 0x107 stays, but
    // 0x10C is button 12 and is dropped, so the key beside it moves to word1; with sixteen buttons
    // 0x10F, button 15, is the last to stay.
    const Case cases[] = {
        // Keys alone: every single binding moves to word1; 13 and 14 stay empty.
        {"keyboard", keyboard,
         {{0, {0, kX, 0}}, {1, {1, 0x438, 0}}, {7, {7, 0x4C8, 0}}, {10, {10, 0x4CD, 0}}, {11, {11, 0x49D, 0}},
          {12, {12, 0x401, 0}}, {13, {13, 0, 0}}, {14, {14, 0, 0}}}},
        {"two-button mouse", Device(InputDeviceRecord::kMouse, 2, 4),
         {{0, {0, 0x101, kX}}, {3, {3, 0x100, kSpace}}, {7, {7, 0x411, 0}}, {9, {9, 0x41E, 0}}}},
        // The one-button mouse loses button 1, and "x" moves to word1.
        {"one-button mouse", Device(InputDeviceRecord::kMouse, 1, 5), {{0, {0, kX, 0}}, {3, {3, 0x100, kSpace}}}},
        {"sixteen-button pad", pad,
         {{0, {0, 0x102, kX}}, {7, {7, 0x10C, 0x4C8}}, {9, {9, 0x10F, 0x4CB}}, {11, {11, 0x49D, 0}},
          {13, {13, 0x108, 0}}, {14, {14, 0x105, 0}}}},
        {"ten-button pad", Device(InputDeviceRecord::kGamepad, 10, 6),
         {{5, {5, 0x107, 0x42A}}, {7, {7, 0x4C8, 0}}, {9, {9, 0x4CB, 0}}, {10, {10, 0x4CD, 0}},
          {13, {13, 0x108, 0}}, {14, {14, 0x105, 0}}}},
    };
    // No file is ever created at this path, so SetDefaults has no record to use and takes the
    // table for the device's kind.
    const vyk::String file = vyk::String::FromText(path.c_str());
    for (const Case& c : cases) {
        Table table = untouched;
        InputBindings::SetDefaults(file, &c.device, table.data());
        for (const auto& [button, binding] : c.expected)
            EXPECT_EQ(table[button], binding) << c.name << ", virtual button " << button;
    }
}

TEST_F(InputBindingsTest, ARecordFromTheFileIsNormalisedToo)
{
    Table stored = Empty();
    stored[0] = {0, 0x114, 0x42D}; // button 20 of a pad with 16
    stored[1] = {1, 0, 0x10F};
    stored[2] = {2, 0x2000, 0x401}; // no binding word at all: left as it is
    folder.Write("settings.cfg", Record(pad, stored));
    Table table = untouched;
    InputBindings::SetDefaults(vyk::String::FromText(path.c_str()), &pad, table.data());
    // Buttons without a stored binding stay empty, so a record replaces the built-in defaults
    // completely and is not merged with them.
    Table expected = Empty();
    expected[0] = {0, 0x42D, 0};
    expected[1] = {1, 0x10F, 0};
    expected[2] = {2, 0x2000, 0x401};
    EXPECT_EQ(table, expected);
}

TEST_F(InputBindingsTest, ADeviceOfNoKnownKindWithoutARecordKeepsItsTable)
{
    const InputDeviceRecord odd = Device(7, 4, 9);
    Table table = Empty();
    // Button 3 is the last of this device's four, so the binding is valid and only moves to word1.
    // The caller's table is thus normalised even when neither a record nor a default replaces it.
    table[4] = {4, 0, 0x103};
    InputBindings::SetDefaults(vyk::String::FromText(path.c_str()), &odd, table.data());
    Table expected = Empty();
    expected[4] = {4, 0x103, 0};
    EXPECT_EQ(table, expected);
}

} // namespace
