#pragma once

#include <gtest/gtest.h>

#include <string>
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
