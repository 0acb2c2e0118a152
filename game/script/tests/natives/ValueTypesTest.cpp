/*
 * Checks the script types for positions, rotations, colours, grid positions, string lists and
 * waypoint lists, each held in a variable as the address of a block. The tests fall into three
 * parts: the natives that read and write the block, the ownership rules of assigning, copying and
 * freeing, and constants as they pass through their chunk form or are parsed from text. Those
 * rules differ by type: a position assignment copies into the slot's block, while waypoint
 * variables share one. Refused constants come back as 0 or false with a log line, which the tests
 * look for.
 */
#include "game/script/natives/ValueTypes.h"

#include "tests/support/LogCapture.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScript/core/ScriptManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

// Named, not anonymous: the tests of this folder build as one unit.
namespace valuetypestest {

using vyk::ScriptWord;
using vyk::Vec3;
using vyk::Vec4;

class ValueTypesTest : public ::testing::Test {
protected:
    void SetUp() override { vyk::ScriptManager::Create(); }
    void TearDown() override { vyk::ScriptManager::Destroy(); }

    // Gives the bytes SaveValue writes for a constant, so a test can measure them or feed them
    // back to LoadValue.
    template <typename T>
    static vyk::DataBuffer Saved(T& type, ScriptWord value)
    {
        vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 16, vyk::AllocKind::Misc);
        type.SaveValue(output, value);
        return output.Written();
    }

    LogCapture log;
};

TEST_F(ValueTypesTest, PositionAndRotationNativesReadAndWriteTheirBlockAndNullReadsZero)
{
    NTposition position;
    NTrotation rotation;
    ScriptWord at = 0;
    ScriptWord turn = 0;
    position.CreateValue(&at, 0);
    rotation.CreateValue(&turn, 0);

    NTposition::Put({&at}, 1.0f, 2.0f, 3.0f);
    NTposition::SetY({&at}, -5.0f);
    EXPECT_EQ(NTposition::GetX({&at}), 1.0f);
    EXPECT_EQ(NTposition::GetY({&at}), -5.0f);
    EXPECT_EQ(NTposition::GetZ({&at}), 3.0f);

    // Degrees in, radians held, degrees out.
    NTrotation::SetZ({&turn}, 90.0f);
    // The block itself is read here, past the getter: 90 degrees is half of pi in radians.
    EXPECT_EQ(vyk::LoadScriptPointer<Vec3>(&turn)->z, 1.5707964f);
    EXPECT_FLOAT_EQ(NTrotation::GetZ({&turn}), 90.0f);
    NTrotation::SetZ({&turn}, 0.0f);
    // Starts from the 0 set just before, so the sum is -45; a negative angle is kept and not
    // wrapped to 315.
    NTrotation::AddZ({&turn}, -45.0f);
    EXPECT_FLOAT_EQ(NTrotation::GetZ({&turn}), -45.0f);
    NTrotation::Put({&turn}, 180.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(vyk::LoadScriptPointer<Vec3>(&turn)->x, 3.1415927f);

    // An empty slot: getters 0, setters nothing.
    ScriptWord empty = 0;
    NTposition::Put({&empty}, 1.0f, 1.0f, 1.0f);
    NTrotation::AddZ({&empty}, 10.0f);
    EXPECT_EQ(empty, 0u);
    EXPECT_EQ(NTposition::GetX({&empty}), 0.0f);
    EXPECT_EQ(NTrotation::GetZ({&empty}), 0.0f);
    // No variable at all, as against the variable holding 0 above; both read 0.
    EXPECT_EQ(NTposition::GetZ({nullptr}), 0.0f);

    position.DestroyValue(&at);
    rotation.DestroyValue(&turn);
    EXPECT_EQ(at, 0u);
    EXPECT_EQ(turn, 0u);
}

TEST_F(ValueTypesTest, AssigningAnOwnedValueCopiesIntoTheSlotsBlock)
{
    NTposition position;
    Vec3 source{4.0f, 5.0f, 6.0f};

    // An empty slot gets a block of its own.
    ScriptWord slot = 0;
    position.AssignValue(&slot, ScriptWord(&source));
    ASSERT_NE(slot, 0u);
    EXPECT_NE(slot, ScriptWord(&source));
    EXPECT_EQ(NTposition::GetZ({&slot}), 6.0f);

    // A held block keeps its address; a null source zeroes it; the same value is left alone.
    Vec3* block = vyk::LoadScriptPointer<Vec3>(&slot);
    // The source changes after the first copy, so the 9 read below must come from the second
    // assignment.
    source.x = 9.0f;
    position.AssignValue(&slot, ScriptWord(&source));
    EXPECT_EQ(vyk::LoadScriptPointer<Vec3>(&slot), block);
    EXPECT_EQ(block->x, 9.0f);
    // Source and destination are the same block here, so clearing it before copying would lose the
    // 9.
    position.AssignValue(&slot, ScriptWord(block));
    EXPECT_EQ(block->x, 9.0f);
    // Null zeroes the block and keeps it, so the block pointer may still be read until
    // DestroyValue.
    position.AssignValue(&slot, 0);
    EXPECT_EQ(block->x, 0.0f);
    EXPECT_EQ(block->z, 0.0f);
    position.DestroyValue(&slot);

    // A grid position made without an initial value is (0, 0).
    NTgridposition grid;
    ScriptWord cell = 0;
    grid.CreateValue(&cell, 0);
    EXPECT_EQ(NTgridposition::GetFirst({&cell}), 0);
    EXPECT_EQ(NTgridposition::GetSecond({&cell}), 0);
    NTgridposition::Put({&cell}, 3, -4);
    NTgridposition::SetSecond({&cell}, 7);
    EXPECT_EQ(NTgridposition::GetFirst({&cell}), 3);
    EXPECT_EQ(NTgridposition::GetSecond({&cell}), 7);
    // Null brings the pair back to (0, 0) here as well, and the slot keeps a block that must still
    // be destroyed.
    grid.AssignValue(&cell, 0);
    EXPECT_EQ(NTgridposition::GetFirst({&cell}), 0);
    grid.DestroyValue(&cell);
}

TEST_F(ValueTypesTest, ConstantsSurviveTheirChunkFormAndTypesWithoutConstantsKeepNone)
{
    NTcolor color;
    const Vec4 tint{0.25f, 0.5f, 0.75f, 1.0f};
    const vyk::DataBuffer written = Saved(color, ScriptWord(&tint));
    // Four floats of 4 bytes each and nothing before them.
    EXPECT_EQ(written.Size(), 16u);
    vyk::MemResourceInput input(written);
    const ScriptWord loaded = color.LoadValue(input);
    ASSERT_NE(loaded, 0u);
    EXPECT_EQ(std::memcmp(reinterpret_cast<const Vec4*>(loaded), &tint, sizeof tint), 0);
    ScriptWord copy = 0;
    EXPECT_TRUE(color.CopyValue(&copy, loaded));
    // The copy is a block of its own, so it and the loaded constant are each freed below.
    EXPECT_NE(copy, loaded);
    EXPECT_EQ(reinterpret_cast<const Vec4*>(copy)->z, 0.75f);
    color.FreeValue(copy);
    color.FreeValue(loaded);

    // A Color's natives only set it.
    ScriptWord slot = 0;
    color.CreateValue(&slot, 0);
    NTcolor::Put({&slot}, 1.0f, 2.0f, 3.0f, 4.0f);
    NTcolor::SetA({&slot}, 0.5f);
    // The natives offer no getter, so the block is read directly: A is stored in w, and setting it
    // leaves x as Put wrote it.
    EXPECT_EQ(vyk::LoadScriptPointer<Vec4>(&slot)->w, 0.5f);
    EXPECT_EQ(vyk::LoadScriptPointer<Vec4>(&slot)->x, 1.0f);
    color.DestroyValue(&slot);

    NTgridposition grid;
    NTstringlist strings;
    const GridPosition cell{1, 2};
    // Starts at 1, so the 0 expected below must have been written by CopyValue. It returns true
    // all the same: a type that keeps no constants does not count that as a failure.
    ScriptWord kept = 1;
    EXPECT_TRUE(grid.CopyValue(&kept, ScriptWord(&cell)));
    EXPECT_EQ(kept, 0u);
    EXPECT_EQ(Saved(grid, ScriptWord(&cell)).Size(), 0u);
    kept = 1;
    // 5 is no valid address, so this would crash if CopyValue tried to read the value it is given.
    EXPECT_TRUE(strings.CopyValue(&kept, 5));
    EXPECT_EQ(kept, 0u);
}

TEST_F(ValueTypesTest, StringListNatives)
{
    NTstringlist strings;
    ScriptWord slot = 0;
    strings.CreateValue(&slot, 0);
    NTstringlist::Add({&slot}, vyk::String::FromText("abc"));
    // An empty string is still an entry: the count becomes 3, and its initial at index 1 is empty.
    NTstringlist::Add({&slot}, vyk::String());
    NTstringlist::Add({&slot}, vyk::String::FromText("xyz"));
    EXPECT_EQ(NTstringlist::Count({&slot}), 3);

    struct Case {
        int32_t index;
        const char* initial;
    };
    // Index 3 is one past the end and -1 lies before the start; both give an empty string, as the
    // empty entry does.
    for (const Case& c : {Case{0, "a"}, Case{1, ""}, Case{2, "x"}, Case{3, ""}, Case{-1, ""}}) {
        const vyk::String initial = NTstringlist::InitialAt({&slot}, c.index);
        EXPECT_STREQ(initial.CText(), c.initial) << c.index;
    }

    // Assigning into an empty slot leaves it empty; into a list, copies with the capacity of the count.
    ScriptWord empty = 0;
    strings.AssignValue(&empty, slot);
    EXPECT_EQ(empty, 0u);
    ScriptWord other = 0;
    strings.CreateValue(&other, 0);
    // Five old entries against the three assigned: the list must end with count and capacity 3, so
    // neither old strings nor the larger storage may remain.
    for (int i = 0; i < 5; ++i)
        NTstringlist::Add({&other}, vyk::String::FromText("old"));
    strings.AssignValue(&other, slot);
    const auto* copied = vyk::LoadScriptPointer<NTstringlist::List>(&other);
    EXPECT_EQ(copied->Count(), 3);
    EXPECT_EQ(copied->Capacity(), 3);
    EXPECT_STREQ((*copied)[2].CText(), "xyz");
    // Null empties the list but leaves the variable with one, which is destroyed at the end.
    strings.AssignValue(&other, 0);
    EXPECT_EQ(NTstringlist::Count({&other}), 0);

    NTstringlist::Clear({&slot});
    EXPECT_EQ(NTstringlist::Count({&slot}), 0);
    EXPECT_STREQ(NTstringlist::InitialAt({&slot}, 0).CText(), "");
    EXPECT_STREQ(NTstringlist::InitialAt({&empty}, 0).CText(), "");
    // Add does not create a list on demand, so the count stays 0.
    NTstringlist::Add({&empty}, vyk::String::FromText("a"));
    EXPECT_EQ(NTstringlist::Count({&empty}), 0);
    strings.DestroyValue(&slot);
    strings.DestroyValue(&other);
}

TEST_F(ValueTypesTest, WaypointsAreSharedAndTheirConstantsReadBack)
{
    NTwaypoints waypoints;
    WaypointList* list = WaypointList::Make(3);
    list->points[0] = Vec3{1.0f, 2.0f, 3.0f};
    list->points[2] = Vec3{7.0f, 8.0f, 9.0f};

    // Three points are the count and 36 bytes.
    const vyk::DataBuffer written = Saved(waypoints, ScriptWord(list));
    // 4 bytes of count and 3 points of 12 bytes make 40.
    EXPECT_EQ(written.Size(), 40u);
    vyk::MemResourceInput input(written);
    const ScriptWord loaded = waypoints.LoadValue(input);
    ASSERT_NE(loaded, 0u);
    const WaypointList* read = reinterpret_cast<const WaypointList*>(loaded);
    ASSERT_EQ(read->count, 3u);
    // The points lie directly behind the header in the same block, so one FreeValue releases both.
    EXPECT_EQ(read->points, reinterpret_cast<const Vec3*>(read + 1));
    EXPECT_EQ(std::memcmp(read->points, list->points, 3 * sizeof(Vec3)), 0);

    // Variables share the block.
    ScriptWord slot = 0;
    waypoints.AssignValue(&slot, loaded);
    EXPECT_EQ(slot, loaded);
    EXPECT_EQ(NTwaypoints::Count({&slot}), 3);
    Vec3 got;
    ScriptWord destination = ScriptWord(&got);
    struct Case {
        int32_t index;
        float z;
    };
    for (const Case& c : {Case{0, 3.0f}, Case{2, 9.0f}, Case{3, 0.0f}, Case{-1, 0.0f}}) {
        // Filled with fives first, so that a z of 0 for an index outside 0 to 2 shows the
        // destination was really overwritten.
        got = Vec3{5.0f, 5.0f, 5.0f};
        scriptwords::Store(&destination, NTwaypoints::Get({&slot}, c.index));
        EXPECT_EQ(got.z, c.z) << c.index;
    }
    // Clears the variable without ending the shared block: loaded is copied from and freed further
    // down.
    waypoints.DestroyValue(&slot);
    EXPECT_EQ(NTwaypoints::Count({nullptr}), 0);

    ScriptWord copy = 0;
    waypoints.CopyValue(&copy, loaded);
    EXPECT_NE(copy, loaded);
    EXPECT_EQ(reinterpret_cast<const WaypointList*>(copy)->points[2].y, 8.0f);
    // Three separate blocks exist by now, the copy, the loaded constant and the list made by hand,
    // and each is freed once.
    waypoints.FreeValue(copy);
    waypoints.FreeValue(loaded);
    waypoints.FreeValue(ScriptWord(list));
}

TEST_F(ValueTypesTest, AWaypointCountBeyondItsBytesIsRefused)
{
    NTwaypoints waypoints;
    // Twelve bytes follow the count, room for one point. The middle count times 12 is 8 more than
    // 2^32, so a 32-bit product would wrap to 8 and seem to fit; 4 points would need 48 bytes.
    for (const uint32_t count : {0xFFFFFFFFu, 0x15555556u, 4u}) {
        log.lines.clear();
        vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 16, vyk::AllocKind::Misc);
        output.WriteUInt32(count);
        output.WriteFloat(1.0f);
        output.WriteFloat(2.0f);
        output.WriteFloat(3.0f);
        vyk::MemResourceInput input(output.Written());
        EXPECT_EQ(waypoints.LoadValue(input), 0u) << count;
        ASSERT_EQ(log.lines.size(), 1u) << log.All();
        EXPECT_NE(log.lines[0].find("NTwaypoints::LoadValue"), std::string::npos);
    }
}

// A constant of a package file is a place a creature may be sent to: one that is not finite is refused.
TEST_F(ValueTypesTest, ConstantsHoldingANumberThatIsNotFiniteAreRefused)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    for (const float bad : {kInf, -kInf, std::numeric_limits<float>::quiet_NaN()}) {
        log.lines.clear();
        NTwaypoints waypoints;
        WaypointList* list = WaypointList::Make(2);
        // The bad number sits in the second point's y, so a check of just the first point or the
        // first coordinate would miss it.
        list->points[1] = Vec3{1.0f, bad, 0.0f};
        // Saving does not refuse the number; the refusal belongs to LoadValue, which returns 0.
        vyk::MemResourceInput points(Saved(waypoints, ScriptWord(list)));
        waypoints.FreeValue(ScriptWord(list));
        EXPECT_EQ(waypoints.LoadValue(points), 0u) << bad;
        EXPECT_EQ(log.Count("NTwaypoints::LoadValue: a constant holds the point"), 1) << log.All();

        NTposition position;
        const Vec3 place{bad, 0.0f, 0.0f};
        vyk::MemResourceInput input(Saved(position, ScriptWord(&place)));
        EXPECT_EQ(position.LoadValue(input), 0u) << bad;
        EXPECT_EQ(log.Count("Position: a constant holds a number that is not finite"), 1) << log.All();
    }
}

TEST_F(ValueTypesTest, AWaypointsInitializerGivesItsPointsAndRefusesAnythingElse)
{
    NTwaypoints waypoints;
    // Points are three numbers each, separated by semicolons, with spaces allowed around them. Two
    // or four numbers are refused, as is a semicolon with no point after it. 1e39 is beyond the
    // largest float, about 3.4e38, so it fails together with the written inf and nan.
    const struct {
        const char* text;
        std::vector<float> coordinates; // empty: refused
    } cases[] = {
        {"-96 520 0;-96 600 0", {-96.0f, 520.0f, 0.0f, -96.0f, 600.0f, 0.0f}},
        {" 1.5 2 3 ", {1.5f, 2.0f, 3.0f}},
        {"1 2", {}},
        {"1 2 3 4", {}},
        {"1 2 3;", {}},
        {"", {}},
        {"a b c", {}},
        {"inf 0 0", {}},
        {"1e39 0 0", {}},
        {"0 nan 0", {}},
    };
    for (const auto& c : cases) {
        log.lines.clear();
        ScriptWord value = 0;
        // The length includes the terminating zero, as in the other initializers.
        const bool taken = waypoints.ParseInitializer(reinterpret_cast<const uint8_t*>(c.text),
                                                      uint32_t(std::strlen(c.text) + 1), value);
        EXPECT_EQ(taken, !c.coordinates.empty()) << c.text;
        if (!taken) {
            EXPECT_TRUE(log.Has({"NTwaypoints: the initializer", c.text})) << log.All();
            continue;
        }
        const auto* list = reinterpret_cast<const WaypointList*>(value);
        // The size is checked first, since the loop below indexes the expected numbers by it: two
        // points need 6, and point 1 uses entries 3 to 5.
        ASSERT_EQ(list->count * 3, c.coordinates.size()) << c.text;
        for (uint32_t i = 0; i < list->count; ++i) {
            EXPECT_EQ(list->points[i].x, c.coordinates[3 * i]);
            EXPECT_EQ(list->points[i].y, c.coordinates[3 * i + 1]);
            EXPECT_EQ(list->points[i].z, c.coordinates[3 * i + 2]);
        }
        waypoints.FreeValue(value);
    }
}

} // namespace valuetypestest
