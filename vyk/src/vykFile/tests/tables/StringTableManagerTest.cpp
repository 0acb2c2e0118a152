/*
 * Checks how StringTableManager finds, cooks, loads and lets go of string tables, using sources
 * kept in an in-memory file system. A request by name returns a table that is already loaded, or
 * else cooks one from the source chosen for the current locale. The manager lists loaded tables
 * without owning them, so a table lives as long as some RefCountPtr holds it. The fixture creates
 * the stream manager, the resource manager with its locales, and the string table manager in that
 * order, and destroys them in reverse.
 */
#include "vykFile/tables/StringTableManager.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykSys/text/WString.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::RefCountPtr;
using vyk::String;
using vyk::StringTable;
using vyk::StringTableManager;
using vyk::Symbol;

// Writes a byte order mark and then two bytes per character, high byte first, so 'K' becomes 00
// 4B. The high byte is always 0, so wider characters have to be given as escapes in the text, as
// \X263A is below.
std::string Utf16BE(const std::string& narrow)
{
    std::string bytes = "\xFE\xFF";
    for (char c : narrow) {
        bytes += '\0';
        bytes += c;
    }
    return bytes;
}

// Locales default, english and german (german current); the menu table has a german variant shared by
// every platform, written as big-endian UTF-16, and a default one in 8-bit text.
class StringTableManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        vyk::StreamManager::Create();
        vyk::ResourceManager* resources = vyk::CreateResourceManager("c:/game/data/");
        // The overrides are parsed from the string below, so no override file is to be looked for.
        resources->SetLoadOverrideFile(false);
        resources->AddLocale(Symbol::FromText("english"));
        resources->AddLocale(Symbol::FromText("german"));
        ASSERT_TRUE(resources->SetCurrentLocale(Symbol::FromText("german")));
        std::string overrides = "assets/texts/menu/menu.txt:100000001000\n";
        resources->ParseOverrides(overrides.data(), overrides.size());
        files.backEnd->files[kDefaultPath] = "KeywordTable { string quit = \"Quit\"; string title = \"Hunt\"; }";
        files.backEnd->files[kGermanPath] =
            Utf16BE("KeywordTable { string quit = \"Ende\"; wstring title = \"Jagd \\X263A\"; }");
        manager = StringTableManager::Create();
    }
    // Runs before the fixture's members are destroyed, so the files, log and symbols still exist
    // during shutdown. The shutdown test has already destroyed the string table manager, so
    // Destroy must also cope with a second call.
    void TearDown() override
    {
        StringTableManager::Destroy();
        vyk::DestroyResourceManager();
        vyk::StreamManager::Destroy();
    }

    std::string Quit(const RefCountPtr<StringTable>& table)
    {
        String text;
        return table && table->Lookup(Symbol::FromText("quit"), text) ? Std(text) : "<none>";
    }

    static constexpr const char* kDefaultPath = "c:/game/data/assets/texts/menu/menu.txt";
    static constexpr const char* kGermanPath = "c:/game/data/assets/texts/menu/german/menu.txt";

    // Members are destroyed in reverse order, so the symbol scope is declared first to outlast the
    // log and the files.
    SymbolScope symbols;
    LogCapture log;
    ScopedMemoryFileSystem files;
    StringTableManager* manager = nullptr;
};

TEST_F(StringTableManagerTest, TablesAreCookedFromTheSourceOfTheCurrentLocale)
{
    RefCountPtr<StringTable> menu;
    manager->Get(menu, Symbol::FromText("menu"));
    ASSERT_TRUE(menu);
    EXPECT_EQ(Quit(menu), "Ende");
    WString title;
    ASSERT_TRUE(menu->LookupWide(Symbol::FromText("title"), title));
    EXPECT_EQ(Units(title), u"Jagd \u263A");
    // Find gives a plain pointer and adds no reference, which is why releasing menu below is
    // enough to end the table.
    EXPECT_EQ(manager->Find(Symbol::FromText("menu")), menu.Get());

    // Once the table is gone, the next request cooks it again, for the locale current then.
    menu.Release();
    EXPECT_EQ(manager->Find(Symbol::FromText("menu")), nullptr);
    ASSERT_TRUE(vyk::ResourceManager::Instance()->SetCurrentLocale(Symbol::FromText("english")));
    manager->Get(menu, Symbol::FromText("menu"));
    // English has no source of its own, so the request falls back to the default file.
    EXPECT_EQ(Quit(menu), "Quit");
}

TEST_F(StringTableManagerTest, ALoadedTableIsFoundAgainWithoutCooking)
{
    RefCountPtr<StringTable> first;
    manager->Get(first, Symbol::FromText("menu"));
    // With the sources gone, cooking again would fail, so the second request can only succeed by
    // finding the loaded table.
    files.backEnd->files.clear();
    RefCountPtr<StringTable> second;
    manager->Get(second, Symbol::FromText("menu"));
    EXPECT_EQ(second, first);
    // The two references are first and second; the manager's own list does not count as one.
    EXPECT_EQ(first->GetRefCount(), 2);
    EXPECT_EQ(manager->Loaded().Count(), 1);
}

TEST_F(StringTableManagerTest, AMissingSourceGivesNoTableAndNamesThePath)
{
    RefCountPtr<StringTable> table;
    manager->Get(table, Symbol::FromText("credits"));
    EXPECT_FALSE(table);
    // The path is built from the table name, used once as the folder and once as the file name.
    EXPECT_TRUE(log.Has({"Unable to load string table in ", "assets/texts/credits/credits.txt"})) << log.All();
    EXPECT_EQ(manager->Loaded().Count(), 0);
}

TEST_F(StringTableManagerTest, VariantsAreTheLocalesWithASourceOfTheirOwn)
{
    vyk::Array<Symbol> variants;
    // English is a known locale but uses the default source, so it is not listed; neither is the
    // default itself.
    manager->ListVariants(variants, Symbol::FromText("menu"), 0);
    ASSERT_EQ(variants.Count(), 1);
    EXPECT_EQ(variants[0], Symbol::FromText("german"));
}

TEST_F(StringTableManagerTest, CookedChunksLoadBackAndTheFirstTableOfANameWins)
{
    // The default variant cooked for locale 1 (english, which has no source of its own).
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::Misc);
    vyk::ResourceOutput output(&memory, &symbols);
    ASSERT_TRUE(manager->Build(output, Symbol::FromText("menu"), 1, 0));
    vyk::DataBuffer cooked = memory.Written();

    vyk::MemResourceInput input(cooked);
    // Reader and writer use the same symbol table, so symbols written to the cooked data can be
    // resolved when it is read back.
    input.SetSymbolTableShared(&symbols);
    StringTable* loaded = manager->Load(input, Symbol::FromText("menu"));
    ASSERT_NE(loaded, nullptr);
    // Load returns a plain pointer. Holding it here keeps the table alive and listed for the
    // second load.
    RefCountPtr<StringTable> held = loaded;
    // German is still the current locale, so "Quit" shows that the variant follows the locale
    // passed to Build.
    EXPECT_EQ(Quit(held), "Quit");

    vyk::MemResourceInput again(cooked);
    again.SetSymbolTableShared(&symbols);
    EXPECT_EQ(manager->Load(again, Symbol::FromText("menu")), loaded);
    // The loaded table was returned without reading a single byte of the new input, so a caller
    // cannot rely on the position having moved past the chunk.
    EXPECT_EQ(again.Position(), 0u);

    // Damaged data: a chunk of an unknown version gives no table and lists nothing.
    const uint8_t damaged[] = {'d', 'e', 'f', 'a', 'u', 'l', 't', 0, 20, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0};
    vyk::MemResourceInput bad(damaged, int32_t(sizeof damaged));
    EXPECT_EQ(manager->Load(bad, Symbol::FromText("broken")), nullptr);
    // The one entry is "menu" from the first load; the failed load of "broken" left nothing
    // behind.
    EXPECT_EQ(manager->Loaded().Count(), 1);
}

TEST_F(StringTableManagerTest, TablesStillHeldAtShutdownAreReportedAndOutliveTheManager)
{
    RefCountPtr<StringTable> kept;
    RefCountPtr<StringTable> dropped;
    manager->Get(kept, Symbol::FromText("menu"));
    // Added after the manager was created, which works because a source is read only when its
    // table is requested. There is no german file for it, so the default path serves.
    files.backEnd->files["c:/game/data/assets/texts/hud/hud.txt"] = "KeywordTable { string a = b; }";
    manager->Get(dropped, Symbol::FromText("hud"));
    ASSERT_TRUE(kept && dropped);
    // This was the last reference to the hud table, so it leaves the list before shutdown and must
    // not be reported.
    dropped.Release();

    StringTableManager::Destroy();
    EXPECT_EQ(StringTableManager::Instance(), nullptr);
    EXPECT_TRUE(log.Has({"StringTable menu wasn't removed"})) << log.All();
    EXPECT_FALSE(log.Has({"StringTable hud"})) << log.All();

    // The table owns its entries, so lookups go on working after the manager is gone.
    EXPECT_EQ(Quit(kept), "Ende");
    kept.Release(); // must not reach for the manager's list
}

} // namespace
