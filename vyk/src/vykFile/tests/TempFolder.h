#pragma once

#include "tests/support/ScratchFolder.h"
#include "tests/support/WorkingDirectory.h"
#include "vykFile/fs/DirectoryCache.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

// A fresh folder per test, removed with everything in it afterwards. It is also the install path, so
// its "data" folder is the data folder of the file systems under test; the path mode and the folder
// listings start afresh.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = scratch.Path();
        ASSERT_FALSE(root.empty());
        ASSERT_TRUE(vyk::SetInstallPath(root.c_str()));
        MakeFolder("data");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
        vyk::DirectoryCache::Instance().Clear();
    }

    void TearDown() override
    {
        vyk::DirectoryCache::Instance().Clear();
        vyk::SetInstallPath("");
        vyk::HDPathMode = vyk::kHDPathDataFolder;
    }

    std::string Host(const std::string& relative) const { return scratch / relative; }
    // Makes the folder (and those above it) below the temporary folder.
    void MakeFolder(const std::string& relative)
    {
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
            mkdir(Host(relative.substr(0, slash)).c_str(), 0777);
        mkdir(Host(relative).c_str(), 0777);
    }
    // Writes a file below the temporary folder, making its folders.
    void WriteHost(const std::string& relative, const std::string& bytes) { scratch.Write(relative, bytes); }
    // The file's bytes, or "<missing>".
    std::string ReadHost(const std::string& relative) const
    {
        return HostExists(relative) ? ScratchFolder::Read(Host(relative)) : "<missing>";
    }
    bool HostExists(const std::string& relative) const { return ScratchFolder::Exists(Host(relative)); }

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
    std::string root;
};
