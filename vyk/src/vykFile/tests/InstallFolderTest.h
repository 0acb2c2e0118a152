#pragma once

#include "tests/support/ScratchFolder.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// Each test's scratch folder is the install path, so its "data" folder is the data folder of the file
// systems under test; the path mode and the folder listings start afresh.
class InstallFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Path().empty());
        ASSERT_TRUE(vyk::SetInstallPath(scratch.Path().c_str()));
        scratch.MakeFolder("data");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
    }

    void TearDown() override
    {
        vyk::SetInstallPath("");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
    }

    // Bytes that differ from position to position and from seed to seed.
    static std::string Pattern(size_t size, uint32_t seed)
    {
        std::string bytes(size, '\0');
        uint32_t x = seed * 2654435761u + 1;
        for (size_t i = 0; i < size; ++i) {
            x = x * 1103515245u + 12345u;
            bytes[i] = char(x >> 24);
        }
        return bytes;
    }

    ScratchFolder scratch;
};
