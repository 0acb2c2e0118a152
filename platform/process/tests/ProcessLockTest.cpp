/*
 * Checks that the lock excludes other processes, that it can be taken again after a release, and
 * where its file is placed. A second lock holder is played by a forked child, whose exit code
 * carries the result of its Take back to the parent.
 */
#include "platform/process/ProcessLock.h"

#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Tries the lock in a child process and answers the child's result.
vyk::ProcessLock::Result TakeInOtherProcess(const vyk::String& path)
{
    pid_t child = fork();
    if (child == 0) {
        // The child opens the file anew through its own object. An flock belongs to the open file,
        // so this one competes with the parent's although the child inherited the parent's
        // descriptor.
        vyk::ProcessLock lock;
        // _exit skips the destructors and exit handlers copied from the test process.
        _exit(lock.Take(path));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<vyk::ProcessLock::Result>(WEXITSTATUS(status))
                             : vyk::ProcessLock::kFailed;
}

TEST(ProcessLockTest, OneProcessAtATimeHoldsTheLock)
{
    ScratchFolder folder;
    const vyk::String path = vyk::String::FromText((folder / "ZR2MUTEX.lock").c_str());

    vyk::ProcessLock lock;
    ASSERT_EQ(lock.Take(path), vyk::ProcessLock::kTaken);
    EXPECT_EQ(lock.Take(path), vyk::ProcessLock::kTaken);
    EXPECT_EQ(TakeInOtherProcess(path), vyk::ProcessLock::kHeldElsewhere);

    lock.Release();
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_EQ(TakeInOtherProcess(path), vyk::ProcessLock::kTaken);
    // The other process has ended, and its lock with it.
    EXPECT_EQ(lock.Take(path), vyk::ProcessLock::kTaken);
}

TEST(ProcessLockTest, UnopenableLockFileFails)
{
    ScratchFolder folder;
    folder.Write("file", "x");
    vyk::ProcessLock lock;
    // "file" is a regular file, so no path below it can be opened.
    EXPECT_EQ(lock.Take(vyk::String::FromText((folder / "file/ZR2MUTEX.lock").c_str())),
              vyk::ProcessLock::kFailed);
    EXPECT_FALSE(lock.IsHeld());
}

TEST(ProcessLockTest, LockFileGoesToTheRuntimeFolderElseTheTemporaryFolder)
{
    ScratchFolder folder;
    folder.SetEnv("XDG_RUNTIME_DIR", "/run/user/7");
    EXPECT_EQ(vyk::ProcessLock::PathFor("ZR2MUTEX"), "/run/user/7/ZR2MUTEX.lock");

    folder.SetEnv("XDG_RUNTIME_DIR", nullptr);
    folder.SetEnv("TMPDIR", "/var/tmp/");
    const std::string expected = "/var/tmp/ZR2MUTEX-" + std::to_string(getuid()) + ".lock";
    EXPECT_EQ(vyk::ProcessLock::PathFor("ZR2MUTEX"), expected.c_str());
}

} // namespace
