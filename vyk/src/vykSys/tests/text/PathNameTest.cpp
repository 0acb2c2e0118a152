#include "vykSys/text/PathName.h"

#include <gtest/gtest.h>

#include <string>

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
        parts.drive = 'Q';
        SplitPath(String::FromText(c.text), parts);
        EXPECT_EQ(parts.drive, c.drive) << c.text;
        EXPECT_EQ(parts.directory, c.directory) << c.text;
        EXPECT_EQ(parts.file, c.file) << c.text;
        EXPECT_EQ(parts.base, c.base) << c.text;
        EXPECT_EQ(parts.extension, c.extension) << c.text;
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
    b.extension = String::FromText("X");
    EXPECT_TRUE(a != b);
}

TEST(PathNameTest, ParseFindsDriveDirectoryAndFile)
{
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
    const std::string text = "C:" + std::string(500000, '/') + "a" + std::string(500000, '\\') + "f.vys";
    PathName path;
    path.Parse(String::FromTextLen(text.data(), static_cast<uint32_t>(text.size())));
    EXPECT_EQ(path.GetFullPath(), "C:/a/f.vys");
}

TEST(PathNameTest, MakeAbsoluteFromResolvesDotComponents)
{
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
    EXPECT_FALSE(path.MakeAbsoluteFrom(Parsed("rel/")));
    EXPECT_TRUE(path.IsRelative());
    EXPECT_EQ(path.GetFullPath(), "x/y");
}

TEST(PathNameTest, MakeRelativeToClimbsWhereTheDirectoriesPart)
{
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
        EXPECT_EQ(path.Directory(), Parsed(c.path).Directory()) << c.path;
    }
}

TEST(PathNameTest, MakeRelativeToRefusesOtherDrivesAndRelativeBases)
{
    PathName path = Parsed("C:/a/f");
    EXPECT_FALSE(path.MakeRelativeTo(Parsed("D:/a/")));
    EXPECT_FALSE(path.MakeRelativeTo(Parsed("a/")));
    EXPECT_EQ(path.GetFullPath(), "C:/a/f");
    EXPECT_FALSE(path.IsRelative());
    PathName relative = Parsed("x/f");
    EXPECT_TRUE(relative.MakeRelativeTo(Parsed("/a/")));
    EXPECT_EQ(relative.GetFullPath(), "x/f");
}

TEST(PathNameTest, FromDirectoryNamesTheDirectoryItself)
{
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
    EXPECT_FALSE(Parsed("x").MakeAbsoluteFrom(PathName::FromDirectory(String())));
}

TEST(PathNameTest, EqualPathsHaveTheSameTextAndAreBothRelativeOrBothAbsolute)
{
    EXPECT_TRUE(Parsed("/a/b.txt") == Parsed("\\a//b.txt"));
    EXPECT_TRUE(Parsed("a/b.txt") == Parsed("a\\b.txt"));
    EXPECT_FALSE(Parsed("/a/b.txt") == Parsed("/a/c.txt"));
    EXPECT_FALSE(Parsed("C:/a/b") == Parsed("D:/a/b"));
    EXPECT_FALSE(Parsed("/a/b") == Parsed("a/b"));
    // Whatever the working directory: make the relative one absolute first.
    PathName relative = Parsed("b");
    ASSERT_TRUE(relative.MakeAbsoluteFrom(PathName::FromDirectory(String::FromText("/a"))));
    EXPECT_TRUE(relative == Parsed("/a/b"));
}

TEST(PathNameTest, OrdersByFullPath)
{
    EXPECT_TRUE(Parsed("/a/b") < Parsed("/a/c"));
    EXPECT_TRUE(Parsed("/a/b") < Parsed("/a/b/c"));
    EXPECT_FALSE(Parsed("/a/c") < Parsed("/a/b"));
    EXPECT_FALSE(Parsed("/a/b") < Parsed("/a/b"));
}

} // namespace
