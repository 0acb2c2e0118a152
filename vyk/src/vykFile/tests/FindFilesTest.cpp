/*
 * Checks the wildcard match on bare strings, then the recursive search on real files in a
 * temporary folder.
 */
#include "vykFile/FindFiles.h"

#include "TempFolder.h"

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
    // A star may take no characters, a question mark takes exactly one, and "*.*" needs a real
    // dot. "abcbd" fails "a*b?d" because after either b the character following the next one is
    // not a final d.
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

class FindFilesTest : public TempFolder {};

TEST_F(FindFilesTest, ListsMatchesOfEveryFolderBelowSkippingDotFolders)
{
    WriteHost("tree/b.chn", "");
    WriteHost("tree/a.CHN", "");
    WriteHost("tree/notes.txt", "");
    WriteHost("tree/sub/c.chn", "");
    WriteHost("tree/sub/deeper/d.chn", "");
    WriteHost("tree/.hidden/e.chn", "");
    WriteHost("tree/.f.chn", "");

    vyk::Array<vyk::String> files;
    // The pattern uses backslashes, while the paths found are expected with forward slashes.
    vyk::FindFiles(files, vyk::String::FromText((root + "\\tree\\*.chn").c_str()));
    std::vector<std::string> found;
    // Cuts the root and the slash after it, so the results do not depend on where the temporary
    // folder lies.
    for (const vyk::String& file : files)
        found.push_back(file.CText() + root.size() + 1);
    // The order counts too: a folder's own files come before those of its subfolders. A leading
    // dot hides folders only, so .f.chn is listed.
    const std::vector<std::string> expected = {"tree/.f.chn", "tree/a.CHN", "tree/b.chn", "tree/sub/c.chn",
                                               "tree/sub/deeper/d.chn"};
    EXPECT_EQ(found, expected);

    vyk::Array<vyk::String> none;
    vyk::FindFiles(none, vyk::String::FromText((root + "/missing/*.chn").c_str()));
    EXPECT_EQ(none.Count(), 0);
}

} // namespace
