// Saved games on disc beside plain C file calls on the same 460 bytes: a record written and read back
// through the file objects of a save folder beside fwrite and fread, and the manager's whole save, which
// replaces the record safely (a temporary file flushed to the disc, renamed over the old one, then the
// folder flushed), beside fwrite, fsync, rename and the folder's fsync. The files lie in a scratch folder
// under /tmp. Run by hand on a Release build (scripts/bench).

#include "game/save/SavedGameData.h"
#include "game/save/SavedGameManager.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/FileSystemManager.h"
#include "vykFile/fs/HDFileSystem.h"
#include "vykSys/log/DebugLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A scratch folder with a save unit in it, the game's manager, and a captured game to save.
class SaveBench {
public:
    static SaveBench& Get()
    {
        static SaveBench bench;
        return bench;
    }

    const std::string& Folder() const { return m_folder; }
    vyk::FileSystem& Slot() { return *m_slot; }
    const SavedGameData& Game() const { return *SavedGameManager::Instance()->CurrentGame(); }

private:
    SaveBench()
    {
        vyk::DebugFileLog::Main().SetToDebugger(false);
        std::string pattern = "/tmp/vykSaveBench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        vyk::FileSystemManager::Create()->AddMemoryUnit(vyk::String::FromText((m_folder + "/saves").c_str()), "saveslot");
        std::filesystem::create_directories(m_folder + "/slot");
        m_slot = vyk::MakeHDFileSystem(vyk::String::FromText((m_folder + "/slot").c_str()));
        CreateGlobalSavedGameManager();
        SavedPlayerRecord player;
        player.checkpoint = CheckpointID(vyk::String::FromText("testcrypt"), vyk::String::FromText("altar"));
        player.respawnTransform.m[3][0] = 120.0f;
        player.respawnTransform.kind = vyk::Matrix::kAffine;
        player.weaponName = vyk::String::FromText("sword_cryptguard");
        player.playTime = 321.5f;
        SavedGameManager::Instance()->CaptureGame(player);
    }
    ~SaveBench()
    {
        DeleteGlobalSavedGameManager();
        m_slot = nullptr;
        vyk::DeleteFileSystemManager();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string m_folder;
    vyk::RefCountPtr<vyk::FileSystem> m_slot;
};

void BM_RecordWriteRead(benchmark::State& state)
{
    SaveBench& bench = SaveBench::Get();
    const vyk::String name = vyk::String::FromText("game.zr2");
    for (auto _ : state) {
        vyk::HDPathMode = vyk::kHDPathRooted;
        vyk::File* file = bench.Slot().Open(name, vyk::File::kWrite);
        if (!file || !bench.Game().Write(file))
            std::abort();
        delete file;
        vyk::HDPathMode = vyk::kHDPathRooted;
        file = bench.Slot().Open(name, vyk::File::kRead);
        SavedGameData read;
        if (!file || !read.Read(file))
            std::abort();
        delete file;
        benchmark::DoNotOptimize(read.playTime);
    }
}
BENCHMARK(BM_RecordWriteRead);

void BM_FwriteFread(benchmark::State& state)
{
    SaveBench& bench = SaveBench::Get();
    const std::string path = bench.Folder() + "/slot/plain.zr2";
    char record[SavedGameData::kRecordSize] = {};
    for (auto _ : state) {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(record, 1, sizeof record, file) != sizeof record)
            std::abort();
        std::fclose(file);
        file = std::fopen(path.c_str(), "rb");
        if (!file || std::fread(record, 1, sizeof record, file) != sizeof record)
            std::abort();
        std::fclose(file);
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_FwriteFread);

void BM_WriteGame(benchmark::State& state)
{
    SaveBench::Get();
    const WString folder = SaveFolderName::OfSlot(0).name;
    for (auto _ : state) {
        if (!SavedGameManager::Instance()->WriteGame(0, folder))
            std::abort();
    }
}
BENCHMARK(BM_WriteGame)->UseRealTime();

// The safe write alone, without the manager's space check and folder choice.
void BM_WholeFileWrite(benchmark::State& state)
{
    SaveBench& bench = SaveBench::Get();
    const vyk::String name = vyk::String::FromText("whole.zr2");
    const char record[SavedGameData::kRecordSize] = {};
    vyk::String failure;
    for (auto _ : state) {
        vyk::HDPathMode = vyk::kHDPathRooted;
        if (!bench.Slot().WriteWholeFile(name, record, sizeof record, &failure))
            std::abort();
    }
}
BENCHMARK(BM_WholeFileWrite)->UseRealTime();

// The record written with plain C calls to a temporary file, flushed to the disc and renamed over the old
// one; with syncFolder the folder is flushed after the rename, as a write that must survive the machine
// stopping needs (the manager's safe write does this too).
void PlainSafeWrite(benchmark::State& state, bool syncFolder)
{
    SaveBench& bench = SaveBench::Get();
    const std::string folder = bench.Folder() + "/slot";
    const std::string path = folder + "/plain.zr2";
    const std::string temporary = path + ".tmp";
    const char record[SavedGameData::kRecordSize] = {};
    for (auto _ : state) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (!file || std::fwrite(record, 1, sizeof record, file) != sizeof record || std::fflush(file) != 0 ||
            fsync(fileno(file)) != 0 || std::fclose(file) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0)
            std::abort();
        if (!syncFolder)
            continue;
        const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
        if (directory < 0 || fsync(directory) != 0 || close(directory) != 0)
            std::abort();
    }
}

void BM_FwriteFsyncRename(benchmark::State& state)
{
    PlainSafeWrite(state, false);
}
BENCHMARK(BM_FwriteFsyncRename)->UseRealTime();

void BM_FwriteFsyncRenameFsyncFolder(benchmark::State& state)
{
    PlainSafeWrite(state, true);
}
BENCHMARK(BM_FwriteFsyncRenameFsyncFolder)->UseRealTime();

} // namespace
