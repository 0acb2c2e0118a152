/*
 * Reads small text files through FileReader, which drops carriage returns and so may deliver fewer
 * bytes than it takes from the file. The reader gets just a name, so the fixture installs a
 * default file system first. Callers loop until AtEnd and take BytesRead bytes after each Read; a
 * count of zero does not mean the end.
 */
#include "vykFile/fs/FileReader.h"

#include "vykFile/fs/FileSystem.h"
#include "vykSys/containers/RefCountPtr.h"

#include "vykFile/tests/InstallFolderTest.h"

#include <cstring>
#include <string>

namespace {

class FileReaderTest : public InstallFolderTest {
protected:
    void SetUp() override
    {
        InstallFolderTest::SetUp();
        fileSystem = vyk::MakeHDFileSystem(vyk::String());
        vyk::FileSystem::SetDefault(fileSystem.Get());
    }
    void TearDown() override
    {
        // The default is cleared before the reference is released, so it does not point to a
        // destroyed file system in between.
        vyk::FileSystem::SetDefault(nullptr);
        fileSystem.Release();
        InstallFolderTest::TearDown();
    }

    vyk::RefCountPtr<vyk::FileSystem> fileSystem;
};

TEST_F(FileReaderTest, CarriageReturnsAreRemoved)
{
    scratch.Write("data/rules.react", "a\r\nb");
    FileReader reader(vyk::String::FromText("rules.react"));
    ASSERT_FALSE(reader.Failed());
    EXPECT_FALSE(reader.AtEnd());
    char buffer[64];
    reader.Read(buffer, sizeof buffer);
    ASSERT_EQ(reader.BytesRead(), 3);
    EXPECT_EQ(std::string(buffer, 3), "a\nb");
    EXPECT_TRUE(reader.AtEnd());
}

TEST_F(FileReaderTest, APieceOfCarriageReturnsAloneDeliversNothingBeforeTheEnd)
{
    // With a buffer of four, the first Read takes the four carriage returns and delivers 0 bytes;
    // the next takes "x\r\ny" and delivers "x\ny".
    scratch.Write("data/include.aniscr", "\r\r\r\rx\r\ny");
    FileReader reader(vyk::String::FromText("include.aniscr"));
    char buffer[4];
    reader.Read(buffer, sizeof buffer);
    EXPECT_EQ(reader.BytesRead(), 0);
    EXPECT_FALSE(reader.AtEnd());

    std::string text;
    while (!reader.AtEnd()) {
        reader.Read(buffer, sizeof buffer);
        text.append(buffer, size_t(reader.BytesRead()));
    }
    EXPECT_EQ(text, "x\ny");
}

TEST_F(FileReaderTest, AMissingFileFailsAndLeavesTheBufferAlone)
{
    FileReader reader(vyk::String::FromText("missing.react"));
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(reader.AtEnd());
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    reader.Read(buffer, sizeof buffer);
    EXPECT_EQ(reader.BytesRead(), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
}

TEST_F(FileReaderTest, AFileThatShrinksWhileOpenStillEnds)
{
    scratch.Write("data/shrinking.react", std::string(100, 'a'));
    FileReader reader(vyk::String::FromText("shrinking.react"));
    // Cut after opening, so an end judged by the 100 bytes present at opening would never be
    // reached.
    ASSERT_EQ(truncate((scratch / "data/shrinking.react").c_str(), 10), 0);
    char buffer[64];
    int reads = 0;
    // The bound turns a reader that never ends into a failed test instead of a hanging one.
    while (!reader.AtEnd() && reads < 10) {
        reader.Read(buffer, sizeof buffer);
        ++reads;
    }
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_LT(reads, 10);
}

} // namespace
