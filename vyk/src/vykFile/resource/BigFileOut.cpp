/*
 * Writes the root records, together with the records they depend on, into one chunk file.
 * WriteOrder puts dependencies ahead of their users; Write then gathers the names in use into one
 * symbol table and writes that table, followed by a chunk for each variant that has data. Those
 * chunks refer to names by their index in the table, so it has to be complete before the first of
 * them is written. The output goes to a temporary file, which replaces the target only when every
 * step has succeeded.
 */
#include "vykFile/resource/BigFileOut.h"

#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/FileChunkOutput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceLoader.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykFile/resource/SourceControl.h"
#include "vykSys/log/DebugLog.h"

namespace vyk {

namespace {

constexpr uint32_t kResourceVersion = 0;
constexpr uint32_t kSymbolMapVersion = 0;
constexpr const char* kTemporarySuffix = ".tmp";

// Gathering the names and writing the chunks both rely on this test. If they disagreed, a chunk
// could ask for a name the table was not given.
bool HasData(const StreamLoader::RecordVariant& variant)
{
    return variant.data.Size() > 0;
}

bool AnyVariantHasData(const StreamLoader::ResourceRecord& record)
{
    for (const StreamLoader::RecordVariant& variant : record.Variants()) {
        if (HasData(variant))
            return true;
    }
    return false;
}

} // namespace

void BigFileOut::AddRoot(StreamLoader::ResourceRecord* record)
{
    for (StreamLoader::ResourceRecord* root : m_roots) {
        if (root == record)
            return;
    }
    m_roots.Add(record);
}

void BigFileOut::RemoveRoot(StreamLoader::ResourceRecord* record)
{
    m_roots.RemoveEvery(record);
}

// A depth-first walk with its own stack, so that long dependency chains do not deepen the call
// stack. A record joins the order once its dependencies have been visited: if A depends on B and
// C, and B on C, root A gives C, B, A.
Array<StreamLoader::ResourceRecord*> BigFileOut::WriteOrder() const
{
    using Record = StreamLoader::ResourceRecord;
    // A record on the walk's stack and the next of its dependencies to visit.
    struct Visit {
        Record* record;
        int32_t next;
    };
    Array<Record*> order(AllocKind::Misc);
    Array<Record*> marked(AllocKind::Misc);
    Array<Visit> stack(AllocKind::Misc);
    auto enter = [&](Record* record) {
        if (record->visitMark)
            return;
        // Marked on entry rather than on leaving, so a record met again while still on the stack
        // is skipped and a dependency cycle ends.
        record->visitMark = 1;
        marked.Add(record);
        // A record without data is not walked, so its dependencies are written only if another
        // path or root reaches them.
        if (AnyVariantHasData(*record))
            stack.Add({record, 0});
    };
    for (Record* root : m_roots) {
        enter(root);
        while (!stack.IsEmpty()) {
            Visit& top = stack.Last();
            if (top.next < top.record->Dependencies().Count()) {
                // The index is advanced before enter runs, because adding to the stack may move
                // its storage and leave top dangling; top is not used again in this round.
                enter(top.record->Dependencies()[top.next++]);
                continue;
            }
            order.Add(top.record);
            stack.RemoveLast();
        }
    }
    // The marks live in the records themselves; left set, they would make the next walk skip these
    // records.
    for (Record* record : marked)
        record->visitMark = 0;
    return order;
}

bool BigFileOut::Write() const
{
    FileSystem* fileSystem = FileSystem::Default();
    if (!fileSystem) {
        DebugPrint("BigFileOut::Write: no file system to write '%s'\n", m_fileName.CText());
        return false;
    }
    // The client works on host files: a name in the data folder is checked out as the file it names,
    // not as a name relative to the working folder.
    String hostPath;
    if (!CheckoutFile(fileSystem->HostPath(m_fileName, &hostPath) ? hostPath : m_fileName)) {
        DebugPrint("BigFileOut::Write: '%s' is read-only and could not be checked out; it is left as it is\n",
                   m_fileName.CText());
        return false;
    }

    const Array<StreamLoader::ResourceRecord*> order = WriteOrder();
    // Every name the file uses, the locales first. The variant names are listed with each resource as
    // well, so that a variant for a locale the manager does not list still finds its name in the list.
    SymbolTable names;
    if (const ResourceManager* resources = ResourceManager::Instance()) {
        for (const Symbol& locale : resources->GetLocales())
            names.IndexOf(locale);
    }
    for (const StreamLoader::ResourceRecord* record : order) {
        names.IndexOf(record->Name());
        for (const StreamLoader::RecordVariant& variant : record->Variants()) {
            if (!HasData(variant))
                continue;
            names.IndexOf(variant.variantName);
            variant.symbols.AddAllTo(names);
        }
    }

    const String temporary = m_fileName + kTemporarySuffix;
    bool ok = false;
    {
        // The inner block ends the output's life before the temporary file is renamed or deleted
        // below.
        bool opened = false;
        FileChunkOutput output(temporary, ChunkOutput::kBinary, &opened);
        output.BeginChunk(StreamLoader::kChunkFileId, StreamLoader::kBigFileVersion);
        ok = opened && names.Write(output);
        for (const StreamLoader::ResourceRecord* record : order) {
            for (const StreamLoader::RecordVariant& variant : record->Variants()) {
                if (ok && HasData(variant))
                    ok = WriteResource(output, names, *record, variant);
            }
        }
        output.EndChunk();
        // Finish stands first so that it runs even when an earlier step failed.
        ok = output.Finish() && ok;
    }
    // The new contents reach the target only here, so an earlier failure leaves its old contents
    // in place.
    if (ok && !fileSystem->Rename(temporary, m_fileName)) {
        DebugPrint("BigFileOut::Write: could not replace '%s' by the file written\n", m_fileName.CText());
        ok = false;
    }
    if (!ok) {
        fileSystem->Delete(temporary);
        DebugPrint("BigFileOut::Write: '%s' was not written\n", m_fileName.CText());
    }
    return ok;
}

// Writes one variant as a chunk: the indexes of its record and variant names, a nested list of its
// symbols, the data size, padding and the data.
bool BigFileOut::WriteResource(FileChunkOutput& output, const SymbolTable& names,
                               const StreamLoader::ResourceRecord& record, const StreamLoader::RecordVariant& variant)
{
    const int32_t count = variant.symbols.Count();
    // Checked before the chunk is begun, so that a refusal leaves no chunk half written. The count
    // has to fit the 16-bit field below.
    if (count > SymbolTable::kMaxWritten) {
        DebugPrint("BigFileOut::Write: '%s' uses %d names, more than a symbol map can hold, in '%s'\n",
                   record.Name().CText(), count, output.Name());
        return false;
    }
    output.BeginChunk(record.Loader()->TypeId(), kResourceVersion);
    output.WriteInt16(static_cast<int16_t>(names.Find(record.Name())));
    output.WriteInt16(static_cast<int16_t>(names.Find(variant.variantName)));
    output.BeginChunk(StreamLoader::kSymbolListId, kSymbolMapVersion);
    output.WriteInt16(static_cast<int16_t>(count));
    output.WriteInt16(0);
    // Entry i holds the file-wide index of the variant's own symbol i, which lets the data keep
    // its local symbol numbers.
    for (int32_t i = 0; i < count; ++i)
        output.WriteInt16(static_cast<int16_t>(names.Find(variant.symbols.SymbolAt(i))));
    output.EndChunk();
    output.WriteInt32(static_cast<int32_t>(variant.data.Size()));
    static const uint8_t kPadding[kDataAlignment] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // Brings the data to a multiple of kDataAlignment in the file. With an alignment of 16,
    // position 40 gets 8 bytes, and the outer remainder makes position 48 get 0 instead of 16. The
    // size written above does not include this padding.
    output.WriteBytes(kPadding, (kDataAlignment - output.Tell() % kDataAlignment) % kDataAlignment);
    output.WriteBuffer(variant.data);
    return output.EndChunk();
}

} // namespace vyk
