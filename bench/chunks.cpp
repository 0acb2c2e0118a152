// Reading a 50 MB chunk file of mixed records from the page cache: through the stream reader (a pseudo
// stream filling a 1 MB ring from the file) and from memory (the file read whole into one buffer), beside
// the machine's memcpy rate over as many bytes. The file is written once, in a temporary data folder,
// and read from then on out of the page cache.

#include "bench/ProcessUsage.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileChunkOutput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/fs/InstallPath.h"
#include "vykFile/fs/PosixHDFileSystem.h"
#include "vykFile/fs/PseudoStreamIn.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Box.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/SymbolManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int32_t kFileBytes = 50 << 20;
constexpr uint32_t kRingBytes = 1 << 20;
const char* const kFileName = "bench.chn";
constexpr int32_t kNames = 500;
constexpr int32_t kMaxSamples = 64;

// One record: a "record" chunk of typed values with a nested "samples" chunk of floats; every 16th also
// carries a "blob" chunk of raw bytes. Sizes vary from record to record.
void WriteRecord(vyk::ChunkOutput& out, int32_t i, vyk::SymbolTable& names)
{
    out.BeginChunk("record", 1);
    out.WriteInt32(i).WriteInt16(int16_t(i % 7)).WriteUInt8(uint8_t(i)).WriteFloat(float(i) * 0.25f);
    out.WriteVec3({float(i), 1.0f, -2.0f});
    out.WriteBox({{0.0f, 0.0f, 0.0f}, {float(i % 100), 2.0f, 3.0f}});
    char text[32];
    std::snprintf(text, sizeof text, "name%d", i % kNames);
    out.WriteInt16(int16_t(names.IndexOf(vyk::Symbol::FromText(text))));
    std::snprintf(text, sizeof text, "record label %d", i);
    out.WriteCString(text);
    out.BeginChunk("samples", 0);
    int32_t count = 8 + i % 49;
    out.WriteInt32(count);
    for (int32_t j = 0; j < count; ++j)
        out.WriteFloat(float(j) * 0.5f);
    out.EndChunk();
    if (i % 16 == 0) {
        out.BeginChunk("blob", 0);
        std::vector<uint8_t> blob(size_t(1024 + i % 3072), uint8_t(i));
        out.WriteBytes(blob.data(), int32_t(blob.size()));
        out.EndChunk();
    }
    out.EndChunk();
}

// Reads every record back; answers a sum of what was read, so that nothing can be left out.
double ReadRecords(vyk::ResourceInput& in)
{
    double sum = 0.0;
    in.EnterNextChunk();
    vyk::SymbolTable* names = new (vyk::AllocKind::VykFile) vyk::SymbolTable;
    names->Read(in, nullptr, true);
    in.SetSymbolTable(names, true);
    vyk::ChunkHeader header;
    vyk::String label;
    vyk::Vec3 position;
    vyk::Box bounds;
    float samples[kMaxSamples] = {};
    while (in.ReadHeader(header)) {
        in.EnterChunkHeader(header);
        sum += in.ReadInt32() + in.ReadInt16() + in.ReadUInt8() + in.ReadFloat();
        in.ReadVec3(position);
        in.ReadBox(bounds);
        sum += position.x + bounds.max.x + in.ReadSymbolRef().Index();
        in.ReadString(label);
        sum += label.Length();
        while (in.ReadHeader(header)) {
            in.EnterChunkHeader(header);
            if (header.IdEquals("samples")) {
                // As a loader fills its arrays.
                int32_t count = std::clamp<int32_t>(in.ReadInt32(), 0, kMaxSamples);
                in.ReadFloats(samples, uint32_t(count));
                sum += samples[count / 2];
            } else {
                sum += in.ReadChunkData().Size();
            }
            in.LeaveChunk();
        }
        in.LeaveChunk();
    }
    in.LeaveChunk();
    return sum;
}

// The temporary data folder with the file, made on first use and removed at exit.
class BenchFile {
public:
    static BenchFile& Get()
    {
        static BenchFile file;
        return file;
    }

    vyk::FileSystem& Disk() { return *m_disk; }
    int32_t Size() const { return m_size; }

private:
    BenchFile()
    {
        vyk::SymbolManager::Create();
        std::string pattern = "/tmp/vykChunkBench_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_folder = pattern;
        std::filesystem::create_directories(m_folder + "/data");
        vyk::SetInstallPath(m_folder.c_str());
        m_disk = vyk::MakeHDFileSystem(vyk::String());
        vyk::FileSystem::SetDefault(m_disk.Get());

        // The names come first in the file, so they are all numbered before the records are written.
        vyk::SymbolTable names;
        char name[32];
        for (int32_t i = 0; i < kNames; ++i) {
            std::snprintf(name, sizeof name, "name%d", i);
            names.IndexOf(vyk::Symbol::FromText(name));
        }
        vyk::FileChunkOutput file(vyk::String::FromText(kFileName), vyk::ChunkOutput::kBinary);
        file.BeginChunk("vykfile", 0);
        names.Write(file);
        for (int32_t i = 0; file.Tell() < kFileBytes; ++i)
            WriteRecord(file, i, names);
        file.EndChunk();
        m_size = file.Tell();
        if (!file.Finish())
            std::abort();
    }
    ~BenchFile()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::string m_folder;
    vyk::RefCountPtr<vyk::FileSystem> m_disk;
    int32_t m_size = 0;
};

void BM_ReadThroughStream(benchmark::State& state)
{
    BenchFile& file = BenchFile::Get();
    const ProcessUsage start = ProcessUsage::Now();
    for (auto _ : state) {
        vyk::File* opened = file.Disk().Open(vyk::String::FromText(kFileName), vyk::File::kRead);
        vyk::StreamResourceInput in(new vyk::PseudoStreamIn(opened), kRingBytes);
        benchmark::DoNotOptimize(ReadRecords(in));
        if (in.Failed())
            state.SkipWithError("the stream input failed");
    }
    CountProcessTime(state, start, true);
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_ReadThroughStream)->Unit(benchmark::kMillisecond);

void BM_ReadFromMemory(benchmark::State& state)
{
    BenchFile& file = BenchFile::Get();
    // One buffer for every pass: the pass measures reading the file into it and parsing it, not the
    // first touch of fresh memory.
    vyk::DataBuffer bytes(uint32_t(file.Size()), vyk::AllocKind::VykFile);
    const ProcessUsage start = ProcessUsage::Now();
    for (auto _ : state) {
        vyk::File* opened = file.Disk().Open(vyk::String::FromText(kFileName), vyk::File::kRead);
        opened->Read(file.Size(), bytes.Reserve(uint32_t(file.Size())));
        delete opened;
        vyk::MemResourceInput in(bytes);
        benchmark::DoNotOptimize(ReadRecords(in));
        if (in.Failed())
            state.SkipWithError("the memory input failed");
    }
    CountProcessTime(state, start, true);
    state.SetBytesProcessed(state.iterations() * file.Size());
}
BENCHMARK(BM_ReadFromMemory)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kFileBytes), 1);
    std::vector<uint8_t> to(size_t(kFileBytes), 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

} // namespace
