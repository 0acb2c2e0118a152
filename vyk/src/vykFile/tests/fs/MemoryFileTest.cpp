/*
 * Exercises an in-memory file through the one position that reads, writes and seeks share. Seek
 * answers 0 or -1, while Read and Write answer the number of bytes handled, and a write may extend
 * the contents.
 */
#include "vykFile/fs/MemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Contents(const vyk::MemoryFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.Bytes().begin()), size_t(file.Bytes().Count()));
}

TEST(MemoryFileTest, WritesGrowTheBytesAndReadsStopAtTheirEnd)
{
    vyk::MemoryFile file;
    EXPECT_EQ(file.Write(5, "hello"), 5);
    EXPECT_EQ(file.Seek(vyk::File::kFromStart, 1), 0);
    EXPECT_EQ(file.Write(2, "EL"), 2);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.Size(), 5);
    EXPECT_EQ(Contents(file), "hELlo");

    // A write past the end fills the gap with zeros.
    EXPECT_EQ(file.Seek(vyk::File::kFromEnd, 2), 0);
    EXPECT_EQ(file.Write(1, "!"), 1);
    // The length is given because the text holds zero bytes; a plain C string would end after
    // hELlo.
    EXPECT_EQ(Contents(file), std::string("hELlo\0\0!", 8));

    char read[8] = {};
    EXPECT_EQ(file.Seek(vyk::File::kFromCurrent, -3), 0);
    EXPECT_EQ(file.Read(8, read), 3) << "only what is left";
    EXPECT_EQ(std::string(read, 3), std::string("\0\0!", 3));
    EXPECT_EQ(file.Read(1, read), 0);
    EXPECT_EQ(file.Write(0, "x"), 0);
}

TEST(MemoryFileTest, ACopyOfBytesReadsFromItsStartAndBadSeeksMoveNothing)
{
    const char bytes[] = "record";
    vyk::MemoryFile file(bytes, 6);
    EXPECT_EQ(file.Size(), 6);
    char read[4] = {};
    EXPECT_EQ(file.Read(3, read), 3);
    EXPECT_EQ(std::string(read, 3), "rec");
    EXPECT_EQ(file.Seek(vyk::File::kFromStart, -1), -1);
    // An unknown origin fails like a negative target, and the position stays at 3, where the read
    // left it.
    EXPECT_EQ(file.Seek(7, 0), -1);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(vyk::MemoryFile(nullptr, 4).Size(), 0);
}

} // namespace
