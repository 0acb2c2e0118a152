/*
 * Checks the wildcard matcher on its own with a table of names, then the recursive search that
 * takes a parsed pattern. The search runs over a small tree in the scratch folder, and its results
 * are compared as an ordered list, so the sequence of the files matters as well as the set.
 */
#include "vykFile/fs/FindFiles.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <string>
#include <vector>

namespace {

TEST(MatchesWildcardTest, StarsQuestionMarksAndCase)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // A dot in a pattern is literal, so *.* refuses a name without one. A star has to be able to
    // try again: in abxbyd against a*b?d the first b fails and the second fits, while in abcbd
    // neither b is followed by one character and then a d.
    const Case cases[] = {
        {"a.chn", "*.chn", true},     {"A.CHN", "*.chn", true},      {"a.chn.bak", "*.chn", false},
        {"a.chn", "*.*", true},       {"readme", "*.*", false},      {"readme", "*", true},
        {"", "*", true},              {"ab", "a?", true},            {"a", "a?", false},
        {"level01.rgn", "level??.rgn", true}, {"aXbXc", "a*b*c", true}, {"abxbyd", "a*b?d", true}, {"abcbd", "a*b?d", false},
        {"abc", "abc", true},         {"abc", "ab", false},          {"ab", "abc", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(vyk::MatchesWildcard(k.name, k.pattern), k.matches) << k.name << " ~ " << k.pattern;
}

class FindFilesTest : public InstallFolderTest {};

TEST_F(FindFilesTest, ListsMatchesOfEveryFolderBelowSkippingDotFolders)
{
    scratch.Write("tree/b.chn", "");
    scratch.Write("tree/a.CHN", "");
    scratch.Write("tree/notes.txt", "");
    scratch.Write("tree/sub/c.chn", "");
    scratch.Write("tree/sub/deeper/d.chn", "");
    scratch.Write("tree/.hidden/e.chn", "");
    scratch.Write("tree/.f.chn", "");

    PathName pattern;
    pattern.Parse(vyk::String::FromText((scratch.Path() + "\\tree\\*.chn").c_str()));
    vyk::Array<PathName> files;
    vyk::FindFiles(files, pattern);
    std::vector<std::string> found;
    // Cuts off the scratch path and the separator after it. The results carry forward slashes
    // although the pattern was given with backslashes.
    for (const PathName& file : files)
        found.push_back(file.GetFullPath().CText() + scratch.Path().size() + 1);
    const std::vector<std::string> expected = {"tree/.f.chn", "tree/a.CHN", "tree/b.chn", "tree/sub/c.chn",
                                               "tree/sub/deeper/d.chn"};
    EXPECT_EQ(found, expected);

    pattern.Parse(vyk::String::FromText((scratch / "missing/*.chn").c_str()));
    vyk::Array<PathName> none;
    vyk::FindFiles(none, pattern);
    EXPECT_EQ(none.Count(), 0);

    scratch.Write("loose.tga", "");
    vyk::Array<PathName> relative;
    {
        WorkingDirectory inRoot(scratch.Path());
        pattern.Parse(vyk::String::FromText("*.TGA"));
        vyk::FindFiles(relative, pattern);
    }
    ASSERT_EQ(relative.Count(), 1);
    EXPECT_EQ(relative[0].GetFullPath(), "loose.tga");
    EXPECT_TRUE(relative[0].IsRelative());
}

} // namespace
