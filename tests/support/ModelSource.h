#pragma once

#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykRender/model/EditModel.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <string>

// The "model" chunk of a model source file's bytes, read as the model importer reads it; null when the
// file holds none. path names the file in messages.
inline vyk::RefCountPtr<vyk::EditModel> ReadModelSource(const std::string& bytes, const std::string& path)
{
    vyk::MemResourceInput in(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!in.EnterNextChunk())
        return nullptr;
    auto* symbols = new vyk::SymbolTable;
    symbols->Read(in, nullptr, true);
    in.SetSymbolTable(symbols, true);
    vyk::ChunkHeader header;
    while (in.ReadHeader(header)) {
        in.EnterChunkHeader(header);
        if (header.IdEquals("model"))
            return vyk::EditModel::ReadModelChunk(in, header.version, path.c_str());
        in.LeaveChunk();
    }
    return nullptr;
}
