// Feeds arbitrary bytes to the chunk reader and walks every chunk: each payload is read with a mix of
// reads chosen by its header, "symlist" chunks become the input's symbol table, and whatever a payload
// holds after those reads is walked for nested chunks. The reader must never read outside the bytes
// given, never hang, and keep its position inside them. The same walk runs over a memory input and over
// a stream input with the smallest ring, fed in uneven pieces, and both must end in the same place.
//
// The seeds (corpus/ChunkReaderFuzz) are written by the target through the program's chunk writer: run
// it with the environment variable VYK_CHUNK_SEEDS naming a folder. The large one holds thousands of
// chunks, nested and of every kind of payload the walk reads.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/StreamResourceInput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/PseudoStreamIn.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/String.h"
#include "vykSys/text/Symbol.h"
#include "vykSys/text/WString.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ChunkReaderFuzz {

namespace {

void ReadPayload(vyk::ResourceInput& input, const vyk::ChunkHeader& header)
{
    vyk::String text;
    WString wide;
    vyk::Box box;
    vyk::Vec4 vec4;
    vyk::Symbol symbol;
    switch (header.version % 8) {
    case 0:
        break;
    case 1:
        input.ReadUInt8();
        input.ReadInt16();
        input.ReadInt32();
        input.ReadFloat();
        break;
    case 2:
        input.ReadString(text);
        input.ReadTextUntil(text, static_cast<char>(header.id[0]));
        break;
    case 3:
        input.ReadWString(wide);
        break;
    case 4:
        input.ReadSymbol(symbol);
        input.ReadSymbolRef();
        input.ReadBox(box);
        input.ReadVec4(vec4);
        break;
    case 5:
        input.Align(8);
        input.Skip(header.version >> 3);
        input.GetAvailable();
        break;
    case 6: {
        vyk::SymbolTable list;
        list.ReadPositions(input);
        break;
    }
    case 7: {
        vyk::MemChunkOutput copy(vyk::ChunkOutput::kBinary, 16, vyk::AllocKind::VykFile);
        if (header.version & 8)
            copy.WriteBuffer(input.ReadChunkData());
        else
            copy.CopyFrom(input);
        break;
    }
    }
}

void Walk(vyk::ResourceInput& input)
{
    for (;;) {
        vyk::ChunkHeader header;
        if (!input.ReadHeader(header)) {
            if (input.ChunkDepth() == 0)
                return;
            input.LeaveChunk();
            continue;
        }
        if (!input.EnterChunkHeader(header))
            continue;
        if (header.IdEquals("symlist")) {
            auto* table = new (vyk::AllocKind::VykFile) vyk::SymbolTable;
            vyk::DowncaseStringTranslator downcase;
            table->Read(input, header.version & 1 ? &downcase : nullptr, false);
            input.SetSymbolTable(table, true);
        } else {
            ReadPayload(input, header);
        }
    }
}

// One chunk of each payload the walk reads, by version; a chunk of version 6 or 7 holds another chunk.
void WritePayloadChunk(vyk::MemChunkOutput& out, uint32_t version, int depth)
{
    const char* const ids[] = {"empty", "numbers", "texts", "wide", "symbols", "aligned", "chunks", "copy"};
    out.BeginChunk(ids[version % 8], version);
    switch (version % 8) {
    case 1: out.WriteUInt8(7).WriteInt16(-300).WriteInt32(123456).WriteFloat(0.25f); break;
    case 2: out.WriteString(vyk::String::FromText("a text")).WriteCString("up to the letter t"); break;
    case 3: {
        const char16_t units[] = u"wide";
        WString wide;
        wide.Assign(units, 4);
        out.WriteWString(wide);
        break;
    }
    case 4:
        // Two symbol indices, then a box and a vector.
        out.WriteInt16(0).WriteInt16(1);
        for (int i = 0; i < 10; ++i)
            out.WriteFloat(float(i));
        break;
    case 5: out.WriteInt32(1).WriteInt32(2).WriteInt32(3); break;
    default:
        if (depth < 6)
            WritePayloadChunk(out, version / 8 + uint32_t(depth), depth + 1);
        break;
    }
    out.EndChunk();
}

void WriteSeeds(const char* folder)
{
    vyk::MemChunkOutput out(vyk::ChunkOutput::kBinary, 1 << 16, vyk::AllocKind::VykFile);
    for (uint32_t i = 0; i < 6000; ++i)
        WritePayloadChunk(out, i % 64, 0);
    const vyk::DataBuffer bytes = out.Written();
    fuzz::WriteSeed(folder, "many-chunks", bytes.Data(), bytes.Size());
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::UseSymbols();
    fuzz::WriteSeedsWhenAsked("VYK_CHUNK_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::UseSymbols();
    int32_t length = static_cast<int32_t>(size);
    vyk::MemResourceInput memory(data, length);
    Walk(memory);
    if (memory.Position() > size || memory.BytesLeft() != 0 || memory.ChunkDepth() != 0)
        __builtin_trap();

    int32_t largestRead = size > 0 ? 1 + data[size - 1] * 16 : 1;
    vyk::StreamResourceInput stream(new vyk::PseudoStreamIn(new fuzz::BytesFile(data, size, largestRead)), 0);
    Walk(stream);
    if (stream.Position() != memory.Position() || stream.Failed() != memory.Failed())
        __builtin_trap();

    memory.Rewind();
    Walk(memory);
    return 0;
}

} // namespace ChunkReaderFuzz
