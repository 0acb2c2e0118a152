// Feeds arbitrary bytes to the readers of tune data: the stored tune record of a bigfile and the ".tun"
// value file. Neither may read past the bytes or allocate more than the bytes could fill; a record that
// reads whole must write a form that reads back to the same record, and a value file that reads whole
// must write the same again once read from its own written form. Every symbol taken must be released again.
// The same bytes are a crate's and a lever's class data, read through their views: every field and the
// target test within the bytes, the lever's name among them.

#include "fuzz/FuzzSupport.h"
#include "game/world/interact/InteractTune.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScene/template/TuneData.h"
#include "vykSys/text/String.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace TuneDataFuzz {

namespace {

vyk::DataBuffer Written(const vyk::TuneData& record, vyk::MemChunkOutput& output)
{
    vyk::TuneData::Write(output, record);
    return output.Written();
}

bool SameBytes(const vyk::DataBuffer& a, const vyk::DataBuffer& b)
{
    return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.Data(), b.Data(), a.Size()) == 0);
}

void ReadRecord(const uint8_t* data, size_t size)
{
    vyk::MemResourceInput input(data, int32_t(size));
    vyk::TuneData record;
    if (!vyk::TuneData::Read(input, record))
        return;
    // Relocation is the same however often it is applied: the form written reads back to itself.
    vyk::MemChunkOutput first(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::TqCommon);
    const vyk::DataBuffer bytes = Written(record, first);
    vyk::MemResourceInput again(bytes);
    vyk::TuneData back;
    vyk::MemChunkOutput second(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::TqCommon);
    if (!vyk::TuneData::Read(again, back) || !SameBytes(bytes, Written(back, second)))
        abort();
}

void ReadValuesFile(const uint8_t* data, size_t size)
{
    vyk::TemplateValues values;
    if (!vyk::TuneDataLoader::ReadValuesFile(data, int32_t(size), values, vyk::String::FromText("fuzz.tun")))
        return;
    const vyk::Array<uint8_t> written = vyk::TuneDataLoader::WriteValuesFile(values);
    vyk::TemplateValues again;
    if (!vyk::TuneDataLoader::ReadValuesFile(written.begin(), written.Count(), again,
                                             vyk::String::FromText("again.tun")))
        abort();
    const vyk::Array<uint8_t> rewritten = vyk::TuneDataLoader::WriteValuesFile(again);
    if (written.Count() != rewritten.Count() ||
        (written.Count() != 0 && std::memcmp(written.begin(), rewritten.begin(), size_t(written.Count())) != 0))
        abort();
}

void ReadInteractTunes(const uint8_t* data, size_t size)
{
    const PushableTune crate(data, int32_t(size));
    vyk::TargetTest test;
    test.Reset();
    const bool placed = crate.ReadTargetTest(test);
    if (placed && size < size_t(PushableTune::kTargetTestOffset + sizeof(vyk::TargetTestTuneBlock)))
        abort();
    const float cell = crate.CellSize();
    const uint32_t mask = crate.MoveMask() + crate.Flag() + (crate.UsesTargetTest() ? 1u : 0u);
    const InteractableTune lever(data, int32_t(size));
    const size_t name = std::strlen(lever.Name());
    if (name > 0 && name >= size)
        abort();
    lever.ReadTargetTest(test);
    // The words are read for the sanitizers to check; their values may be anything.
    volatile uint32_t sink = mask + lever.Flag() + (lever.StartsLocked() ? 1u : 0u) +
                             (lever.UsesTargetTest() ? 1u : 0u) + (cell > 0.0f ? 1u : 0u);
    (void)sink;
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        // A block of exactly the bytes, so that a read past them is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
        std::memcpy(exact.get(), data, size);
        ReadRecord(exact.get(), size);
        ReadValuesFile(exact.get(), size);
        ReadInteractTunes(exact.get(), size);
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace TuneDataFuzz
