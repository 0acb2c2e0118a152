// Feeds arbitrary bytes to the render data reader: the first chunk is taken as the file's symbol list, the
// rest as the payload of an "rmd" chunk. The reader must never read outside the bytes given nor size an
// array by a count the chunk cannot hold; what it reads must write and read back to the same bytes; and
// every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/model/RenderModelData.h"
#include "vykSys/text/SymbolManager.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::string Written(const vyk::RenderModelData& data)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::RModel);
    vyk::ResourceOutput out(&bytes, &symbols);
    data.WriteChunks(out);
    vyk::DataBuffer written = bytes.Written();
    std::string result(reinterpret_cast<const char*>(written.Data()), written.Size());
    // The names follow the bytes, so that two writes compare whole.
    for (int32_t i = 0; i < symbols.Count(); ++i)
        result += std::string(symbols.SymbolAt(i).CText()) + '\n';
    return result;
}

vyk::RefCountPtr<vyk::RenderModelData> ReadBack(const std::string& written, const vyk::SymbolTable& symbols)
{
    vyk::MemResourceInput in(written.data(), static_cast<int32_t>(written.size()));
    in.SetSymbolTableShared(const_cast<vyk::SymbolTable*>(&symbols));
    vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
    if (!data->ReadChunks(in, "fuzz"))
        abort();
    return data;
}

void CheckRoundTrip(const vyk::RenderModelData& data)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::RModel);
    vyk::ResourceOutput out(&bytes, &symbols);
    data.WriteChunks(out);
    vyk::DataBuffer written = bytes.Written();
    std::string first(reinterpret_cast<const char*>(written.Data()), written.Size());
    vyk::RefCountPtr<vyk::RenderModelData> again = ReadBack(first, symbols);
    if (again->PresentMask() != data.PresentMask() || Written(*again) != Written(data))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    if (!vyk::SymbolManager::Get())
        vyk::SymbolManager::Create();

    {
        vyk::MemResourceInput in(data, static_cast<int32_t>(size));
        auto* symbols = new vyk::SymbolTable;
        symbols->Read(in, nullptr, true);
        in.SetSymbolTable(symbols, true);
        vyk::RefCountPtr<vyk::RenderModelData> model = new vyk::RenderModelData;
        if (model->ReadChunks(in, "fuzz"))
            CheckRoundTrip(*model);
    }

    if (vyk::SymbolManager::Get()->LiveCount() != 0)
        abort();
    return 0;
}
