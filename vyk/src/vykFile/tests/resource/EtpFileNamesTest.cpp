/*
 * Checks the registry that leads from the lower-case base name of a listed file to its folder and
 * name below "assets/etypes", without the extension. A test puts the list text into memory first,
 * because the first lookup reads it and later lookups use that result. Build makes a registry from
 * the list without counting as that first read, so Registry() can be called at any point. The log
 * is part of what is checked: normal lists leave it empty, while duplicates and a missing list
 * each give one message.
 */
#include "vykFile/resource/EtpFileNames.h"

#include "tests/support/LogCapture.h"
#include "tests/support/SymbolScope.h"
#include "tests/support/TestText.h"
#include "vykFile/resource/EtpFileList.h"
#include "vykFile/resource/ResourceManager.h"

#include "vykFile/tests/MemoryFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vyk::EtpFileNames;

// A resource manager rooted at "c:/game/data/" over files in memory; the list file is written by the test.
class EtpFileNamesTest : public testing::Test {
protected:
    void SetUp() override { vyk::CreateResourceManager("c:/game/data/")->SetLoadOverrideFile(false); }
    void TearDown() override { vyk::DestroyResourceManager(); }

    void List(const std::string& text) { files.backEnd->files[kListPath] = text; }
    std::string Lookup(const char* name) { return Std(EtpFileNames::Lookup(S(name))); }
    // Every registered name and resource name, in key order.
    std::string Registry()
    {
        std::string all;
        for (const auto& [key, name] : EtpFileNames::Build())
            all += Std(key) + "=" + Std(name) + " ";
        return all;
    }

    static constexpr const char* kListPath = "c:/game/data/assets/etypes/list.txt";

    // These members exist before SetUp runs and outlive TearDown, so the manager is created and
    // destroyed while the files in memory are in place.
    SymbolScope symbols;
    LogCapture log;
    ScopedMemoryFileSystem files;
};

TEST_F(EtpFileNamesTest, LinesOfTheListAreRegisteredByBaseNameOnTheFirstLookup)
{
    // The first line is an absolute path with backslashes and capitals and still ends up as
    // "creatures/guard". The third is left out for its plus sign, and the last because no line end
    // follows it.
    List("c:\\game\\data\\assets\\etypes\\creatures\\Guard.etp\n"
         "assets/etypes/people/wolf.etp\n"
         "assets/etypes/people/+draft.etp\n"
         "assets/etypes/people/last.etp");
    // Nothing is read before the first lookup, so the list may change until then.
    EXPECT_EQ(log.All(), "");
    EXPECT_EQ(Lookup("GUARD"), "creatures/guard");
    EXPECT_EQ(Lookup("wolf"), "people/wolf");
    EXPECT_EQ(Lookup("+draft"), "");
    EXPECT_EQ(Lookup("last"), "");
    EXPECT_EQ(Registry(), "guard=creatures/guard wolf=people/wolf ");
    EXPECT_EQ(log.All(), "");

    // Built once: a changed list is not read again.
    List("assets/etypes/other/x.etp\n");
    EXPECT_EQ(Lookup("x"), "");
    // The registry serves other kinds of resource too: "Wolf" gives people/wolf, and the kind
    // asked for supplies the ending .tun.
    EXPECT_EQ(Std(vyk::ResourceManager::Instance()->ResolvePath(vyk::kResourceTuneData, S("Wolf"))),
              "c:/game/data/assets/etypes/people/wolf.tun");
}

TEST_F(EtpFileNamesTest, ListsWithCarriageReturnsGiveTheSameRegistry)
{
    List("assets/etypes/a/guard.etp\r\nassets/etypes/b/wolf.etp\r\n");
    // A carriage return left on a line would become part of its ending, so the names must come out
    // as they do from lists without one.
    EXPECT_EQ(Registry(), "guard=a/guard wolf=b/wolf ");
    // Build alone does not mark the list as read; GetETPFileNames below does.
    EXPECT_FALSE(EtpFileNames::ListRead());
    vyk::Array<vyk::FileListEntry> entries;
    vyk::GetETPFileNames(entries);
    ASSERT_EQ(entries.Count(), 2);
    EXPECT_EQ(Std(entries[1].base), "wolf");
    EXPECT_TRUE(EtpFileNames::ListRead());
}

TEST_F(EtpFileNamesTest, DuplicatesAreReportedTogetherAndTheLastWins)
{
    List("a/guard.etp\nb/Guard.etp\nc/wolf.etp\nd/WOLF.etp\n");
    EXPECT_EQ(Registry(), "guard=b/guard wolf=d/wolf ");
    // Both replacements share a single message. It quotes the paths as the list spells them, while
    // the registry keys ignore case, which is what makes guard and Guard collide.
    ASSERT_EQ(log.Count("DUPLICATE ETP FILES ENCOUNTERED!!!"), 1) << log.All();
    EXPECT_TRUE(log.Has({"DUPLICATE ETP FILES ENCOUNTERED!!!\n'b/Guard.etp' is replacing 'a/guard.etp'\n"
                         "'d/WOLF.etp' is replacing 'c/wolf.etp'\n"}))
        << log.All();
}

TEST_F(EtpFileNamesTest, AMissingListGivesAnEmptyRegistryWithOneMessage)
{
    EXPECT_EQ(Lookup("guard"), "");
    // The second lookup must not try the list again: a failed read also counts as the one read, so
    // the message appears once.
    EXPECT_EQ(Lookup("wolf"), "");
    EXPECT_EQ(log.Count("ETP list file 'c:/game/data/assets/etypes/list.txt' could not be found."), 1) << log.All();
}

TEST(EtpListTest, OnlyTerminatedLinesWithoutAPlusAreEntries)
{
    struct Case {
        std::string text;
        const char* files; // the file names of the entries
    };
    // A plus sign matters only at the start of the file name, whatever folder comes before it, so
    // "d+.etp" is kept. Empty lines are entries with an empty name: two of them give two spaces,
    // since one space is added per entry.
    const Case cases[] = {
        {"", ""},
        {"a.etp", ""},
        {"a.etp\nb.etp", "a.etp "},
        {"x/+a.etp\n+b.etp\nc/d+.etp\n", "d+.etp "},
        {"\n\n", "  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        vyk::Array<vyk::FileListEntry> entries;
        vyk::SplitEtpList(c.text.data(), c.text.size(), entries);
        std::string files;
        for (const vyk::FileListEntry& entry : entries)
            files += Std(entry.file) + " ";
        EXPECT_EQ(files, c.files);
    }
}

} // namespace
