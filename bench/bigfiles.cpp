// Loading a 100 MB bigfile of toy resources from the page cache: a load request stepped to its end through
// the stream manager (the hard-disk stream reading through the program's asynchronous reader into the
// shared 1 MB buffer, a loader copying every resource's bytes out), beside the machine's raw read rate of
// the same file (read() into a 1 MB buffer, whole, and in the 64 KB pieces that are the largest reads a
// stream makes: the floor of any load through one). The load runs with each form of the reader: the
// overlapped one the game uses, and the worker thread of the "Use9xFileSys" setting. The bigfile is
// recorded once, in a temporary data folder.

#include "bench/ProcessUsage.h"
#include "vykFile/async/AsyncRead.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykFile/resource/ResSet.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/StreamManager.h"
#include "vykFile/resource/StreamRequest.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int64_t kFileBytes = 100 << 20;
const char* const kFileName = "bench.big";

// A resource that has read its bytes: their count and a checksum over them.
class Blob : public vyk::RefCount {
public:
    uint32_t size = 0;
    uint32_t checksum = 0;
};

// Blob "b<n>": 16 KB to 112 KB of bytes that depend on n.
class BlobLoader : public vyk::ResourceLoader {
public:
    BlobLoader() : vyk::ResourceLoader("blob") {}

    static int32_t SizeOf(int32_t n) { return (16 + n % 97) << 10; }

    // Every byte is read out of the stream, a piece at a time, as a loader fills its own buffers.
    vyk::RefCount* Load(vyk::ResourceInput& input, const vyk::Symbol&) override
    {
        Blob* blob = new Blob;
        uint8_t piece[16384];
        while (uint32_t n = input.Read(piece, sizeof piece)) {
            blob->size += n;
            for (uint32_t i = 0; i < n; i += 64)
                blob->checksum += piece[i];
        }
        return blob;
    }
    bool Build(vyk::ChunkOutput& output, const vyk::Symbol& name, int32_t, int32_t) override
    {
        const int32_t n = std::atoi(name.CText() + 1);
        std::vector<uint8_t> bytes(size_t(SizeOf(n)));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 31 + size_t(n));
        output.WriteBytes(bytes.data(), int32_t(bytes.size()));
        return true;
    }
};

// The temporary data folder with the bigfile, made on first use and removed at exit.
class BenchFile {
public:
    static BenchFile& Get()
    {
        static BenchFile file;
        return file;
    }

    int64_t Size() const { return m_size; }
    std::string HostPath() const { return m_folder + "/data/" + kFileName; }

private:
    BenchFile()
    {
        vyk::SymbolManager::Create();
        vyk::StreamManager::Create();
        vyk::CreateResourceManager("/data");
        vyk::CreateAsyncReader(true);
        vyk::DebugFileLog::Main().SetToDebugger(false);
        m_loader = std::make_unique<BlobLoader>();
        std::string pattern = "/tmp/vykBigFileBench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        std::filesystem::create_directories(m_folder + "/data");
        vyk::SetInstallPath(m_folder.c_str());
        m_disk = vyk::MakeHDFileSystem(vyk::String());
        vyk::FileSystem::SetDefault(m_disk.Get());

        vyk::StreamManager& manager = *vyk::StreamManager::Instance();
        manager.BeginBigFile(vyk::String::FromText(kFileName));
        int64_t cooked = 0;
        for (int32_t n = 0; cooked < kFileBytes; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "b%d", n);
            vyk::RefCountPtr<vyk::RefCount> blob(manager.DemandLoad(vyk::Symbol::FromText(name), m_loader.get()));
            cooked += BlobLoader::SizeOf(n);
        }
        if (!manager.EndBigFile())
            std::abort();
        m_size = int64_t(std::filesystem::file_size(HostPath()));
    }
    ~BenchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string m_folder;
    vyk::RefCountPtr<vyk::FileSystem> m_disk;
    std::unique_ptr<BlobLoader> m_loader;
    int64_t m_size = 0;
};

// The argument: 1 for the worker-thread reader, 0 for the overlapped one.
void BM_LoadBigFile(benchmark::State& state)
{
    BenchFile& file = BenchFile::Get();
    vyk::CreateAsyncReader(state.range(0) != 0);
    vyk::StreamManager& manager = *vyk::StreamManager::Instance();
    const ProcessUsage start = ProcessUsage::Now();
    for (auto _ : state) {
        std::unique_ptr<StreamRequest> request(manager.RequestFile(vyk::String::FromText(kFileName)));
        while (!request->IsFinished())
            manager.Update();
        vyk::StreamLoader::ResSet* set = request->GetResult();
        if (!set || set->Count() == 0) {
            state.SkipWithError("the bigfile did not load");
            break;
        }
        benchmark::DoNotOptimize(static_cast<Blob*>(set->At(set->Count() - 1))->checksum);
    }
    CountProcessTime(state, start, false);
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_LoadBigFile)->ArgName("worker")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bigfile read whole through a stream input of its own over the file system's stream, 16 KB at a
// time, as a loader reads a resource larger than its ring: the reader waits for every window in turn.
// The argument: 1 for the worker-thread reader, 0 for the overlapped one.
void BM_StreamBigFile(benchmark::State& state)
{
    BenchFile& file = BenchFile::Get();
    vyk::CreateAsyncReader(state.range(0) != 0);
    const ProcessUsage start = ProcessUsage::Now();
    for (auto _ : state) {
        vyk::StreamResourceInput in(vyk::FileSystem::Default()->OpenStream(vyk::String::FromText(kFileName)),
                                    1 << 20);
        uint8_t piece[16384];
        int64_t total = 0;
        uint32_t checksum = 0;
        while (uint32_t n = in.Read(piece, sizeof piece)) {
            total += n;
            checksum += piece[n - 1];
        }
        if (total != file.Size()) {
            state.SkipWithError("the stream ended short");
            break;
        }
        benchmark::DoNotOptimize(checksum);
    }
    CountProcessTime(state, start, false);
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_StreamBigFile)->ArgName("worker")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The argument: bytes per read() into the 1 MB buffer, its pieces in turn.
void BM_ReadRaw(benchmark::State& state)
{
    BenchFile& file = BenchFile::Get();
    std::vector<uint8_t> buffer(1 << 20);
    const size_t piece = size_t(state.range(0));
    for (auto _ : state) {
        int descriptor = open(file.HostPath().c_str(), O_RDONLY);
        int64_t total = 0;
        for (ssize_t n; (n = read(descriptor, buffer.data() + size_t(total) % buffer.size(), piece)) > 0;)
            total += n;
        close(descriptor);
        if (total != file.Size())
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_ReadRaw)->ArgName("piece")->Arg(1 << 20)->Arg(64 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
