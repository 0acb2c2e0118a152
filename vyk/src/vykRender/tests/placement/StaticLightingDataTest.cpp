/*
 * Checks the reading of static lighting blocks in versions 1 and 2, the image reader beneath them
 * and the opening of lighting files. Block builds the input bytes, MemResourceInput hands them to
 * the reader, and each table row states the result, -1 for a failure, and what is left behind.
 * Rows sit at and just past the limits, and the cut ones end in the middle of a field. The error
 * and file tests use a scoped service in place of the fixture, or do without it to show what then
 * changes.
 */
#include "vykRender/placement/StaticLightingData.h"

#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderDevice.h"
#include "tests/support/ScopedService.h"
#include "tests/support/SymbolScope.h"
#include "vykFile/chunk/ByteOrder.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/tests/MemoryFiles.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/tests/placement/StaticLightingFixtures.h"
#include "vykRender/tests/renderdata/ModelFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vyk::StaticLightingData;
using lighttest::Block;

namespace {

using Slot = vyk::RenderModelElementIndex;

class LightingTest : public ::testing::Test {
protected:
    LightingTest() { vyk::RenderDevice::SetInstance(&device); }
    ~LightingTest() override { vyk::RenderDevice::SetInstance(nullptr); }

    SymbolScope symbols;
    // Bad blocks print the severe message.
    LogCapture log;
    lighttest::PixmapDevice device;
};

struct HeaderCase {
    const char* what;
    std::string bytes;
    int32_t result;
    std::string name;
    int32_t groups;
};

TEST_F(LightingTest, HeaderReadsUpToItsLimitsAndNoFurther)
{
    const std::string longName(1024, 'n');
    // The result is 7 plus one per group, without the name's length: a name of 1024 bytes with one
    // group still gives 8. The name is stored as soon as it has been read, so a failure in it
    // leaves "old", while a failure in the groups leaves the new name "a".
    const HeaderCase cases[] = {
        {"no name keeps the old one", Block().Header("", 1, 0, 0, {1, 0}).bytes, 9, "old", 2},
        {"name of 1024 bytes", Block().Header(longName, 1, 0, 0, {1}).bytes, 8, longName, 1},
        {"name of 1025 bytes", Block().Header(longName + "x", 1, 0, 0, {1}).bytes, -1, "old", 0},
        {"128 groups", Block().Header("a", 0, 0, 0, std::vector<uint8_t>(128, 1)).bytes, 135, "a", 128},
        {"129 groups", Block().Header("a", 0, 0, 0, std::vector<uint8_t>(129, 1)).bytes, -1, "a", 0},
        {"cut in the name", Block().U32(10).Text("abc").bytes, -1, "old", 0},
        {"cut in the group flags", Block().Header("a", 0, 0, 0, {1, 1, 1}).bytes.substr(0, 13), -1, "a", 0},
        {"nothing at all", "", -1, "old", 0},
    };
    for (const HeaderCase& c : cases) {
        vyk::MemResourceInput input(c.bytes.data(), int32_t(c.bytes.size()));
        bool lit = false, lightmaps = true, noColours = true;
        vyk::Array<bool> groups;
        vyk::Symbol name = vyk::Symbol::FromText("old");
        EXPECT_EQ(vyk::ReadLightingHeader(input, &lit, &lightmaps, &noColours, groups, name), c.result) << c.what;
        EXPECT_STREQ(name.CText(), c.name.c_str()) << c.what;
        if (c.result < 0)
            continue;
        EXPECT_EQ(groups.Count(), c.groups) << c.what;
        EXPECT_EQ(input.BytesLeft(), 0u) << c.what;
    }
}

TEST_F(LightingTest, Version1ReadsVertexColoursUpToTheLimit)
{
    struct Case {
        const char* what;
        std::string bytes;
        int32_t result;
        int32_t colours;
    };
    // The header's share of the result: 7 and one group flag. The header itself takes 13 bytes, as
    // the cut case below counts them.
    const int32_t header = 7 + 1;
    // A colour takes 16 bytes and the count 4: two colours give 8 + 32 + 4 = 44. The cut case
    // holds 40 of its 48 colour bytes, and none of its colours may stay in the record. Without
    // lighting no count is read, so the result is the header's alone.
    const Case cases[] = {
        {"two colours", Block().Header("a", 1, 0, 0, {1}).Colours(2).bytes, header + 2 * 16 + 4, 2},
        {"32768 colours", Block().Header("a", 1, 0, 0, {1}).Colours(32768).bytes, header + 32768 * 16 + 4, 32768},
        {"32769 colours", Block().Header("a", 1, 0, 0, {1}).Colours(32769).bytes, -1, 0},
        {"a negative count", Block().Header("a", 1, 0, 0, {1}).U32(0xFFFFFFFF).bytes, -1, 0},
        {"colours cut short", Block().Header("a", 1, 0, 0, {1}).Colours(3).bytes.substr(0, 13 + 4 + 40), -1, 0},
        {"no lighting", Block().Header("a", 0, 1, 1, {1}).bytes, header, 0},
    };
    for (const Case& c : cases) {
        vyk::MemResourceInput input(c.bytes.data(), int32_t(c.bytes.size()));
        StaticLightingData record;
        record.flags = StaticLightingData::kHasLightmaps;
        vyk::Symbol name;
        EXPECT_EQ(StaticLightingData::ReadVersion1(input, record, name), c.result) << c.what;
        EXPECT_EQ(record.vertexColours.Count(), c.colours) << c.what;
        EXPECT_EQ(record.vertexColoursDrawn.Count(), c.colours) << c.what;
        if (c.result < 0)
            continue;
        // The vertex-colour bit, whatever the block held; the others as they were.
        EXPECT_EQ(record.flags, StaticLightingData::kHasLightmaps | StaticLightingData::kHasVertexColours) << c.what;
        if (c.colours > 1) {
            EXPECT_EQ(record.vertexColours[1].x, Block::ColourValue(1, 0)) << c.what;
            EXPECT_EQ(record.vertexColoursDrawn[1].w, Block::ColourValue(1, 3)) << c.what;
        }
    }
}

// What a version-2 read left in the record.
struct Version2Case {
    const char* what;
    std::string bytes;
    int32_t result;
    uint16_t flags;
    std::vector<bool> pixmaps;
    int32_t vertexColours;
    int32_t lightmapColours;
    uint32_t left; // bytes not read
};

TEST_F(LightingTest, Version2ReadsLightmapsAndColoursByItsFlags)
{
    using L = StaticLightingData;
    // Four bytes no read may touch: where a row expects 4 left, the read has to stop right before
    // them.
    const Block sentinel = Block().U32(0xDEADBEEF);
    // A read that gets as far as the colours returns their size alone, 4 + 2 x 16 = 36 or 4 + 3 x
    // 16 = 52; one that ends before them returns the header's 8. Colours go to vertexColours
    // without lightmaps and to lightmapColours with them. A group whose flag is 0 has no image in
    // the block. The images "wide" and "flat" consist of a header alone; they give no pixmap, yet
    // the read goes on with the next one.
    const Version2Case cases[] = {
        {"no lighting", Block().Header("a", 0, 1, 0, {1}).Append(sentinel).bytes, 8, L::kHasLightmaps, {}, 1, 1, 4},
        {"no lighting, no colours", Block().Header("a", 0, 0, 1, {1}).bytes, 8,
         L::kHasVertexColours | L::kNoLightmapColours, {}, 1, 1, 0},
        {"vertex colours", Block().Header("a", 1, 0, 0, {0, 0}).Colours(2).bytes, 36, L::kHasVertexColours,
         {false, false}, 2, 1, 0},
        {"without lightmap colours no count is read",
         Block().Header("a", 1, 0, 1, {0}).Append(sentinel).bytes, 8, L::kHasVertexColours | L::kNoLightmapColours,
         {false}, 1, 0, 4},
        {"lightmaps at and past the limits",
         Block()
             .Header("a", 1, 1, 0, {1, 0, 1, 1, 1})
             .Image("big", 1, 2048, 2048)
             .ImageHeader("wide", 8, 2049, 4)
             .ImageHeader("flat", 0, 4, 4)
             .Image("palette", 4, 2, 2, 16)
             .Colours(3)
             .bytes,
         52, L::kHasLightmaps, {true, false, false, false, true}, 1, 3, 0},
        {"a bad colour count fails after the lightmaps",
         Block().Header("a", 1, 1, 0, {1}).Image("lm", 8, 4, 4).U32(32769).bytes, -1, 0, {true}, 1, 1, 0},
        {"cut inside an image", Block().Header("a", 1, 1, 0, {1}).Image("lm", 8, 4, 4).bytes.substr(0, 40), -1, 0,
         {false}, 1, 1, 9},
    };
    // The last row has 13 bytes of header and 18 of name and image header, so 9 of the 16 texel
    // bytes remain, and they are left unread. The row before it shows that a later failure does
    // not take back lightmaps already read.
    for (const Version2Case& c : cases) {
        vyk::MemResourceInput input(c.bytes.data(), int32_t(c.bytes.size()));
        // Earlier contents show what the read replaced and what it left.
        StaticLightingData record;
        record.vertexColours.Add({0.5f, 0.5f, 0.5f, 1});
        record.lightmapColours.Add({0.25f, 0.25f, 0.25f, 1});
        record.lightmapColoursDrawn.Add({0.25f, 0.25f, 0.25f, 1});
        // Rows that succeed start with both bits set, so a bit missing from the expected flags has
        // to be cleared; rows that fail start at 0 and have to stay there.
        record.flags = c.result < 0 ? 0 : L::kHasLightmaps | L::kHasVertexColours;
        vyk::Symbol name;
        EXPECT_EQ(StaticLightingData::ReadVersion2(input, record, name), c.result) << c.what;
        EXPECT_EQ(record.flags, c.result < 0 ? 0 : c.flags) << c.what;
        ASSERT_EQ(record.lightmapPixmaps.Count(), int32_t(c.pixmaps.size())) << c.what;
        for (size_t g = 0; g < c.pixmaps.size(); ++g)
            EXPECT_EQ(record.lightmapPixmaps[int32_t(g)] != nullptr, c.pixmaps[g]) << c.what << " group " << g;
        EXPECT_EQ(record.vertexColours.Count(), c.vertexColours) << c.what;
        EXPECT_EQ(record.lightmapColours.Count(), c.lightmapColours) << c.what;
        EXPECT_EQ(input.BytesLeft(), c.left) << c.what;
        if (c.result >= 0) {
            EXPECT_EQ(record.lightmapColoursDrawn.Count(), record.lightmapColours.Count()) << c.what;
            // A count of 1 is the preset colour, which was given no drawn copy, so only rows that
            // read vertex colours are compared.
            if (!(c.flags & L::kHasLightmaps) && c.vertexColours > 1) {
                EXPECT_EQ(record.vertexColoursDrawn.Count(), c.vertexColours) << c.what;
            }
        }
    }
}

TEST_F(LightingTest, LightmapImageBecomesANamedPixmapOfItsSize)
{
    // Two images in a row: the second reads properly only if the first took exactly its own bytes,
    // 2048 x 2048 / 8 of them for the texels.
    const Block block = Block().Image("levels/lm0", 1, 2048, 2048).Image("pal", 4, 3, 1, 16);
    vyk::MemResourceInput input(block.bytes.data(), int32_t(block.bytes.size()));
    vyk::RefCountPtr<vyk::Pixmap> slot;
    ASSERT_TRUE(vyk::ReadLightmapPixmap(input, slot));
    EXPECT_STREQ(slot->GetName().CText(), "levels/lm0");
    ASSERT_EQ(device.images.size(), 1u);
    EXPECT_EQ(device.images[0].width, 2048);
    EXPECT_EQ(device.images[0].height, 2048);
    EXPECT_EQ(device.images[0].sourceFlags, lighttest::kDataPresent);

    // A palettised image of under 8 bits per pixel: 3 texels in 2 bytes, after a palette of 16 entries.
    vyk::ImageDescription image;
    vyk::String name;
    const int32_t read = vyk::ReadLightmapImage(input, image, name);
    // Name length, name, 12 bytes of image header, palette and texels. The texel term rounds 12
    // bits down to 1 byte, although 2 bytes are consumed, as the empty input below shows.
    EXPECT_EQ(read, int32_t(4 + 3 + 12 + 16 * 4 + 3 * 4 / 8));
    EXPECT_EQ(image.formatFlags, vyk::ImageDescription::kColorMapped);
    ASSERT_NE(image.palette, nullptr);
    EXPECT_EQ(image.palette[4], Block::kPaletteByte);
    EXPECT_EQ(input.BytesLeft(), 0u);
}

TEST_F(LightingTest, ObjectReadBuildsTheElementsOfItsVersion)
{
    const Block block = Block().Header("wall", 1, 0, 0, {0}).Colours(2);
    vyk::RefCountPtr<vyk::RenderModelData> target = new vyk::RenderModelData;
    vyk::Symbol name;
    vyk::MemResourceInput unknown(block.bytes.data(), int32_t(block.bytes.size()));
    // Version 3 is not known: nothing is read and no element is set.
    StaticLightingData::ReadObject(unknown, *target, name, 3);
    EXPECT_EQ(unknown.BytesLeft(), uint32_t(block.bytes.size()));
    EXPECT_EQ(target->PresentMask(), 0u);

    // The same target serves both versions; a count of 2 after the second shows that its colours
    // do not add to the first ones.
    for (int32_t version : {1, 2}) {
        vyk::MemResourceInput input(block.bytes.data(), int32_t(block.bytes.size()));
        StaticLightingData::ReadObject(input, *target, name, version);
        EXPECT_STREQ(name.CText(), "wall");
        const auto* colours = target->GetElementAs<vyk::RME_modelcolors>(Slot::colorext);
        ASSERT_NE(colours, nullptr) << version;
        EXPECT_EQ(colours->Count(), 2) << version;
    }
}

TEST(LightingErrorTest, SevereMessageIsPrintedOnceARun)
{
    // A process of its own, so that no earlier test has used up the message.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary anew for the child, whose exit code is the
    // verdict: 2 if a bad block was read without failure, 1 if the message was not printed exactly
    // once, otherwise 0. 40000 colours are past the limit of 32768. The service has to exist here,
    // since without it the message is printed each time.
    EXPECT_EXIT(
        {
            SymbolScope symbols;
            vyktest::ScopedService<vyk::StaticLightingFiles> files;
            LogCapture log;
            const Block bad = Block().Header("a", 1, 0, 0, {1}).U32(40000);
            for (int i = 0; i < 3; ++i) {
                vyk::MemResourceInput input(bad.bytes.data(), int32_t(bad.bytes.size()));
                StaticLightingData record;
                vyk::Symbol name;
                if (StaticLightingData::ReadVersion1(input, record, name) != -1)
                    std::exit(2);
            }
            std::exit(log.Count("Severe Error reading lighting.  the file is probably bad.") == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LightingFileTest, WithoutItsServiceNoFileOpensAndTheSevereMessageIsNeverHeldBack)
{
    ScopedMemoryFileSystem files;
    // The file exists, so the -1 below comes from the missing service.
    files.backEnd->files["cells/lit.slm"] = "12345678";
    LogCapture log;
    EXPECT_EQ(vyk::OpenLightingFile(vyk::String::FromText("cells/lit.slm"), true, 0), -1);
    vyk::ReportSevereLightingError();
    vyk::ReportSevereLightingError();
    EXPECT_EQ(log.Count("Severe Error reading lighting.  the file is probably bad."), 2);
}

TEST(LightingFileTest, WrittenFileReadsBack)
{
    ScopedMemoryFileSystem files;
    vyktest::ScopedService<vyk::StaticLightingFiles> lighting;
    const vyk::String path = vyk::String::FromText("cells/lit.slm");
    // false opens for writing, and the last argument becomes the file's second word; the first is
    // 1. Both are little-endian.
    ASSERT_EQ(vyk::OpenLightingFile(path, false, 2), 0);
    EXPECT_STREQ(lighting->CurrentFile().CText(), "cells/lit.slm");
    const std::string& bytes = files.backEnd->files["cells/lit.slm"];
    ASSERT_EQ(bytes.size(), 8u);
    EXPECT_EQ(vyk::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data())), 1u);
    EXPECT_EQ(vyk::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 4), 2u);

    EXPECT_EQ(vyk::OpenLightingFile(path, true, 0), 0);
    EXPECT_EQ(lighting->ReadPosition(), 0u);

    // Naming the key creates an empty file, too short to hold the 8-byte header.
    files.backEnd->files["cells/empty.slm"];
    EXPECT_EQ(vyk::OpenLightingFile(vyk::String::FromText("cells/empty.slm"), true, 0), -1);
    EXPECT_EQ(vyk::OpenLightingFile(vyk::String::FromText("cells/missing.slm"), true, 0), -1);
    // The path becomes the current file even when the open fails.
    EXPECT_STREQ(lighting->CurrentFile().CText(), "cells/missing.slm");
    files.backEnd->refused = "cells/locked.slm";
    EXPECT_EQ(vyk::OpenLightingFile(vyk::String::FromText("cells/locked.slm"), false, 1), -1);
}

} // namespace
