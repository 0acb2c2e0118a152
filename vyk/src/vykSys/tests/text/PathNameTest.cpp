/*
 * Checks how path text is cut into parts, normalised, resolved against a base and compared.
 * SplitPath and JoinPath work on plain parts; PathName::Parse fills a path object that
 * MakeAbsoluteFrom and MakeRelativeTo turn from one form into the other. Directories come out with
 * single forward slashes whatever the input used. The tests that need real files or a known
 * working directory use the fixture, which makes a scratch folder the current one.
 */
#include "vykSys/text/PathName.h"

#include "tests/support/ScratchFolder.h"
#include "tests/support/TestText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

using vyk::String;

PathName Parsed(const char* text)
{
    PathName path;
    path.Parse(String::FromText(text));
    return path;
}

TEST(PathNameTest, SplitPathCutsDriveDirectoryBaseAndExtension)
{
    // The directory loses its closing slash and the extension its dot, and JoinPath puts both
    // back. The last dot decides, so name.tar.gz has the base name.tar, and .hidden has an empty
    // base. Only a single character before the colon makes a drive, so ab:c is a plain file name.
    // Blanks around the text are dropped.
    struct Case {
        const char* text;
        char drive;
        const char* directory;
        const char* file;
        const char* base;
        const char* extension;
        const char* joined;
    };
    const Case cases[] = {
        {" C:\\dir\\sub\\name.tar.gz ", 'C', "/dir/sub", "name.tar.gz", "name.tar", "gz", "C:/dir/sub/name.tar.gz"},
        {"", 0, "", "", "", "", ""},
        {"file", 0, "", "file", "file", "", "file"},
        {"dir/", 0, "dir", "", "", "", "dir/"},
        {"a/b.c/.hidden", 0, "a/b.c", ".hidden", "", "hidden", "a/b.c/.hidden"},
        {"x:y", 'x', "", "y", "y", "", "x:y"},
        {"ab:c", 0, "", "ab:c", "ab:c", "", "ab:c"},
    };
    for (const Case& c : cases) {
        PathParts parts;
        // A leftover drive must be cleared when the text has none, so the field starts with a
        // wrong one.
        parts.drive = 'Q';
        SplitPath(String::FromText(c.text), parts);
        EXPECT_EQ(parts.drive, c.drive) << c.text;
        EXPECT_EQ(parts.directory, c.directory) << c.text;
        EXPECT_EQ(parts.file, c.file) << c.text;
        EXPECT_EQ(parts.base, c.base) << c.text;
        EXPECT_EQ(parts.extension, c.extension) << c.text;
        // JoinPath must replace the old content, not append to it.
        String joined = String::FromText("old");
        JoinPath(joined, parts);
        EXPECT_EQ(joined, c.joined) << c.text;
    }
}

TEST(PathNameTest, PathPartsCompareEveryField)
{
    PathParts a;
    SplitPath(String::FromText("C:/d/f.x"), a);
    PathParts b = a;
    EXPECT_TRUE(a == b);
    b.drive = 'D';
    EXPECT_TRUE(a != b);
    b = a;
    // Only the case of the extension differs from "x", and that is enough to make the parts
    // unequal.
    b.extension = String::FromText("X");
    EXPECT_TRUE(a != b);
}

TEST(PathNameTest, ParseFindsDriveDirectoryAndFile)
{
    // Here the directory keeps its closing slash, unlike in SplitPath. A drive makes the path
    // absolute, so C:foo gets the directory /foo/. Exactly two leading backslashes and a name make
    // a server, which takes the drive's place; two forward slashes only collapse. extensionPos is
    // the index of the last dot in the file name, or the length of the name if it has no dot: 3
    // for bar.txt, 1 for x.
    struct Case {
        const char* text;
        bool relative;
        const char* drive;
        const char* directory;
        const char* file;
        int32_t extensionPos;
    };
    const Case cases[] = {
        {"C:foo\\bar.txt", false, "C:", "/foo/", "bar.txt", 3},
        {"data/x", true, "", "data/", "x", 1},
        {"\\\\server\\share\\f", false, "\\\\server", "/share/", "f", 1},
        {"\\\\server", false, "\\\\server", "/", "", 0},
        {"\\\\\\share\\f", false, "", "/share/", "f", 1},
        {"//a//b", false, "", "/a/", "b", 1},
        {"name.tar.gz", true, "", "", "name.tar.gz", 8},
        {"a\\b/c", true, "", "a/b/", "c", 1},
        {"/", false, "", "/", "", 0},
        {"C:", false, "C:", "/", "", 0},
        {"", true, "", "", "", 0},
    };
    for (const Case& c : cases) {
        PathName path = Parsed(c.text);
        EXPECT_EQ(path.IsRelative(), c.relative) << c.text;
        EXPECT_EQ(path.Drive(), c.drive) << c.text;
        EXPECT_EQ(path.Directory(), c.directory) << c.text;
        EXPECT_EQ(path.File(), c.file) << c.text;
        EXPECT_EQ(path.ExtensionPos(), c.extensionPos) << c.text;
    }
    EXPECT_EQ(Parsed("C:foo\\bar.txt").GetFullPath(), "C:/foo/bar.txt");
}

// Doubled slashes were removed one at a time, each removal copying the rest of the directory: a script
// path of a million separators took minutes.
TEST(PathNameTest, AMillionSeparatorsCollapseInOnePass)
{
    const std::string text = Cat("C:", std::string(500000, '/'), "a", std::string(500000, '\\'), "f.vys");
    PathName path;
    path.Parse(String::FromTextLen(text.data(), static_cast<uint32_t>(text.size())));
    // Each run of half a million separators leaves one slash.
    EXPECT_EQ(path.GetFullPath(), "C:/a/f.vys");
}

TEST(PathNameTest, MakeAbsoluteFromResolvesDotComponents)
{
    // "../" removes the directory before it and "./" removes only itself, so in s/./../f the climb
    // cancels s. Climbing stops at the root: /a/ with ../../../x gives /x. The drive comes from
    // the base.
    struct Case {
        const char* base;
        const char* path;
        const char* full;
    };
    const Case cases[] = {
        {"C:\\games\\run\\", "../x", "C:/games/x"},
        {"/a/b/", "../c/", "/a/c/"},
        {"/", "../x/", "/x/"},
        {"/a/", "../../../x", "/x"},
        {"/a/b/", "sub/./f", "/a/b/sub/f"},
        {"/a/b/", "s/../f", "/a/b/f"},
        {"/a/b/", "./../f", "/a/f"},
        {"/a/b/", "s/./../f", "/a/b/f"},
        {"/a/", "n./m../f", "/a/n./m../f"}, // names that end with dots are names
        {"/a/", "/abs", "/abs"},           // already absolute
    };
    for (const Case& c : cases) {
        PathName path = Parsed(c.path);
        EXPECT_TRUE(path.MakeAbsoluteFrom(Parsed(c.base))) << c.path;
        EXPECT_FALSE(path.IsRelative());
        EXPECT_EQ(path.GetFullPath(), c.full) << c.base << " + " << c.path;
    }
    PathName path = Parsed("x/y");
    // A relative base cannot make a path absolute; the call fails and leaves the path as it was.
    EXPECT_FALSE(path.MakeAbsoluteFrom(Parsed("rel/")));
    EXPECT_TRUE(path.IsRelative());
    EXPECT_EQ(path.GetFullPath(), "x/y");
}

TEST(PathNameTest, MakeRelativeToClimbsWhereTheDirectoriesPart)
{
    // The result climbs once for each base directory beyond the common part, then goes down the
    // rest of the path. From /a/x/ to /a/b/c/ only /a/ is common, which gives ../ and then b/c/.
    // Whole names are compared, so /ab/ and /a/ share just the root. A base without a drive is
    // accepted for a path that has one.
    struct Case {
        const char* path;
        const char* base;
        const char* directory;
    };
    const Case cases[] = {
        {"/a/b/c/f", "/a/x/", "../b/c/"}, {"/a/b/c/f", "/a/b/", "c/"}, {"/a/f", "/a/b/", "../"},
        {"/ab/f", "/a/", "../ab/"},       {"/a/f", "/a/", ""},         {"C:/p/q/f", "/r/s/", "../../p/q/"},
        {"/f", "/a/b/", "../../"},
    };
    for (const Case& c : cases) {
        PathName path = Parsed(c.path);
        PathName base = Parsed(c.base);
        ASSERT_TRUE(path.MakeRelativeTo(base)) << c.path;
        EXPECT_TRUE(path.IsRelative());
        EXPECT_EQ(path.Drive(), "");
        EXPECT_EQ(path.Directory(), c.directory) << c.path << " from " << c.base;
        // And back again.
        ASSERT_TRUE(path.MakeAbsoluteFrom(base));
        // Only the directory is compared, because the drive was dropped on the way to the relative
        // form.
        EXPECT_EQ(path.Directory(), Parsed(c.path).Directory()) << c.path;
    }
}

TEST(PathNameTest, MakeRelativeToRefusesOtherDrivesAndRelativeBases)
{
    PathName path = Parsed("C:/a/f");
    // No number of "../" leads from one drive to another, so the call refuses and must leave the
    // path untouched.
    EXPECT_FALSE(path.MakeRelativeTo(Parsed("D:/a/")));
    EXPECT_FALSE(path.MakeRelativeTo(Parsed("a/")));
    EXPECT_EQ(path.GetFullPath(), "C:/a/f");
    EXPECT_FALSE(path.IsRelative());
    PathName relative = Parsed("x/f");
    // A path that is already relative counts as success and stays unchanged.
    EXPECT_TRUE(relative.MakeRelativeTo(Parsed("/a/")));
    EXPECT_EQ(relative.GetFullPath(), "x/f");
}

TEST(PathNameTest, FromDirectoryNamesTheDirectoryItself)
{
    // The last name is taken as a directory even without a closing slash, where Parse would take
    // it as the file. Empty text stays empty and relative; it must not turn into the root.
    struct Case {
        const char* text;
        const char* full;
        bool relative;
    };
    const Case cases[] = {
        {"/home/ann", "/home/ann/", false}, {"/home/ann/", "/home/ann/", false}, {"C:\\games\\run\\", "C:/games/run/", false},
        {"/", "/", false},                  {"data", "data/", true},             {"", "", true},
    };
    for (const Case& c : cases) {
        PathName directory = PathName::FromDirectory(String::FromText(c.text));
        EXPECT_EQ(directory.GetFullPath(), c.full) << c.text;
        EXPECT_TRUE(directory.File().IsEmpty()) << c.text;
        EXPECT_EQ(directory.IsRelative(), c.relative) << c.text;
    }
    // A relative path is made absolute from a directory as from the working directory.
    PathName path = Parsed("sub/../file.txt");
    ASSERT_TRUE(path.MakeAbsoluteFrom(PathName::FromDirectory(String::FromText("/run"))));
    EXPECT_EQ(path.GetFullPath(), "/run/file.txt");
    // The empty directory is relative, so it cannot serve as a base.
    EXPECT_FALSE(Parsed("x").MakeAbsoluteFrom(PathName::FromDirectory(String())));
}

TEST(PathNameTest, EqualPathsHaveTheSameDriveDirectoryAndFile)
{
    // Paths are compared as parsed, so the kind and number of separators in the text make no
    // difference.
    EXPECT_TRUE(Parsed("/a/b.txt") == Parsed("\\a//b.txt"));
    EXPECT_TRUE(Parsed("a/b.txt") == Parsed("a\\b.txt"));
    EXPECT_FALSE(Parsed("/a/b.txt") == Parsed("/a/c.txt"));
    EXPECT_FALSE(Parsed("C:/a/b") == Parsed("D:/a/b"));
}

// "./" and "../" were removed one at a time, each removal copying the rest of the directory, so a
// script line of many of them took time in the square of its length. Doubling the components at most
// doubles the characters copied.
TEST(PathNameTest, DotComponentsResolveInTimeLinearInTheirNumber)
{
    // n times the first piece, n times the second, then the file.
    struct Case {
        const char* first;
        const char* second;
        const char* file;
        const char* full;
    };
    const Case cases[] = {
        {"./", "", "x", "/base/x"},
        {"../", "", "x", "/x"},
        {"a/", "../", "f.txt", "/base/f.txt"},
    };
    const PathName base = Parsed("/base/");
    for (const Case& c : cases) {
        uint64_t work[2];
        // The first pass uses 20000 of each piece, the second 40000.
        for (int size = 0; size < 2; ++size) {
            std::string text;
            for (int i = 0; i < 20000 << size; ++i)
                text += c.first;
            for (int i = 0; i < 20000 << size; ++i)
                text += c.second;
            PathName path = Parsed((text + c.file).c_str());
            // Counting the characters made, not the time taken, keeps the result independent of
            // the machine's speed. The count starts after Parse, so it covers MakeAbsoluteFrom
            // alone.
            const uint64_t before = String::CharactersMadeOnThisThread();
            ASSERT_TRUE(path.MakeAbsoluteFrom(base));
            work[size] = String::CharactersMadeOnThisThread() - before;
            EXPECT_EQ(path.GetFullPath(), c.full) << c.first << c.second;
        }
        RecordProperty("case" + std::to_string(&c - cases), std::to_string(work[0]) + " then " + std::to_string(work[1]));
        // Twice the input may cost twice the work, with 64 characters to spare for fixed costs.
        // Work that grew with the square would come to about four times as much.
        EXPECT_LE(work[1], 2 * work[0] + 64) << c.first << c.second << ": " << work[0] << " then " << work[1];
    }
}

// Runs with a fresh folder of its own as the working directory.
class PathNameFileTest : public ::testing::Test {
protected:
    // The order of these members matters: the folder must exist before here enters it, and root
    // must be read after that. They are destroyed in reverse order.
    ScratchFolder folder;
    WorkingDirectory here{folder.Path()};
    // The folder as the system names it (the temporary folder may be reached through a link).
    std::string root = std::filesystem::current_path().string();
};

TEST_F(PathNameFileTest, RelativePathsResolveAgainstTheWorkingDirectory)
{
    const PathName current = PathName::CurrentDirectory();
    EXPECT_FALSE(current.IsRelative());
    EXPECT_TRUE(current.File().IsEmpty());
    EXPECT_EQ(current.GetFullPath(), (root + "/").c_str());

    // The test creates no folder named sub, so the dots have to be resolved in the text alone.
    PathName path = Parsed("sub/../file.txt");
    PathName absolute = path;
    absolute.MakeAbsolute();
    EXPECT_EQ(absolute.GetFullPath(), (root + "/file.txt").c_str());
    absolute.MakeAbsolute();
    EXPECT_EQ(absolute.GetFullPath(), (root + "/file.txt").c_str()) << "an absolute path stays as it is";

    // A relative path equals its absolute form, either way round, and nothing else.
    EXPECT_TRUE(path == absolute);
    // To compare a relative path with an absolute one, the relative one is resolved against the
    // working directory: file.txt stands for root + "/file.txt".
    EXPECT_TRUE(absolute == Parsed("file.txt"));
    EXPECT_FALSE(absolute == Parsed("other.txt"));
    EXPECT_FALSE(Parsed("/elsewhere/file.txt") == Parsed("file.txt"));

    // MakeRelative takes the working directory as its base, so only the file name is left.
    EXPECT_TRUE(absolute.MakeRelative());
    EXPECT_TRUE(absolute.IsRelative());
    EXPECT_EQ(absolute.GetFullPath(), "file.txt");
    EXPECT_TRUE(absolute.MakeRelative()) << "a relative path is relative already";
}

TEST_F(PathNameFileTest, AttributesAreAskedOnceAndKeptUntilTheNextParse)
{
    folder.Write("data.bin", "");
    folder.MakeFolder("folder");
    // Mode 0444 takes away the write permission, which is what kReadOnly reports.
    ASSERT_EQ(chmod("data.bin", 0444), 0);
    folder.Write("open.bin", "");

    // This object is kept through the test because it holds the remembered answer; the temporaries
    // below each ask afresh.
    PathName data = Parsed("data.bin");
    EXPECT_EQ(data.GetAttributes(), PathName::kFile | PathName::kReadOnly);
    EXPECT_EQ(Parsed("open.bin").GetAttributes(), PathName::kFile);
    EXPECT_EQ(Parsed("folder").GetAttributes(), PathName::kDirectory);
    folder.MakeFolder("locked");
    ASSERT_EQ(chmod("locked", 0555), 0);
    EXPECT_EQ(Parsed("locked").GetAttributes(), PathName::kDirectory | PathName::kReadOnly);
    EXPECT_EQ(Parsed("missing").GetAttributes(), 0);
    // open.bin is a file, so nothing can lie below it, and the answer is 0 as for a missing path.
    EXPECT_EQ(Parsed("open.bin/below").GetAttributes(), 0);

    ASSERT_EQ(remove("data.bin"), 0);
    // The file is gone, yet the first answer still stands until QueryAttributes or Parse is
    // called.
    EXPECT_EQ(data.GetAttributes(), PathName::kFile | PathName::kReadOnly) << "kept";
    data.QueryAttributes();
    EXPECT_EQ(data.GetAttributes(), 0) << "asked again";
    folder.Write("data.bin", "");
    data.Parse(String::FromText("data.bin"));
    // The new file is writable, so the missing kReadOnly shows that this is not the first answer
    // again.
    EXPECT_EQ(data.GetAttributes(), PathName::kFile) << "a new parse asks again";
}

TEST(PathNameTest, OrdersByFullPath)
{
    EXPECT_TRUE(Parsed("/a/b") < Parsed("/a/c"));
    // A path sorts before a longer one that begins with it.
    EXPECT_TRUE(Parsed("/a/b") < Parsed("/a/b/c"));
    EXPECT_FALSE(Parsed("/a/c") < Parsed("/a/b"));
    // The order is strict, as sorted containers need: a path is not less than itself.
    EXPECT_FALSE(Parsed("/a/b") < Parsed("/a/b"));
}

} // namespace
