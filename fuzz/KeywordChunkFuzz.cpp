// Feeds arbitrary bytes to the keyword-table chunk loader, as a chunk file: the first chunk is taken as
// the file's symbol list, then keyword tables are loaded one chunk after the other. The loader must never
// read outside the bytes given nor allocate for counts the chunk cannot hold; a table it loads must save
// and load back to the same fields; and every symbol taken must be released again.

#include "fuzz/FuzzSupport.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/tables/KeywordTable.h"
#include "vykFile/tests/KeywordElements.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <cstdlib>

namespace KeywordChunkFuzz {

namespace {

bool SameFields(const vyk::KeywordTable& a, const vyk::KeywordTable& b)
{
    if (a.GetFieldCount() != b.GetFieldCount())
        return false;
    for (int32_t f = 0; f < a.GetFieldCount(); ++f) {
        const vyk::KeywordField& fa = *a.GetField(f);
        const vyk::KeywordField& fb = *b.GetField(f);
        if (fa.Name() != fb.Name() || fa.Type() != fb.Type() || fa.Count() != fb.Count())
            return false;
        for (int32_t i = 0; i < fa.Count(); ++i) {
            if (!SameElement(fa, fb, i))
                return false;
        }
    }
    return true;
}

void CheckRoundTrip(const vyk::KeywordTable& loaded)
{
    vyk::SymbolTable symbols;
    vyk::MemChunkOutput bytes(vyk::ChunkOutput::kBinary, 256, vyk::AllocKind::VykFile);
    vyk::ResourceOutput out(&bytes, &symbols);
    loaded.Save(out);
    vyk::MemResourceInput in(bytes.Written());
    in.SetSymbolTableShared(&symbols);
    vyk::KeywordTable again;
    if (!again.Load(in) || !SameFields(loaded, again))
        abort();
}

} // namespace

int TestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceDebugLog();
    fuzz::UseSymbols();

    {
        vyk::MemResourceInput in(data, static_cast<int32_t>(size));
        auto* symbols = new vyk::SymbolTable;
        symbols->Read(in, nullptr, true);
        in.SetSymbolTable(symbols, true);
        while (in.BytesLeft() > 0) {
            uint32_t before = in.Position();
            vyk::KeywordTable table;
            if (table.Load(in, "fuzz"))
                CheckRoundTrip(table);
            if (in.Position() <= before)
                abort();
        }
    }

    fuzz::CheckSymbolsReleased();
    return 0;
}

} // namespace KeywordChunkFuzz
