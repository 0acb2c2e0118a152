/*
 * Checks how the text of a struct header and a set of typed values become one packed block of
 * bytes, in which a pointer is an offset from the block's start. A typical test fills `values`,
 * calls Build and reads the image back through packed structs that mirror the header text. Build
 * also passes `resources` and `fixups`, where the tests look for the resource names and pointer
 * slots met during the build. The last tests go below Build, to the allocator and the fix-up step,
 * and above it, to the loader that finds a header by its path.
 */
#include "vykScene/template/StructImage.h"

#include "vykScene/tests/template/TemplateFixture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

using vyk::MemGiver;
using vyk::PointerFixups;
using vyk::StructImage;
using vyk::TemplateValue;
using vyk::TemplateValues;

// The layouts of the headers below as the game's code declares them: the image must read the same.
#pragma pack(push, 1)
struct TenBytes {
    int16_t a;
    int32_t b;
    float c;
};
struct Point {
    int32_t x;
    int32_t y;
};
struct PathIntro {
    int16_t tag;
    int32_t points; // offset of a Point block
    int32_t count;
};
struct Named {
    int16_t tag;
    int32_t empty; // offset of a string
    int32_t name;
};
#pragma pack(pop)
// Packing puts b at 2 and c at 6. With natural alignment b would move to 4 and c to 8, and the
// byte offsets expected below would no longer match.
static_assert(sizeof(TenBytes) == 10 && offsetof(TenBytes, c) == 6);

constexpr char kTenBytes[] = "struct Ten\n{\nint16 a; // default=1\nint32 b; // default=-2\nfloat c; // default=1.5\n};";
// `count` is tied to `points` by sizeof, so it is filled from the array's count and needs no value
// of its own. The default on y shows up in elements for which no y was set.
constexpr char kPath[] = "struct Point\n{\nint32 x;\nint32 y; // default=9\n};\n"
                         "struct PathIntro\n{\nint16 tag;\nPoint* points;\nint32 count; // sizeof=points\n};";
// `empty` has no default, so its slot stays 0 and takes no block. `name` gets a block for its text
// and, through its resourcetype, a resource reference as well.
constexpr char kNamed[] = "struct Named\n{\nint16 tag;\nchar* empty;\nchar* name; // default=abc resourcetype=sound\n};";

// A field of a packed struct, as a value: a reference to it may be misaligned.
template <class T>
T Unpacked(T value)
{
    return value;
}

std::vector<uint8_t> ImageBytes(const StructImage& image)
{
    return std::vector<uint8_t>(image.Bytes(), image.Bytes() + image.Size());
}

// Copies the bytes out instead of casting, because a packed offset such as 6 may be misaligned for
// T. Nothing checks the range: offset + sizeof(T) must lie inside the image.
template <class T>
T Read(const StructImage& image, size_t offset = 0)
{
    T value;
    std::memcpy(&value, image.Bytes() + offset, sizeof(T));
    return value;
}

class StructImageTest : public TemplateFixture {
protected:
    void Set(const char* path, const char* text, int32_t kind) { values[Sym(path)] = TemplateValue(S(text), kind); }
    // An array's value holds its count in the word, as a region sets it.
    void SetCount(const char* path, int32_t count) { values[Sym(path)].Init(vyk::kTemplateArray, count); }
    StructImage Build(const char* root, const char* header)
    {
        return vyk::BuildStructImage(S(root), S(header), values, &resources, &fixups);
    }

    // Entries carry over from one build to the next within a test, so a test that needs a fresh
    // set calls Clear() first. A build marks the entries it uses.
    TemplateValues values;
    vyk::ResourceReferences resources;
    PointerFixups fixups;
};

TEST_F(StructImageTest, TemplateValuesConvertTextAsTheCLibraryDoes)
{
    struct Case {
        const char* text;
        int32_t kind;
        int32_t resultKind;
        int32_t intValue;
        std::string back;
    };
    // The kind asked for is not always the kind kept: 7 becomes 2. Kind 1 wraps to 16 bits, so
    // 70000 - 65536 = 4464. For kind 3 IntValue gives the float's raw bits, 0x3FC00000 for 1.5,
    // and ToText prints two decimals. Text that does not start with a number gives 0.
    const Case cases[] = {
        {"", 1, 1, 0, "0"},          {"-3", 1, 1, -3, "-3"},     {"70000", 1, 1, 4464, "4464"},
        {"12", 7, 2, 12, "12"},       {"  +7x", 2, 2, 7, "7"},   {"x7", 2, 2, 0, "0"},
        {"1.5", 3, 3, 0x3FC00000, "1.50"}, {"abc", 3, 3, 0, "0.00"}, {"Bob", 8, 8, 0, "Bob"},
        {"Colour", 9, 9, 0, "0"},
    };
    for (const Case& c : cases) {
        TemplateValue value(S(c.text), c.kind);
        EXPECT_EQ(value.kind, c.resultKind) << c.text;
        EXPECT_EQ(value.IntValue(), c.intValue) << c.text;
        EXPECT_EQ(Std(value.ToText()), c.back) << c.text;
    }
    TemplateValue typed(S("Point"), 5);
    EXPECT_EQ(Std(typed.typeName), "point");
    TemplateValue kept;
    kept.SetWord(5);
    // The text "none" leaves the word as it was, whereas other text without digits, such as "abc"
    // above, would set it to 0.
    kept.SetFromText(S("none"), 3);
    EXPECT_EQ(kept.word, 5u);
}

TEST_F(StructImageTest, ScalarsArePackedInDeclarationOrder)
{
    StructImage image = Build("Ten", kTenBytes);
    // Little-endian and without gaps: 1 in two bytes, -2 as FE FF FF FF, then 1.5f as 00 00 C0 3F.
    EXPECT_EQ(ImageBytes(image), (std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0xC0, 0x3F}));
    TenBytes ten = Read<TenBytes>(image);
    EXPECT_EQ(Unpacked(ten.a), 1);
    EXPECT_EQ(Unpacked(ten.b), -2);
    EXPECT_EQ(Unpacked(ten.c), 1.5f);
    EXPECT_TRUE(fixups.IsEmpty());
}

TEST_F(StructImageTest, ValuesOverrideDefaultsAndAreFoundUnderTheLowerCasedPath)
{
    Set("ten.b", "40", 2);
    Set("Ten.c", "9", 3);
    Set("ten.unused", "1", 2);
    Read<TenBytes>(Build("Ten", kTenBytes));
    // "TEN" finds `struct Ten` and gives the same ten.* paths as "Ten" did, so the struct's name
    // is matched without regard to case.
    TenBytes ten = Read<TenBytes>(Build("TEN", kTenBytes));
    EXPECT_EQ(Unpacked(ten.b), 40);
    EXPECT_EQ(Unpacked(ten.c), 1.5f) << "the root path is lower-cased, so 'Ten.c' is no field's path";
    // Two builds have read this entry and `used` is still 1, so it is a mark and not a tally. An
    // entry that matches no field keeps 0.
    EXPECT_EQ(values.Find(Sym("ten.b"))->second.used, 1);
    EXPECT_EQ(values.Find(Sym("ten.unused"))->second.used, 0);

    // A field name keeps its case in the path; the lower-cased path is the second look-up.
    values.Clear();
    Set("s.speed", "3", 2);
    EXPECT_EQ(Read<int32_t>(Build("S", "struct S\n{\nint32 Speed;\n};")), 3);
}

TEST_F(StructImageTest, StringsTakeUnalignedBlocksWithOneFixupEach)
{
    StructImage image = Build("Named", kNamed);
    // The root takes 2 + 4 + 4 = 10 bytes, and "abc" with its terminator adds 4 more straight
    // after it, with no padding although 10 is not a multiple of 4.
    ASSERT_EQ(image.Size(), 14);
    Named named = Read<Named>(image);
    EXPECT_EQ(Unpacked(named.empty), 0);
    EXPECT_EQ(Unpacked(named.name), 10);
    EXPECT_EQ(std::string(image.Get<char>(offsetof(Named, name))), "abc");
    EXPECT_EQ(image.Get<char>(offsetof(Named, empty)), nullptr);
    ASSERT_EQ(fixups.Count(), 1);
    // A fix-up pairs the slot's own offset, 6 here, with the offset it points to, 10. The empty
    // string adds none.
    EXPECT_EQ(fixups[0].at, int32_t(offsetof(Named, name)));
    EXPECT_EQ(fixups[0].target, 10);
    ASSERT_EQ(resources.Count(), 1);
    EXPECT_EQ(resources[0].kind, 2u);
    EXPECT_EQ(Std(resources[0].name), "abc");
}

TEST_F(StructImageTest, ResourceTypesAreComparedExactly)
{
    // The capital S alone makes the type invalid: the string is still a field, but it yields no
    // reference and a warning is logged.
    Build("Named", "struct Named\n{\nchar* name; // default=x resourcetype=Sound\n};");
    EXPECT_TRUE(resources.IsEmpty());
    EXPECT_TRUE(log.Has({"Resource type \"Sound\" in struct \"named\" in an etemplate file is not a valid resource type"}));
    const std::pair<const char*, uint32_t> types[] = {{"etype", 1}, {"effect", 3}, {"model", 4}, {"Model", 0}};
    for (const auto& [type, code] : types)
        EXPECT_EQ(uint32_t(vyk::ResourceTypeCode(S(type))), code) << type;
}

TEST_F(StructImageTest, ArrayElementsFillAnAlignedBlockAndTheCountFieldReadsTheArrayCount)
{
    SetCount("pathintro.points", 3);
    Set("pathintro.points.0.x", "10", 2);
    Set("pathintro.points.2.x", "12", 2);
    Set("pathintro.points.2.y", "13", 2);
    StructImage image = Build("PathIntro", kPath);
    // The 10-byte root, 2 bytes of padding, then the 24-byte block.
    ASSERT_EQ(image.Size(), 36);
    PathIntro intro = Read<PathIntro>(image);
    EXPECT_EQ(Unpacked(intro.points), 12);
    EXPECT_EQ(Unpacked(intro.count), 3);
    const Point* points = image.Get<Point>(offsetof(PathIntro, points));
    ASSERT_NE(points, nullptr);
    // Element 0 sets x and takes y from the default, element 1 has no values at all and so reads
    // {0, 9}, and element 2 sets both.
    const Point expected[] = {{10, 9}, {0, 9}, {12, 13}};
    for (int i = 0; i < 3; ++i) {
        Point p;
        std::memcpy(&p, &points[i], sizeof p);
        EXPECT_EQ(p.x, expected[i].x) << i;
        EXPECT_EQ(p.y, expected[i].y) << i;
    }
    ASSERT_EQ(fixups.Count(), 1);
    EXPECT_EQ(fixups[0].at, 2);

    // Without the array's count the array is empty and the count field 0.
    values.Clear();
    StructImage bare = Build("PathIntro", kPath);
    EXPECT_EQ(bare.Size(), 10);
    EXPECT_EQ(Unpacked(Read<PathIntro>(bare).count), 0);
}

TEST_F(StructImageTest, AnImageOfExactlyTheCapacityFailsAtItsLastBlock)
{
    const char header[] = "struct Big\n{\nchar* first;\nchar* second;\n};";
    values[Sym("big.first")] = TemplateValue(S(std::string(100, 'a')), 8);
    // The root takes 8 bytes and the first string 101 with its terminator. This string with its
    // terminator would end exactly at kCapacity, which already counts as full.
    values[Sym("big.second")] = TemplateValue(S(std::string(MemGiver::kCapacity - 8 - 101 - 1, 'b')), 8);
    StructImage image = Build("Big", header);
    EXPECT_TRUE(log.Has({"MemGiver exceeded its memory buffer, ask a programmer to allocate more (15360)."}));
    // What was built before the failure is kept: 8 + 101 = 109. A string needs no alignment, so
    // the failed block leaves no padding behind.
    ASSERT_EQ(image.Size(), 109);
    EXPECT_EQ(image.Word(0), 8);
    EXPECT_EQ(image.Word(4), 0) << "a failed block leaves its slot 0";
    EXPECT_EQ(fixups.Count(), 1) << "and records no fix-up";

    // One character less ends the image at kCapacity - 1, the largest size that fits.
    values[Sym("big.second")] = TemplateValue(S(std::string(MemGiver::kCapacity - 8 - 101 - 2, 'b')), 8);
    EXPECT_EQ(Build("Big", header).Size(), MemGiver::kCapacity - 1);
}

TEST_F(StructImageTest, ArraysThatCannotBeHadWriteNothing)
{
    // The failed block's padding was taken before the buffer was found full.
    const struct {
        int32_t count;
        int32_t size;
        const char* message;
    } counts[] = {{-2, 10, nullptr}, {100000, 12, "MemGiver exceeded"}};
    // A negative count takes nothing, so the image stays at the root's 10 bytes. 100000 points
    // need 800000 bytes; the 2 padding bytes are taken first, which leaves 12.
    for (const auto& [count, size, message] : counts) {
        values.Clear();
        SetCount("pathintro.points", count);
        Set("pathintro.points.0.x", "1", 2);
        StructImage image = Build("PathIntro", kPath);
        EXPECT_EQ(image.Size(), size) << count;
        EXPECT_EQ(Unpacked(Read<PathIntro>(image).points), 0) << count;
        EXPECT_TRUE(fixups.IsEmpty()) << count;
        // The element's value stays unmarked, so the elements are not visited when their block
        // could not be had.
        EXPECT_EQ(values.Find(Sym("pathintro.points.0.x"))->second.used, 0) << count;
        if (message) {
            EXPECT_TRUE(log.Has({message})) << count;
        }
    }
}

TEST_F(StructImageTest, ValuesOfAnotherKindAreWrittenAtTheLayoutsWidth)
{
    // The field's declared type decides the width and format, not the value's kind: 70000 wraps to
    // 4464 in the int16, 2.9 is cut to 2 in the int32, and the integer -4 becomes -4.0f.
    Set("ten.a", "70000", 2);
    Set("ten.b", "2.9", 3);
    Set("ten.c", "-4", 1);
    StructImage image = Build("Ten", kTenBytes);
    ASSERT_EQ(image.Size(), 10);
    TenBytes ten = Read<TenBytes>(image);
    EXPECT_EQ(Unpacked(ten.a), 4464);
    EXPECT_EQ(Unpacked(ten.b), 2);
    EXPECT_EQ(Unpacked(ten.c), -4.0f);

    // A number has no place in a pointer slot; a string none in a number field.
    values.Clear();
    // This value also displaces the default "abc", so no string block is built and the image ends
    // at the root's 10 bytes.
    Set("named.name", "77", 2);
    Set("named.tag", "text", 8);
    StructImage named = Build("Named", kNamed);
    EXPECT_EQ(named.Size(), 10);
    EXPECT_EQ(Unpacked(Read<Named>(named).name), 0);
    EXPECT_EQ(Unpacked(Read<Named>(named).tag), 0);
}

TEST_F(StructImageTest, MissingOrSelfNestedStructsHaveNoSize)
{
    StructImage image = Build("Outer", "struct Outer\n{\nGhost g;\nLoop l;\nint32 x; // default=5\n};\n"
                                       "struct Loop\n{\nLoop again;\nint16 y;\n};");
    // Ghost and the inner Loop add nothing, but the outer Loop still lays out its y. That gives 2
    // bytes for y and 4 for x, which puts x at offset 2.
    ASSERT_EQ(image.Size(), 6);
    EXPECT_EQ(image.Word(2), 5);
    EXPECT_TRUE(log.Has({"Warning: Zero size struct in outer.g is not allowed."}));
    EXPECT_TRUE(log.Has({"Warning: Zero size struct in outer.l.again is not allowed."}));
    // A name declared twice is laid out twice, and the root block holds both.
    Set("twice.a", "5", 2);
    StructImage twice = Build("Twice", "struct Twice\n{\nint32 a;\nint16 a;\n};");
    // Both fields come out as int16, the type declared last: 2 + 2 bytes, where an int32 followed
    // by an int16 would take 6.
    ASSERT_EQ(twice.Size(), 4);
    EXPECT_EQ(Read<int16_t>(twice, 0), 5);
    EXPECT_EQ(Read<int16_t>(twice, 2), 5);
    // The header must be laid out over several lines as in the texts above; written on one line,
    // the struct yields a null image. So does a root name the header does not declare.
    EXPECT_TRUE(Build("Nothing", "struct Nothing { int32 x; };").IsNull());
    EXPECT_TRUE(Build("Absent", kTenBytes).IsNull());
}

TEST_F(StructImageTest, PaddingGoesBeforeABlockSoThatItsEndIsAligned)
{
    MemGiver giver;
    EXPECT_EQ(giver.Allocate(0, 4), nullptr);
    uint8_t* root = giver.Allocate(3, 4);
    ASSERT_NE(root, nullptr);
    // The first block is exempt from the end rule, which would have moved these 3 bytes to offset
    // 1 so that they end at 4.
    EXPECT_EQ(root, giver.Buffer()) << "the root block starts the image";
    // Offsets 3 and on: a 2-byte block ends even, a 6-byte block at a multiple of 4, a 1-aligned one anywhere.
    const struct {
        int64_t size;
        int32_t align;
        int32_t offset;
    } blocks[] = {{2, 2, 4}, {6, 4, 6}, {3, 1, 12}, {8, 8, 16}};
    // The start is the aligned end less the size. With 3 bytes used, a 2-byte block would end at
    // 5, which rounds up to 6, so it starts at 4. From 15, 8 bytes would end at 23, which rounds
    // to 24, so they start at 16.
    for (const auto& block : blocks)
        EXPECT_EQ(giver.Allocate(block.size, block.align) - giver.Buffer(), block.offset) << block.size;
    EXPECT_EQ(giver.Used(), 24);
    giver.AddFixup(root, root + 16);
    EXPECT_EQ(giver.Fixups().Count(), 1);
    giver.Reset();
    EXPECT_EQ(giver.Used(), 0);
    EXPECT_TRUE(giver.Fixups().IsEmpty());
}

TEST_F(StructImageTest, FixupsOutsideTheImageAreSkipped)
{
    uint8_t image[12] = {};
    PointerFixups list;
    // Of the four, this one alone is applied. Slot 9 would need bytes 9 to 12 of a 12-byte image,
    // target 12 is one past the end, and slot -1 lies before the start.
    list.Add({0, 8});
    list.Add({9, 4});
    list.Add({4, 12});
    list.Add({-1, 0});
    vyk::ApplyPointerFixups(image, 12, list);
    EXPECT_EQ(image[0], 8);
    EXPECT_EQ(image[4], 0);
    EXPECT_EQ(image[9], 0);
}

TEST_F(StructImageTest, BuildImageReadsTheHeaderNamedAfterItsRootStruct)
{
    Write("src/etemplates/TenIntro.h", "#include \"Ten.h\"\nstruct TenIntro\n{\nTen ten;\n};");
    Write("src/etemplates/Ten.h", kTenBytes);
    // The root struct's name comes from the file name, TenIntro, and its include brings in Ten.
    // The nested struct then fills the whole 10-byte image with its own defaults.
    StructImage image = headers->BuildImage(S("src/etemplates/TenIntro.h"), values, &resources, true, &fixups);
    ASSERT_EQ(image.Size(), 10);
    EXPECT_EQ(Unpacked(Read<TenBytes>(image).b), -2);
    EXPECT_EQ(resources.Count(), 2);
    EXPECT_TRUE(headers->BuildImage(S("src/etemplates/None.h"), values, nullptr, false, nullptr).IsNull());
}

} // namespace
