/*
 * Checks how vyk::LoadTextureFile tells TGA, DDS and raw images apart, describes them and refuses
 * the rest. The inputs are files built in memory by the TextureFixture.h helpers, some of them
 * then damaged, and two table tests feed them through a loop. A description points into the bytes
 * it was given and owns none of them, so each test keeps the bytes alive while it uses the result.
 * The last test also changes process-wide log settings and debug flags and has to put them back.
 */
#include "vykRender/texture/TextureFile.h"

#include "tests/support/ScratchFolder.h"
#include "vykApp/system/PosixArgs.h"
#include "vykFile/fs/InstallPath.h"
#include "vykRender/tests/texture/TextureFixture.h"
#include "vykSys/debug/DebugFlags.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using texturetest::Bytes;
using vyk::ImageDescription;

// What a recognised file's description must say; offsets are from the file's first byte, -1 for none.
struct Described {
    // The table rows fill these fields by position, so a field added or moved here changes the
    // meaning of the values in all of them.
    uint8_t formatFlags;
    uint8_t sourceFlags;
    uint8_t bitsPerPixel;
    uint16_t width;
    uint16_t height;
    uint8_t paletteEntryBits;
    uint16_t paletteEntries;
    int32_t paletteAt;
    int32_t pixelsAt;
};

struct RecognitionCase {
    const char* what;
    std::function<Bytes()> file;
    Described expected;
};

// In the expected format flags, 0x01 goes with the rows that have a palette position, 0x02 with
// the others, and 0x08 is added for TGA. Positions follow from the layout: the mapped TGA has 18
// header bytes and 2 id bytes, so its map starts at 20, and 4 entries of 3 bytes put the pixels at
// 32.
TEST(TextureFileTest, RecognisesEachFormatByContentAndDescribesIt)
{
    using texturetest::Dds;
    using texturetest::Raw;
    using texturetest::Tga;
    // Raw types 4 to 7 have their palette first at the data offset: 256 entries of 2 bytes put
    // type 4's pixels at 72 + 512 = 584, and 16 entries of 4 bytes put type 7's at 72 + 64 = 136.
    // Type 8 expects no entries, yet a palette pointer to the same place as its pixels. A DDS is
    // passed on whole, so its size and depth stay 0 here.
    const RecognitionCase cases[] = {
        {"TGA true colour, 24 bits, footer", [] { return Tga(2, 24, 4, 2); }, {0x0A, 0, 24, 4, 2, 0, 0, -1, 18}},
        {"TGA true colour, 32 bits, no footer, id field",
         [] { return Tga(2, 32, 3, 3, false, 5); },
         {0x0A, 0, 32, 3, 3, 0, 0, -1, 23}},
        {"TGA true colour, 16 bits", [] { return Tga(2, 16, 2, 2); }, {0x0A, 0, 16, 2, 2, 0, 0, -1, 18}},
        {"TGA colour-mapped, 8 bits, 4 entries of 24 bits, id field",
         [] { return Tga(1, 8, 4, 4, true, 2, 4, 24); },
         {0x09, 0, 8, 4, 4, 24, 4, 20, 32}},
        {"DDS that also ends in the TGA footer",
         [] {
             Bytes bytes = Dds(4, 4, 1, "DXT1", 8);
             texturetest::AppendFooter(bytes);
             return bytes;
         },
         {0x02, 0x02, 0, 0, 0, 0, 0, -1, 0}},
        {"DDS 32-bit with its mip levels", [] { return Dds(4, 2, 3, "", 32 + 8 + 4); }, {0x02, 0x02, 0, 0, 0, 0, 0, -1, 0}},
        {"raw type 0 (1555)", [] { return Raw(0, 4, 2, 16, 72, 16, -7); }, {0x02, 0x0C, 16, 4, 2, 0, 0, -1, 72}},
        {"raw type 1 (565), data further on", [] { return Raw(1, 2, 2, 16, 80, 8); }, {0x02, 0x0C, 16, 2, 2, 0, 0, -1, 80}},
        {"raw type 2 (4444)", [] { return Raw(2, 2, 2, 16, 72, 8); }, {0x02, 0x0C, 16, 2, 2, 0, 0, -1, 72}},
        {"raw type 3 (8888)", [] { return Raw(3, 2, 2, 32, 72, 16); }, {0x02, 0x0C, 32, 2, 2, 0, 0, -1, 72}},
        {"raw type 4", [] { return Raw(4, 2, 2, 0, 72, 512 + 4); }, {0x01, 0x0C, 8, 2, 2, 16, 256, 72, 584}},
        {"raw type 5", [] { return Raw(5, 2, 2, 0, 72, 1024 + 4); }, {0x01, 0x0C, 8, 2, 2, 32, 256, 72, 1096}},
        {"raw type 6", [] { return Raw(6, 4, 2, 0, 72, 32 + 4); }, {0x01, 0x0C, 4, 4, 2, 16, 16, 72, 104}},
        {"raw type 7", [] { return Raw(7, 4, 2, 0, 72, 64 + 4); }, {0x01, 0x0C, 4, 4, 2, 32, 16, 72, 136}},
        {"raw type 8", [] { return Raw(8, 4, 4, 4, 72, 8); }, {0x01, 0x0C, 4, 4, 4, 0, 0, 72, 72}},
    };
    for (const RecognitionCase& test : cases) {
        SCOPED_TRACE(test.what);
        const Bytes file = test.file();
        std::unique_ptr<ImageDescription> image = vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "t");
        ASSERT_TRUE(image);
        const Described& want = test.expected;
        EXPECT_EQ(image->formatFlags, want.formatFlags);
        EXPECT_EQ(image->sourceFlags, want.sourceFlags);
        EXPECT_EQ(image->bitsPerPixel, want.bitsPerPixel);
        EXPECT_EQ(image->width, want.width);
        EXPECT_EQ(image->height, want.height);
        EXPECT_EQ(image->paletteEntryBits, want.paletteEntryBits);
        EXPECT_EQ(image->paletteEntries, want.paletteEntries);
        EXPECT_EQ(image->palette ? image->palette - file.data() : -1, want.paletteAt);
        EXPECT_EQ(image->pixels - file.data(), want.pixelsAt);
        // Only a DDS, handed over whole, states its length; for the other formats it stays 0.
        EXPECT_EQ(image->dataLength, image->IsDds() ? file.size() : 0u);
        EXPECT_EQ(image->rawHeader, image->IsRaw() ? file.data() : nullptr);
        EXPECT_EQ(image->ownsData, 0);
    }
}

// The value -7 is stored as the 16-bit pattern 0xFFF9 at byte 68, so it comes back right only when
// it is read as signed.
TEST(TextureFileTest, RawImageKeepsItsExtraValue)
{
    const Bytes file = texturetest::Raw(0, 4, 2, 16, 72, 16, -7);
    EXPECT_EQ(vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "t")->rawExtra, -7);
}

struct RefusalCase {
    const char* what;
    std::function<Bytes()> file;
    const char* message;
};

// Unknown formats and damaged files give no description and a message naming the texture; nothing is
// read outside the file (the sanitizer build would see it).
TEST(TextureFileTest, RefusesUnknownAndDamagedFilesWithAMessage)
{
    using texturetest::Dds;
    using texturetest::Put16;
    using texturetest::Put32;
    using texturetest::Raw;
    using texturetest::Tga;
    const char* unknown = "is in an unrecognized format";
    // Several sizes lie just past a limit. DXT5 takes 16 bytes per 4 by 4 block, so 8 by 8 with
    // four levels needs 64 + 16 + 16 + 16 = 112 bytes and gets 111. A 4 by 4 image has three
    // levels (4, 2, 1) and its header claims four.
    const RefusalCase cases[] = {
        {"TGA run-length encoded, with footer", [] { return Tga(10, 24, 2, 2); }, unknown},
        {"TGA greyscale", [] { return Tga(3, 8, 2, 2); }, unknown},
        {"TGA of 15 bits per pixel", [] { return Tga(2, 15, 2, 2); }, unknown},
        {"plain text", [] { return Bytes{'h', 'e', 'l', 'l', 'o'}; }, unknown},
        {"empty file", [] { return Bytes{}; }, unknown},
        {"TGA pixels cut short",
         [] {
             // Without a footer the last byte is a pixel byte, so removing it leaves 63 of the 64
             // needed.
             Bytes bytes = Tga(2, 32, 4, 4, false);
             bytes.resize(bytes.size() - 1);
             return bytes;
         },
         "its pixels run past"},
        {"TGA pixels reaching into the footer",
         [] {
             // Width 3 needs 3 * 2 * 3 = 18 pixel bytes where 12 exist. The 26 footer bytes would
             // cover the difference, so the file is refused only if the footer does not count as
             // pixels.
             Bytes bytes = Tga(2, 24, 2, 2, true);
             Put16(bytes, 12, 3);
             return bytes;
         },
         "its pixels run past"},
        {"TGA id field past the end", [] {
             Bytes bytes = Tga(2, 24, 1, 1, false);
             bytes[0] = 200;
             return bytes;
         }, "its id field"},
        {"TGA colour map past the end", [] {
             Bytes bytes = Tga(1, 8, 2, 2, false, 0, 4, 24);
             Put16(bytes, 5, 60000);
             return bytes;
         }, "its colour map runs past"},
        {"TGA colour-mapped without a map", [] { return Tga(1, 8, 2, 2); }, "has no colour map"},
        {"TGA index beyond its map", [] {
             Bytes bytes = Tga(1, 8, 2, 2, true, 0, 4, 24);
             // This is the last of the four indices, which Tga fills with 0 to 3; 4 is the first
             // value past the map's end.
             bytes[18 + 12 + 3] = 4;
             return bytes;
         }, "beyond its colour map"},
        {"TGA colour-map type 7", [] {
             Bytes bytes = Tga(2, 24, 1, 1);
             bytes[1] = 7;
             return bytes;
         }, "colour-map type"},
        {"TGA of no pixels", [] { return Tga(2, 24, 0, 4); }, "no pixels"},
        {"DDS header cut short", [] {
             Bytes bytes = Dds(4, 4, 1, "DXT1", 0);
             bytes.resize(100);
             return bytes;
         }, "DDS header"},
        {"DDS levels past the end", [] { return Dds(8, 8, 4, "DXT5", 16 * 4 + 16 + 16 + 15); }, "mip levels run past"},
        {"DDS with more levels than its size allows", [] { return Dds(4, 4, 4, "DXT1", 4096); }, "more mip levels"},
        {"DDS wider than 65535", [] { return Dds(70000, 1, 1, "", 280000); }, "larger than 65535"},
        {"DDS of an unknown pixel format", [] { return Dds(4, 4, 1, "ATI2", 64); }, "pixel format"},
        {"DDS cube map", [] {
             // The data is long enough for all six DXT1 faces, so the refusal comes from the
             // cube-map bits and not from a short file.
             Bytes bytes = Dds(4, 4, 1, "DXT1", 8 * 6);
             Put32(bytes, 112, 0x200 | 0xFC00);
             return bytes;
         }, "cube map"},
        {"raw header cut short", [] {
             Bytes bytes = Raw(0, 1, 1, 16, 72, 2);
             bytes.resize(60);
             return bytes;
         }, "raw header"},
        {"raw data offset beyond the file", [] {
             // Patched in afterwards because Raw would make the file long enough to reach the
             // offset. It lies 15 below the int32 maximum, so adding 16 or more to it in 32 bits
             // would overflow.
             Bytes bytes = Raw(3, 1, 1, 32, 72, 4);
             Put32(bytes, 4, 0x7FFFFFF0);
             return bytes;
         }, "data offset"},
        {"raw data offset inside its header", [] { return Raw(0, 1, 1, 16, 8, 80); }, "data offset"},
        {"raw negative height", [] { return Raw(0, 2, -2, 16, 72, 16); }, "width or height"},
        {"raw depth that does not suit type 3", [] { return Raw(3, 2, 2, 8, 72, 4); }, "bits per pixel do not suit"},
        {"raw palette past the end", [] { return Raw(5, 2, 2, 0, 72, 1000); }, "palette and pixels"},
        {"raw pixels past the end", [] { return Raw(0, 100, 100, 16, 72, 100); }, "palette and pixels"},
        {"raw type 9 of 0 bits", [] { return Raw(9, 2, 2, 0, 72, 16); }, "bits per pixel are 0"},
    };
    for (const RefusalCase& test : cases) {
        SCOPED_TRACE(test.what);
        // A new capture per case, so a message from an earlier case cannot satisfy this one.
        LogCapture log;
        const Bytes file = test.file();
        EXPECT_FALSE(vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "walls/brick"));
        EXPECT_TRUE(log.Has({"Texture: walls/brick", test.message})) << log.All();
    }
}

// The tag may stand inside the name, as in x_BUMPy, but the lower-case rock_bump does not count.
TEST(TextureFileTest, BumpFlagFollowsACaseSensitiveNameForTgaAndDdsOnly)
{
    const struct {
        Bytes file;
        const char* name;
        bool bump;
    } cases[] = {
        {texturetest::Tga(2, 24, 2, 2), "rock_BUMP", true},
        {texturetest::Tga(2, 24, 2, 2), "rock_bump", false},
        {texturetest::Dds(4, 4, 1, "DXT1", 8), "x_BUMPy", true},
        {texturetest::Raw(3, 2, 2, 32, 72, 16), "rock_BUMP", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto image = vyk::LoadTextureFile(test.file.data(), uint32_t(test.file.size()), test.name);
        ASSERT_TRUE(image);
        EXPECT_EQ((image->formatFlags & ImageDescription::kBumpMap) != 0, test.bump);
    }
}

// With "Print Texture Stats At Startup" on, each texture's name goes to the texture-data log in the user's
// data folder on the Texture channel; the main log keeps its own file.
TEST(TextureFileTest, TextureDataLogTakesTheNamesAndGivesTheMainLogItsFileBack)
{
    ScratchFolder home;
    home.UseAsHome();
    home.SetEnv("TMPDIR", (home / "tmp").c_str());
    const char* argv[1] = {"ashgrave2"};
    vyk::PosixArgs::Create(1, argv, "Ashgrave 2")->Load(nullptr);
    vyk::DebugFileLog& main = vyk::DebugFileLog::Main();
    // Kept for the restore at the end, as the main log outlives this test.
    const uint32_t mask = main.ChannelMask();
    main.EnableChannelBit(kDebugChannelTexture);
    main.SetFileName((home / "main.log").c_str());
    DebugFlags::Register(kDebugEngine, DebugFlags::CoreGroup(kDebugEngine));
    DebugFlags::Set(kDebugEngine, DebugEngineFlag::PrintTextureStatsAtStartup);

    const Bytes file = texturetest::Tga(2, 24, 2, 2);
    // EXPECT and not ASSERT: an early return would skip the clean-up below and leave the flag and
    // the file name set for later tests.
    EXPECT_TRUE(vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "walls/brick"));

    DebugFlags::Clear(kDebugEngine, DebugEngineFlag::PrintTextureStatsAtStartup);
    // Has to be checked before the next line resets the name; it shows that the switch to the
    // texture log was undone.
    EXPECT_STREQ(main.FileName(), (home / "main.log").c_str());
    main.SetFileName(nullptr);
    main.SetChannelMask(mask);
    vyk::PosixArgs::Destroy();
    vyk::SetInstallPath("");
    EXPECT_EQ(ScratchFolder::Read(home / "data/Ashgrave 2/texture_data.txt"), "Texture : walls/brick\n");
}

} // namespace
