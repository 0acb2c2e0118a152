#pragma once

#include "vykFile/DirectoryCache.h"
#include "vykFile/PosixHDFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// Makes a folder the working directory for the life of the scope.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& folder)
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer))
            m_previous = buffer;
        EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    }
    ~WorkingDirectory() { EXPECT_EQ(chdir(m_previous.c_str()), 0) << m_previous; }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string m_previous;
};

// A fresh folder per test, removed with everything in it afterwards. It is also the install path, so
// its "data" folder is the data folder of the file systems under test; the path mode and the folder
// listings start afresh.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "vykFileTest_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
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
        nftw(root.c_str(), [](const char* path, const struct stat*, int, FTW*) { return remove(path); }, 16,
             FTW_DEPTH | FTW_PHYS);
    }

    std::string Host(const std::string& relative) const { return root + "/" + relative; }

    // Makes the folder (and those above it) below the temporary folder.
    void MakeFolder(const std::string& relative)
    {
        std::string path = root;
        size_t start = 0;
        while (start <= relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos)
                end = relative.size();
            path += "/" + relative.substr(start, end - start);
            mkdir(path.c_str(), 0777);
            start = end + 1;
        }
    }

    // Writes a file below the temporary folder, making its folders.
    void WriteHost(const std::string& relative, const std::string& bytes)
    {
        size_t slash = relative.rfind('/');
        if (slash != std::string::npos)
            MakeFolder(relative.substr(0, slash));
        FILE* file = fopen(Host(relative).c_str(), "wb");
        ASSERT_NE(file, nullptr) << relative;
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    // The file's bytes, or "<missing>".
    std::string ReadHost(const std::string& relative) const
    {
        FILE* file = fopen(Host(relative).c_str(), "rb");
        if (!file)
            return "<missing>";
        std::string bytes;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, n);
        fclose(file);
        return bytes;
    }

    bool HostExists(const std::string& relative) const { return access(Host(relative).c_str(), F_OK) == 0; }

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

    std::string root;
};
