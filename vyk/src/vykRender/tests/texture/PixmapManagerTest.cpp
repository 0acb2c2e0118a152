/*
 * Checks how the pixmap manager finds, loads, lists and lets go of textures. A request by name
 * first looks in the list, then loads the file and, if that fails, falls back to the pixmap named
 * "$default". The list holds no reference of its own: callers keep pixmaps alive, and the last
 * release removes the entry. Tests that destroy the manager create another one, because the
 * fixture's pointer would otherwise be left dangling.
 */
#include "vykRender/texture/PixmapManager.h"

#include "tests/support/DebugTables.h"
#include "vykRender/tests/texture/TextureFixture.h"
#include "vykRender/texture/PixmapLookup.h"
#include "vykRender/texture/TextureFile.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/debug/DebugManager.h"
#include "vykSys/debug/DebugTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using texturetest::Dds;
using texturetest::Raw;
using texturetest::Tga;
using texturetest::TestPixmap;
using vyk::Pixmap;
using vyk::RefCountPtr;

class PixmapManagerTest : public texturetest::TextureTest {};

TEST_F(PixmapManagerTest, LoadsATextureByNameOnceAndListsIt)
{
    AddTexture("walls/brick", Tga(2, 32, 4, 2));
    RefCountPtr<Pixmap> first = manager->GetPixmap(S("walls/brick"));
    ASSERT_TRUE(first);
    EXPECT_STREQ(first->GetName().CText(), "walls/brick");
    EXPECT_EQ(first->GetManager(), manager);
    const auto& made = static_cast<const TestPixmap&>(*first);
    EXPECT_EQ(made.width, 4);
    EXPECT_EQ(made.bitsPerPixel, 32);

    // The file is read and recognised only once: the second request finds the listed pixmap.
    files.backEnd->files.clear();
    RefCountPtr<Pixmap> again = manager->GetPixmap(S("walls/brick"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(PixmapsMade(), 1);
    // Written with backslashes, the name is the same texture.
    EXPECT_EQ(manager->GetPixmap(S("walls\\brick")), first);
}

TEST_F(PixmapManagerTest, ReleasingTheLastReferenceTakesThePixmapOutOfTheList)
{
    AddTexture("a", Tga(2, 24, 2, 2));
    RefCountPtr<Pixmap> pixmap = manager->GetPixmap(S("a"));
    ASSERT_EQ(manager->Pixmaps().Count(), 1);
    // This was the only reference, so the pixmap is destroyed at once and has to take itself out
    // of the manager's list.
    pixmap.Release();
    EXPECT_EQ(TestPixmap::destroyed, 1);
    EXPECT_EQ(manager->Find(S("a")), nullptr);
}

TEST_F(PixmapManagerTest, ListingANewPixmapUnderANameKeepsTheOldOneOutWhenItGoes)
{
    AddTexture("a", Tga(2, 24, 2, 2));
    RefCountPtr<Pixmap> old = manager->GetPixmap(S("a"));
    const texturetest::Bytes file = Tga(2, 24, 4, 4);
    // The replacement is built from the image directly, since GetPixmap would just return the
    // pixmap already listed under "a".
    auto image = vyk::LoadTextureFile(file.data(), uint32_t(file.size()), "a");
    RefCountPtr<Pixmap> replacement = CreateNamedPixmap(*image, S("a"), manager);
    // When the old pixmap goes, it may remove only its own entry. Removal by name alone would drop
    // the replacement too.
    old.Release();
    EXPECT_EQ(manager->Find(S("a")), replacement.Get());
}

TEST_F(PixmapManagerTest, SidesThatAreNotPowersOfTwoAreRecordedAsResized)
{
    const struct {
        const char* name;
        texturetest::Bytes file;
        bool resized;
        // Each side is rounded up by itself: 100 by 64 becomes 128 by 64. The zeros in cases
        // without a resize are never compared.
        int32_t pow2Width, pow2Height;
    } cases[] = {
        {"odd", Tga(2, 24, 100, 64), true, 128, 64},
        {"square", Tga(2, 24, 128, 128), false, 0, 0},
        {"wide", Tga(2, 24, 256, 100), true, 256, 128},
        {"tall", Tga(2, 16, 1, 3), true, 1, 4},
        {"dds", Dds(100, 60, 1, "DXT1", 25 * 15 * 8), false, 0, 0},
        {"raw", Raw(3, 5, 2, 32, 72, 40), true, 8, 2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        AddTexture(test.name, test.file);
        // Records pile up over the loop, so the count taken before the load is also the index of
        // the record it may add.
        const int32_t before = device->TextureResizes().Count();
        ASSERT_TRUE(manager->GetPixmap(S(test.name)));
        ASSERT_EQ(device->TextureResizes().Count(), before + (test.resized ? 1 : 0));
        if (!test.resized)
            continue;
        const vyk::TextureResize& record = device->TextureResizes()[before];
        EXPECT_STREQ(record.name.CText(), test.name);
        EXPECT_EQ(record.pow2Width, test.pow2Width);
        EXPECT_EQ(record.pow2Height, test.pow2Height);
    }
    // "odd" left record 0 and "square" left none, so record 1 belongs to "wide".
    const vyk::TextureResize& wide = device->TextureResizes()[1];
    EXPECT_EQ((std::array{wide.width, wide.height, wide.pow2Width, wide.pow2Height}), (std::array{256, 100, 256, 128}));
}

TEST(NextPowerOfTwoTest, TheWhole32BitValueCounts)
{
    // Zero gives 1, and a power of two gives itself. Above 0x80000000 no larger power fits into 32
    // bits, so the result stays there and is smaller than the value.
    const struct {
        uint32_t value, power;
    } cases[] = {{0, 1}, {1, 1}, {8, 8}, {9, 16}, {65535, 65536}, {65536, 65536}, {65537, 131072},
                 {0x80000000u, 0x80000000u}, {0xFFFFFFFFu, 0x80000000u}};
    for (const auto& test : cases)
        EXPECT_EQ(vyk::NextPowerOfTwo(test.value), test.power) << test.value;
}

TEST_F(PixmapManagerTest, MissingOrDamagedTexturesFallBackToTheDefaultAndAreRemembered)
{
    AddTexture("$default", Tga(2, 24, 8, 8));
    AddTexture("broken", Tga(2, 24, 64, 64, false, 0));
    // Cut to 100 bytes, the file cannot hold the 64 * 64 * 3 = 12288 bytes of pixels its header
    // announces.
    files.backEnd->files[Path(vyk::kResourceTexture, "broken")].resize(100);
    RefCountPtr<Pixmap> fallback = manager->GetPixmap(S("$default"));
    ASSERT_TRUE(fallback);

    EXPECT_EQ(manager->GetPixmap(S("nowhere")), fallback);
    EXPECT_STREQ(manager->LastMissingResource().CText(), "nowhere");
    EXPECT_FALSE(log.Has({"nowhere"})) << "a missing file is not reported";

    EXPECT_EQ(manager->GetPixmap(S("broken")), fallback);
    EXPECT_STREQ(manager->LastMissingResource().CText(), "broken");
    EXPECT_TRUE(log.Has({"Texture: broken is damaged"})) << log.All();
    // The default stands in for the result only; it is not listed under the name that failed.
    EXPECT_EQ(manager->Find(S("broken")), nullptr);
}

TEST_F(PixmapManagerTest, WithoutADefaultAMissingTextureIsNull)
{
    EXPECT_FALSE(manager->GetPixmap(S("nowhere")));
    EXPECT_STREQ(manager->LastMissingResource().CText(), "nowhere");
}

TEST_F(PixmapManagerTest, ModelReadersFindTexturesThroughTheManager)
{
    AddTexture("$default", Tga(2, 24, 8, 8));
    AddTexture("crate", Tga(2, 24, 2, 2));
    RefCountPtr<Pixmap> fallback = manager->GetPixmap(S("$default"));
    // "crate" has only been added as a file so far, so this lookup has to load it and not merely
    // search the list.
    EXPECT_STREQ(vyk::PixmapLookup::FindOrDefault(S("crate"))->GetName().CText(), "crate");
    EXPECT_EQ(vyk::PixmapLookup::FindOrDefault(S("nowhere")), fallback);
}

TEST_F(PixmapManagerTest, DebugTableShowsARowPerPixmap)
{
    AddTexture("wide", Tga(2, 32, 256, 128));
    RefCountPtr<Pixmap> pixmap = manager->GetPixmap(S("wide"));
    // The table the manager made registers only with a debug manager; a second manager made now shows it.
    vyk::DebugManager::Startup();
    // The order matters: the debug manager must be running before the new pixmap manager makes its
    // table. The pixmap survives the change through the reference held here and is then listed
    // again by hand.
    vyk::DestroyPixmapManager();
    manager = vyk::CreatePixmapManager();
    manager->Add(pixmap.Get());
    vyk::Debug::Table* table = vyktest::FindDebugTable("Pixmaps");
    ASSERT_TRUE(table);
    // Copied into a string of its own, because the table and the debug manager are gone before the
    // text is checked.
    const std::string text = vyk::DebugManager::FormatTable(*table).CText();
    vyk::DestroyPixmapManager();
    vyk::DebugManager::Shutdown();
    manager = vyk::CreatePixmapManager();
    EXPECT_NE(text.find("Name\tWidth\tHeight\tBPP\tPixels\tStandards\tMem.Total\tUsesAlpha\tHasOpaque"),
              std::string::npos)
        << text;
    // 256 * 128 is 32768 pixels, and at 4 bytes each they take 131072 bytes.
    EXPECT_NE(text.find("wide\t256\t128\t32\t32768\t2\t131072\ttrue\ttrue"), std::string::npos) << text;
}

TEST_F(PixmapManagerTest, TheManagerDeletesThePixmapsNothingHoldsAndLeavesTheOthers)
{
    AddTexture("loose", Tga(2, 24, 2, 2));
    AddTexture("held", Tga(2, 24, 2, 2));
    // DemandLoad lists the pixmap without handing out a reference, so nothing but the manager
    // knows "loose".
    ASSERT_TRUE(vyk::StreamManager::Instance()->DemandLoad(S("loose"), manager));
    RefCountPtr<Pixmap> held = manager->GetPixmap(S("held"));
    vyk::DestroyPixmapManager();
    EXPECT_EQ(TestPixmap::destroyed, 1);
    // The surviving pixmap is cut loose from the manager, so its later release does not reach into
    // a destroyed list.
    EXPECT_EQ(held->GetManager(), nullptr);
    held.Release();
    EXPECT_EQ(TestPixmap::destroyed, 2);
    manager = vyk::CreatePixmapManager();
}

} // namespace
