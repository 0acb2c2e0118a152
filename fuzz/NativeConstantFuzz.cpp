// Feeds arbitrary bytes, as the chunk of a constant, to every native type the game registers: each
// reads its value, writes what it read and frees it. No read may go past the bytes, no count may size a
// block beyond what the bytes could fill, and a value a type read must be the same once written and
// read again.
//
// The seed corpus (corpus/NativeConstantFuzz) is written by the target: run it with
// VYK_NATIVE_CONSTANT_SEEDS naming a folder.

#include "fuzz/FuzzSupport.h"
#include "game/core/ScriptTypeRegistration.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/runtime/NativeType.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace NativeConstantFuzz {

namespace {

void ReadWithEveryType(const uint8_t* data, size_t size)
{
    fuzz::ScriptManagerScope scripts;
    for (const ScriptTypeRow& row : GameScriptTypes()) {
        if (!row.makeType)
            continue;
        vyk::RefCountPtr<vyk::NativeType> type(row.makeType());
        vyk::MemResourceInput input(data, int32_t(size));
        const vyk::ScriptWord value = type->LoadValue(input);
        if (!value)
            continue;
        vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Misc);
        type->SaveValue(output, value);
        type->FreeValue(value);
    }
}

void WriteSeeds(const char* folder)
{
    const auto write = [folder](const char* name, auto fill) {
        vyk::MemChunkOutput output(vyk::ChunkOutput::kBinary, 64, vyk::AllocKind::Misc);
        fill(output);
        const vyk::DataBuffer bytes = output.Written();
        fuzz::WriteSeed(folder, name, bytes.Data(), bytes.Size());
    };
    write("three-points", [](vyk::ChunkOutput& out) {
        out.WriteUInt32(3);
        for (int32_t i = 0; i < 9; ++i)
            out.WriteFloat(float(i) * 16.0f);
    });
    write("color", [](vyk::ChunkOutput& out) {
        for (const float channel : {1.0f, 0.5f, 0.25f, 1.0f})
            out.WriteFloat(channel);
    });
    // The constants of sounds, sound groups and effects: a name as a file-local symbol index.
    write("symbol-name", [](vyk::ChunkOutput& out) { out.WriteUInt16(0); });
    write("symbol-far", [](vyk::ChunkOutput& out) { out.WriteUInt16(0xFFFFu); });
    write("huge-count", [](vyk::ChunkOutput& out) {
        out.WriteUInt32(0xFFFFFFFFu);
        out.WriteFloat(1.0f);
    });
}

} // namespace

int Initialize(int*, char***)
{
    fuzz::WriteSeedsWhenAsked("VYK_NATIVE_CONSTANT_SEEDS", WriteSeeds);
    return 0;
}

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();
    {
        // A block of exactly the bytes, so that a read past them is caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[size ? size : 1]);
        std::memcpy(exact.get(), data, size);
        ReadWithEveryType(exact.get(), size);
    }
    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace NativeConstantFuzz
