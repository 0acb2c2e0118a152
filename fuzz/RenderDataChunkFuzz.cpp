// Feeds arbitrary bytes to the render data reader: the first chunk is taken as the file's symbol list, the
// rest as the payload of an "rmd" chunk. The reader must never read outside the bytes given nor size an
// array by a count the chunk cannot hold; what it reads must write, read back and write again to the same
// bytes (empty elements, which the reader keeps, are not written); and every symbol taken must be released
// again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace RenderDataChunkFuzz {

namespace {

// The data's stored form, its names numbered in symbols.
std::string Written(const vyk::RenderModelData& data, vyk::SymbolTable& symbols)
{
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::RModel);
    vyk::ResourceOutput out(&bytes, &symbols);
    data.WriteChunks(out);
    vyk::DataBuffer written = bytes.Written();
    return std::string(reinterpret_cast<const char*>(written.Data()), written.Size());
}

std::string Names(const vyk::SymbolTable& symbols)
{
    std::string names;
    for (int32_t i = 0; i < symbols.Count(); ++i)
        names += std::string(symbols.SymbolAt(i).CText()) + '\n';
    return names;
}

void CheckRoundTrip(const vyk::RenderModelData& data)
{
    vyk::SymbolTable firstNames;
    std::string first = Written(data, firstNames);
    vyk::MemResourceInput in(first.data(), static_cast<int32_t>(first.size()));
    in.SetSymbolTableShared(&firstNames);
    vyk::RefCountPtr<vyk::RenderModelData> again = new vyk::RenderModelData;
    if (!again->ReadChunks(in, "fuzz"))
        abort();
    vyk::SymbolTable secondNames;
    if (Written(*again, secondNames) != first || Names(secondNames) != Names(firstNames))
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    const int32_t namesAtStart = fuzz::NamesAliveAtStart();

    {
        vyk::MemResourceInput in(data, static_cast<int32_t>(size));
        fuzz::ReadSymbolList(in);
        vyk::RefCountPtr<vyk::RenderModelData> model = new vyk::RenderModelData;
        if (model->ReadChunks(in, "fuzz"))
            CheckRoundTrip(*model);
    }

    if (vyk::SymbolManager::Instance()->LiveCount() != namesAtStart)
        abort();
    return 0;
}

} // namespace RenderDataChunkFuzz
