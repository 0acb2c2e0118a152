#include "vykFile/fs/DirectoryCache.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <cstdio>

namespace {

using vyk::DirectoryCache;
using vyk::String;

class DirectoryCacheTest : public InstallFolderTest {
protected:
    // The host path below the temporary folder that the parts stand for, or "<missing>".
    std::string Resolve(std::initializer_list<const char*> parts)
    {
        vyk::Array<String> names(vyk::AllocKind::VykFile);
        for (const char* part : parts)
            names.Add(String::FromText(part));
        String hostPath;
        if (!cache.Resolve(String::FromText(scratch.Path().c_str()), names, false, &hostPath))
            return "<missing>";
        return std::string(hostPath.CText()).substr(scratch.Path().size());
    }

    DirectoryCache cache;
};

TEST_F(DirectoryCacheTest, ForgettingAFolderDropsTheListingsBelowItWhateverItsSiblingsAreCalled)
{
    // Siblings whose names sort between "dir" and "dir/": their listings lie between the folder's own
    // listing and those of its subfolders.
    for (const char* sibling : {"dir-x", "dir.old", "dir x"}) {
        SCOPED_TRACE(sibling);
        cache.Clear();
        scratch.MakeFolder(std::string("a/") + sibling);
        scratch.Write(std::string("a/") + sibling + "/f", "f");
        scratch.Write("a/dir/sub/Name.txt", "name");
        EXPECT_EQ(Resolve({"a", "dir", "sub", "name.txt"}), "/a/dir/sub/Name.txt");
        EXPECT_EQ(Resolve({"a", sibling, "f"}), std::string("/a/") + sibling + "/f");

        // Renamed behind the cache's back; the file layer then forgets the folder and all below it.
        ASSERT_EQ(std::rename((scratch / "a/dir/sub/Name.txt").c_str(), (scratch / "a/dir/sub/name.txt").c_str()), 0);
        cache.Forget(String::FromText((scratch / "a/dir").c_str()));
        EXPECT_EQ(Resolve({"a", "dir", "sub", "name.txt"}), "/a/dir/sub/name.txt");
        ASSERT_EQ(std::rename((scratch / "a/dir/sub/name.txt").c_str(), (scratch / "a/dir/sub/Name.txt").c_str()), 0);
    }
}

} // namespace
