/*
 * Tests the tables that the script manager keeps: name texts with their ids, source files with
 * their indices, and living packages by name. Ids and indices are handed out in order and asking
 * again gives the same number, so the tests can expect exact values from the fixture's manager.
 * Packages enter and leave the table by themselves as they are made and destroyed. The last test
 * covers the global instance pointer, which must not outlive the manager it points to.
 */
#include "vykScript/runtime/ScriptManager.h"

#include "platform/files/HostFiles.h"
#include "vykScript/parser/ScriptToken.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykScript/tests/ScriptTestSupport.h"

using namespace vyk;

namespace {

using ScriptManagerTest = ScriptTest;

TEST_F(ScriptManagerTest, KeywordsHoldTheIdsOfTheirCodesAndNewTextsFollow)
{
    EXPECT_EQ(Id("if"), kTokenIf);
    EXPECT_EQ(Id("void"), 129);
    EXPECT_EQ(Id("protected"), 172);
    // Ids below the first keyword have no text, so a lookup there gives an empty string.
    for (int32_t id = 0; id < kFirstKeyword; ++id)
        EXPECT_TRUE(manager->GetName(id).IsEmpty()) << id;
    EXPECT_EQ(Id("guard"), kFirstFreeNameId);
    EXPECT_EQ(Id("guard"), kFirstFreeNameId);
    // Ids keep case apart: "If" is not the keyword "if" and takes the next free id, right after
    // "guard".
    EXPECT_EQ(Id("If"), kFirstFreeNameId + 1);
}

TEST_F(ScriptManagerTest, FilesAreRegisteredOnceByTheirAbsolutePath)
{
    const int32_t a = manager->RegisterFile(String::FromText("C:\\data\\a.vys"));
    const int32_t b = manager->RegisterFile(String::FromText("/data/b.vys"));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    // Only the slashes differ from the first path, so this is the same file and gets the same
    // index.
    EXPECT_EQ(manager->RegisterFile(String::FromText("C:/data/a.vys")), a);
    EXPECT_STREQ(manager->GetFilePath(a).CText(), "C:/data/a.vys");

    // A relative path stands for the file seen from the current directory.
    PathName here = PathName::FromDirectory(vyk::HostFiles::CurrentDirectory());
    // "." is dropped and ".." cancels "sub", which leaves "c.vys" below the current directory.
    const int32_t relative = manager->RegisterFile(String::FromText("sub/./../c.vys"));
    EXPECT_EQ(manager->GetFilePath(relative), here.GetFullPath() + "c.vys");
    EXPECT_FALSE(manager->GetFile(relative).IsRelative());
    EXPECT_EQ(manager->RegisterFile(here.GetFullPath() + "c.vys"), relative);

    EXPECT_EQ(manager->FileCount(), 3);
    // Three files use indices 0 to 2, so 3 is the first index past the end.
    EXPECT_TRUE(manager->GetFilePath(3).IsEmpty());
    EXPECT_TRUE(manager->GetFilePath(-1).IsEmpty());
}

TEST_F(ScriptManagerTest, PackagesAreFoundByNameWhileTheyLive)
{
    const int32_t name = Id("creatures");
    RefCountPtr<Package> package = new Package(name);
    EXPECT_EQ(manager->FindPackage(name), package.Get());
    // The package is registered but has no source yet, and the lookup must answer null for that
    // too.
    EXPECT_EQ(manager->FindPackageSource(name), nullptr);
    package->SetSource(new PackageSource(name));
    EXPECT_EQ(manager->FindPackageSource(name), package->GetSource());
    package->ReleaseSource();
    EXPECT_EQ(manager->FindPackageSource(name), nullptr);

    // A package of the same name made later takes the name; the older one leaving does not remove it.
    RefCountPtr<Package> newer = new Package(name);
    package.Release();
    // A package that goes may clear the entry only if the entry still points to itself; otherwise
    // the newer package would vanish here.
    EXPECT_EQ(manager->FindPackage(name), newer.Get());
    newer.Release();
    EXPECT_EQ(manager->FindPackage(name), nullptr);
}

TEST_F(ScriptManagerTest, TheInstanceIsClearedWhenItsManagerGoes)
{
    ScriptManager* other = new ScriptManager;
    ScriptManager::SetInstance(other);
    delete other;
    EXPECT_EQ(ScriptManager::Instance(), nullptr);
    // Puts the fixture's manager back, since deleting the other one left no instance.
    ScriptManager::SetInstance(manager);
}

} // namespace
