/*
 * Checks the byte form in which actor records and template value lists are stored, mostly by
 * writing one, comparing its bytes or sizes, and reading it back. Record and Value build the
 * inputs, and Bytes turns a written block into a vector that can be compared or cut short. Further
 * tests give the reader cut or unusable input and look for the refusal in the log. The last two
 * cover laying one set of values over another and deriving script identifiers from names.
 */
#include "vykScene/template/ActorData.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykScene/template/ScriptIdentifier.h"
#include "vykScene/template/ValueList.h"
#include "vykScript/core/ScriptNameTable.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using vyk::ActorData;
using vyk::ActorRecord;
using vyk::TemplateValue;
using vyk::TemplateValues;

std::vector<uint8_t> Bytes(const vyk::Array<uint8_t>& block)
{
    return std::vector<uint8_t>(block.begin(), block.end());
}

// The word is taken unsigned so that bit patterns such as 0xFFFD or the bits of a float can be
// passed as they are; the cast to int32_t keeps the bits.
TemplateValue Value(int32_t kind, uint32_t word, const char* text = "")
{
    TemplateValue value;
    value.Init(kind, int32_t(word));
    value.text = S(text);
    return value;
}

class ActorRecordTest : public ::testing::Test {
protected:
    // The data object has to be made here, because a record without one is written as an empty
    // block.
    ActorRecord Record(const char* name, const char* type)
    {
        ActorRecord record;
        record.name = S(name);
        record.type = S(type);
        record.data = std::make_unique<ActorData>();
        return record;
    }

    SymbolScope symbols;
    LogCapture log;
};

TEST_F(ActorRecordTest, ARecordHoldsNameTypePaddingPositionAndValueList)
{
    ActorRecord record = Record("a", "door");
    record.data->position.Set(1, 2, 3);
    const std::vector<uint8_t> bytes = Bytes(vyk::WriteActorRecord(record));
    // The name "a" takes 2 bytes with its NUL and "door" 5, padded from 7 to 8. Three floats of
    // position make 12. Each rotation entry has a path of 14 characters and a NUL, padded to 16,
    // then 4 bytes of kind and 4 of value, which gives 24.
    ASSERT_EQ(bytes.size(), 8u + 12u + 3u * 24u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{'a', 0, 'd', 'o', 'o', 'r', 0, 0}));
    float position[3];
    std::memcpy(position, &bytes[8], 12);
    EXPECT_EQ(position[0], 1.0f);
    EXPECT_EQ(position[2], 3.0f);
    // A set, so that the test does not depend on the order in which the three rotation entries are
    // written.
    std::set<std::string> paths;
    // The value list starts at 8 + 12 = 20. The ten bytes compared from offset 14 of an entry are
    // the path's NUL, one byte of padding, the kind 3 and a zero word.
    for (size_t at = 20; at < bytes.size(); at += 24) {
        paths.insert(reinterpret_cast<const char*>(&bytes[at]));
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at) + 14, bytes.begin() + long(at) + 24),
                  (std::vector<uint8_t>{0, 0, 3, 0, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(paths, (std::set<std::string>{"reserved.rot.x", "reserved.rot.y", "reserved.rot.z"}));

    EXPECT_TRUE(vyk::WriteActorRecord(Record("", "door")).IsEmpty());
    EXPECT_TRUE(vyk::WriteActorRecord(Record("a", "")).IsEmpty());
    ActorRecord noData;
    noData.name = S("a");
    noData.type = S("door");
    EXPECT_TRUE(vyk::WriteActorRecord(noData).IsEmpty());
}

TEST_F(ActorRecordTest, ReadingARecordGivesItsRotationAndValuesBack)
{
    ActorRecord record = Record("Gate", "Door");
    record.data->position.Set(-1, 0.5f, 8);
    // Drops the zero rotation a new actor starts with, so that y alone is stored. The x read back
    // below then shows that a missing component counts as 0.
    record.data->values.Clear();
    record.data->values[Sym("reserved.rot.y")] = Value(3, std::bit_cast<uint32_t>(1.5f));
    record.data->SetScript(S("GateScript"));
    record.data->SetMarker();
    const vyk::Array<uint8_t> bytes = vyk::WriteActorRecord(record);

    ActorRecord read;
    ASSERT_TRUE(vyk::ReadActorRecord(bytes.begin(), bytes.Count(), read, S("level.rgn")));
    EXPECT_EQ(Std(read.name), "Gate");
    EXPECT_EQ(Std(read.type), "Door");
    EXPECT_EQ(read.data->position.y, 0.5f);
    vyk::Vec3 rotation = read.data->GetRotation();
    EXPECT_EQ(rotation.x, 0.0f);
    EXPECT_EQ(rotation.y, 1.5f);
    EXPECT_EQ(read.data->values.Find(Sym("reserved.rot.y"))->second.used, 1);
    EXPECT_EQ(Std(read.data->GetScript()), "GateScript");
    EXPECT_TRUE(read.data->IsMarker());
    read.data->RemoveScript();
    EXPECT_EQ(Std(read.data->GetScript()), "");
}

TEST_F(ActorRecordTest, EveryKindTravelsAsItsWordOrText)
{
    struct Case {
        TemplateValue value;
        std::vector<uint8_t> stored;
        uint32_t readWord;
    };
    TemplateValue typed = Value(4, 77);
    // The type name has no place in the stored form, so it comes back empty.
    typed.typeName = S("point");
    // What is read can differ from what was set, hence the separate readWord. Kinds 4, 6 and 12
    // store a zero word whatever they held, and kind 7 keeps the low byte, so 0x141 returns as
    // 0x41. Kind 1 gives 0xFFFD back without widening it to a negative number. Kind 8 stores its
    // text in place of the word: "abcd" and its NUL are 5 bytes, padded to 8, while an empty text
    // takes 4.
    const Case cases[] = {
        {Value(1, 0xFFFD), {1, 0, 0, 0, 0xFD, 0xFF, 0, 0}, 0xFFFD},
        {Value(2, 0x12345678), {2, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {typed, {4, 0, 0, 0, 0, 0, 0, 0}, 0},
        {Value(5, 3), {5, 0, 0, 0, 3, 0, 0, 0}, 3},
        {Value(6, 9), {6, 0, 0, 0, 0, 0, 0, 0}, 0},
        {Value(7, 0x141), {7, 0, 0, 0, 0x41, 0, 0, 0}, 0x41},
        {Value(8, 0, ""), {8, 0, 0, 0, 0, 0, 0, 0}, 0},
        {Value(8, 0, "abcd"), {8, 0, 0, 0, 'a', 'b', 'c', 'd', 0, 0, 0, 0}, 0},
        {Value(9, 2), {9, 0, 0, 0, 2, 0, 0, 0}, 2},
        {Value(12, 5), {12, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        TemplateValues values;
        values[Sym("v")] = c.value;
        std::vector<uint8_t> expected = {'v', 0, 0, 0};
        expected.insert(expected.end(), c.stored.begin(), c.stored.end());
        const vyk::Array<uint8_t> list = vyk::WriteValueList(values);
        EXPECT_EQ(Bytes(list), expected) << c.value.kind;

        TemplateValues read;
        ASSERT_TRUE(vyk::ReadValueList(list.begin(), list.Count(), read, S("x.tun")));
        const TemplateValue& back = read.Find(Sym("v"))->second;
        EXPECT_EQ(back.kind, c.value.kind);
        EXPECT_EQ(back.word, c.readWord) << c.value.kind;
        EXPECT_EQ(back.text, c.value.text);
        EXPECT_TRUE(back.typeName.IsEmpty());
    }
}

TEST_F(ActorRecordTest, ReadsStopAtTheEndOfTheirBytes)
{
    TemplateValues values;
    values[Sym("first")] = Value(2, 1);
    values[Sym("second")] = Value(8, 0, "text");
    const std::vector<uint8_t> list = Bytes(vyk::WriteValueList(values));
    // "first" fills 8 bytes with its NUL and padding, plus kind and word, which makes 16. "second"
    // also takes 8, then 4 for the kind and 8 for "text" padded, which makes 20.
    ASSERT_EQ(list.size(), 16u + 20u);
    // Cut in the second entry's path, after its kind, inside its text, and a path without a NUL at all.
    for (size_t length : {17u, 28u, 33u, 35u}) {
        TemplateValues read;
        EXPECT_FALSE(vyk::ReadValueList(list.data(), int32_t(length), read, S("cut.tun"))) << length;
        // A cut list is refused as a whole, yet the entry read before the cut stays in the result.
        // The text's NUL is at offset 32, so a length of 35 lacks just one byte of padding and is
        // still refused.
        EXPECT_EQ(read.Count(), 1) << length;
        EXPECT_EQ(read.Find(Sym("first"))->second.word, 1u) << length;
    }
    EXPECT_TRUE(log.Has({"the value list of 'cut.tun' is cut"}));

    ActorRecord record = Record("a", "door");
    const std::vector<uint8_t> bytes = Bytes(vyk::WriteActorRecord(record));
    // One byte ends before the name's NUL, 5 end inside "door", and 19 are one short of the full
    // position.
    for (size_t length : {1u, 5u, 19u}) {
        ActorRecord read;
        EXPECT_FALSE(vyk::ReadActorRecord(bytes.data(), int32_t(length), read, S("cut.rgn"))) << length;
    }
    EXPECT_TRUE(log.Has({"the actor record of 'cut.rgn' is cut short"}));
    ActorRecord bare;
    // Twenty bytes hold name, type and position with no value list at all, which is a complete
    // record.
    EXPECT_TRUE(vyk::ReadActorRecord(bytes.data(), 20, bare, S("bare.rgn")));
    EXPECT_EQ(bare.data->values.Count(), 3) << "the zero rotation of a new actor";
}

TEST_F(ActorRecordTest, AnActorStandingAtAPlaceThatIsNotFiniteIsLeftOut)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    // Each place spoils a different axis, so a check that passed over one of them would let its
    // record through. Writing does not refuse such a position; reading does.
    const vyk::Vec3 places[] = {{kInf, 0, 0}, {0, -kInf, 0}, {0, 0, std::numeric_limits<float>::quiet_NaN()}};
    for (const vyk::Vec3& place : places) {
        ActorRecord record = Record("guard", "box");
        record.data->position = place;
        const vyk::Array<uint8_t> bytes = vyk::WriteActorRecord(record);
        ActorRecord read;
        EXPECT_FALSE(vyk::ReadActorRecord(bytes.begin(), bytes.Count(), read, S("crypt.rgn")));
    }
    EXPECT_EQ(log.Count("the actor 'guard' of 'crypt.rgn' stands at"), 3);
}

TEST_F(ActorRecordTest, OverlayPutsTheTargetsValuesOnTopOfTheBase)
{
    TemplateValues base;
    base[Sym("a")] = Value(2, 1);
    base[Sym("b")] = Value(2, 2);
    TemplateValues target;
    target[Sym("b")] = Value(2, 5);
    target[Sym("c")] = Value(2, 6);
    // The second argument is both the upper layer and the result: a is filled in from the base, b
    // keeps its 5 over the base's 2, and c stays as it was.
    vyk::OverlayValues(base, target);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_EQ(target.Find(Sym("a"))->second.word, 1u);
    EXPECT_EQ(target.Find(Sym("b"))->second.word, 5u);
    EXPECT_EQ(target.Find(Sym("c"))->second.word, 6u);
}

TEST_F(ActorRecordTest, ScriptIdentifiersKeepLettersAndDigits)
{
    // Characters before the first letter are dropped, digits included, so " 2nd" starts at "nd".
    // Later ones that are neither letter nor digit become underscores byte by byte: the two UTF-8
    // bytes of the accented letter and the blank after it give three. Blanks and line ends at the
    // end are cut off.
    vyk::ScriptNameTable names;
    const struct {
        const char* name;
        const char* cased;
        const char* lower;
    } cases[] = {
        {" 2nd-floor door\r\n", "nd_floor_door", "nd_floor_door"},
        {"Gate Keeper", "Gate_Keeper", "gate_keeper"},
        {"Caf\xC3\xA9 7\t", "Caf___7", "caf___7"},
    };
    for (const auto& c : cases) {
        vyk::ScriptIds ids = vyk::ScriptIdentifier(S(c.name), names);
        EXPECT_EQ(Std(names.GetName(ids.casedId)), c.cased) << c.name;
        EXPECT_EQ(Std(names.GetName(ids.lowerId)), c.lower) << c.name;
    }
    // A name already in lower case gives one id for both forms.
    EXPECT_EQ(vyk::ScriptIdentifier(S("nd_floor_door"), names).casedId,
              vyk::ScriptIdentifier(S("nd_floor_door"), names).lowerId);
}

} // namespace
