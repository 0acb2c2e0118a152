/*
 * Gives a test its own temporary directory, helpers to write and read files, and environment
 * changes that last only as long as the object. SetEnv records each previous value, and the
 * destructor restores them before deleting the tree. WorkingDirectory does the same for the
 * current directory, which, like the environment, is shared by the whole process.
 */
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    remove(path);
    // Zero keeps nftw walking, so an entry that cannot be removed does not stop the rest.
    return 0;
}

void MakeFolders(const std::string& path)
{
    // Starting at 1 skips the leading slash: "/a/b/c" makes "/a", "/a/b", then the whole path
    // below. Folders that already exist just make mkdir fail, which is ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0777);
    mkdir(path.c_str(), 0777);
}

} // namespace

ScratchFolder::ScratchFolder()
{
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/vyktest-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()))
        m_path = buffer.data();
}

ScratchFolder::~ScratchFolder()
{
    // Newest first, so a variable set twice ends with its oldest saved value.
    for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
        if (saved->wasSet)
            setenv(saved->name.c_str(), saved->value.c_str(), 1);
        else
            unsetenv(saved->name.c_str());
    }
    // FTW_DEPTH visits contents before their folder, which must be empty to be removed; FTW_PHYS
    // leaves the targets of symbolic links alone.
    if (!m_path.empty())
        nftw(m_path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const
{
    std::string path = *this / name;
    MakeFolders(path.substr(0, path.rfind('/')));
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

std::string ScratchFolder::MakeFolder(const std::string& name) const
{
    std::string path = *this / name;
    MakeFolders(path);
    return path;
}

std::string ScratchFolder::Contents(const std::string& name) const
{
    return Has(name) ? Read(*this / name) : "<missing>";
}

std::string ScratchFolder::Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

bool ScratchFolder::Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void ScratchFolder::SetEnv(const char* name, const char* value)
{
    const char* old = getenv(name);
    // Copied before setenv, which may invalidate the pointer from getenv; the flag tells an unset
    // variable from an empty one.
    m_saved.push_back({name, old ? old : "", old != nullptr});
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

void ScratchFolder::UseAsHome()
{
    SetEnv("HOME", m_path.c_str());
    SetEnv("XDG_CONFIG_HOME", (*this / "config").c_str());
    SetEnv("XDG_DATA_HOME", (*this / "data").c_str());
    MakeFolders(*this / "run");
    SetEnv("XDG_RUNTIME_DIR", (*this / "run").c_str());
}

WorkingDirectory::WorkingDirectory(const std::string& folder)
{
    char buffer[4096];
    if (getcwd(buffer, sizeof buffer))
        m_previous = buffer;
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
}

WorkingDirectory::~WorkingDirectory()
{
    EXPECT_EQ(chdir(m_previous.c_str()), 0) << m_previous;
}
