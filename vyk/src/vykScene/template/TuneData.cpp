/*
 * Hands over a class's tune image by one of two routes, chosen on each request by whether bigfile
 * loading is on. On the loading route the resource system calls Load beforehand, which parses a
 * stored record into the map, and a later Release takes it out again. On the other route the
 * values are gathered along the chain of parent tunes, laid out as an image by the etemplate
 * headers and, while recording, written in the form that Load reads back. Both routes end by
 * detaching the image from its record, so the caller alone owns it.
 */
#include "vykScene/template/TuneData.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceBuild.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/template/EtemplateHeader.h"
#include "vykScene/template/EtpFile.h"
#include "vykScene/template/ValueList.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>

namespace vyk {

namespace {

// The fewest bytes one stored reference takes (its kind and the zero byte of an empty name), and one
// stored fix-up: a count above what the rest of the chunk could hold is a damaged record.
constexpr uint32_t kLeastReferenceBytes = 5;
constexpr uint32_t kFixupBytes = 8;

// Reads the template's ".tun" value file, when it has one, into the values: the payload of its first
// chunk is a value list.
void ReadTuneValues(const String& templateName, TemplateValues& values)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    if (!resources || !files)
        return;
    const String path = resources->ResolvePath(kResourceTuneData, templateName);
    Array<uint8_t> bytes(AllocKind::TqCommon);
    // A template without a value file is normal: nothing is printed and the values stay as they
    // were.
    if (path.IsEmpty() || !files->FileExists(path) || !files->ReadFile(path, bytes))
        return;
    // The result can be ignored because the reader prints its own message, and the entries read
    // before a cut still count.
    TuneDataLoader::ReadValuesFile(bytes.begin(), bytes.Count(), values, path);
}

// The values of the template's chain into values; chain holds the templates passed on the way here.
void GatherChain(const String& templateName, TemplateValues& values, Array<String>& chain)
{
    // The comparison ignores case, so a parent that names an earlier template in other letters
    // also ends the chain. chain[0], the template first asked for, exists here and in the depth
    // message below because neither is reached with an empty chain.
    for (const String& passed : chain) {
        if (passed.CompareNoCase(templateName) == 0) {
            DebugPrint("TuneDataLoader: the parent tunes of '%s' return to '%s'; the chain ends there\n",
                       chain[0].CText(), templateName.CText());
            return;
        }
    }
    if (chain.Count() >= TuneDataLoader::kMostParentTunes) {
        DebugPrint("TuneDataLoader: the parent tunes of '%s' go deeper than %d; the chain ends at '%s'\n",
                   chain[0].CText(), TuneDataLoader::kMostParentTunes, templateName.CText());
        return;
    }
    // Added before the parent is followed, so that a template naming itself as its parent is
    // caught on the next call.
    chain.Add(templateName);

    EtpFile etp;
    EtpFile::Load(templateName, etp);
    TemplateValues parent;
    // The parents' values go into a map of their own, since they are to lie below this template's.
    // The recursion fills it from the far end: if the grandparent sets x=1 and y=1, the parent y=2
    // and this template z=3, parent comes back as x=1, y=2 and the result is x=1, y=2, z=3.
    if (!etp.parentTune.IsEmpty())
        GatherChain(etp.parentTune, parent, chain);
    ReadTuneValues(templateName, values);
    if (parent.Count() != 0)
        OverlayValues(parent, values);
}

} // namespace

TuneData::Image TuneData::AllocateImage(uint32_t size)
{
    if (size == 0)
        return Image();
    return Image(static_cast<uint8_t*>(::operator new(size, AllocKind::TqCommon)));
}

bool TuneData::Read(ResourceInput& input, TuneData& record)
{
    const uint32_t size = input.ReadUInt32();
    // The size is checked before it is used for an allocation, so a damaged number cannot ask for
    // more memory than the chunk has bytes.
    if (input.Failed() || size > input.BytesLeft())
        return false;
    record.size = size;
    record.image = AllocateImage(size);
    input.Read(record.image.get(), size);

    const uint32_t referenceCount = input.ReadUInt32();
    // Dividing the bytes left avoids the overflow that multiplying the count could bring. With 12
    // bytes left at most 2 references pass, as 12 / 5 is 2. It is only a lower bound on their
    // size, so each reference is still checked for failure as it is read.
    if (input.Failed() || referenceCount > input.BytesLeft() / kLeastReferenceBytes)
        return false;
    for (uint32_t i = 0; i < referenceCount; ++i) {
        ResourceReference reference;
        reference.kind = input.ReadUInt32();
        input.ReadString(reference.name);
        if (input.Failed())
            return false;
        record.references.Add(reference);
    }

    const uint32_t fixupCount = input.ReadUInt32();
    if (input.Failed() || fixupCount > input.BytesLeft() / kFixupBytes)
        return false;
    for (uint32_t i = 0; i < fixupCount; ++i) {
        PointerFixup fixup;
        fixup.at = input.ReadInt32();
        fixup.target = input.ReadInt32();
        if (input.Failed())
            return false;
        record.fixups.Add(fixup);
    }
    // Relocation waits until the last fix-up has been read, so a record that is cut returns false
    // with its pointer words still in stored form.
    ApplyPointerFixups(record.image.get(), int32_t(size), record.fixups);
    return true;
}

void TuneData::Write(ChunkOutput& output, const TuneData& record)
{
    output.WriteUInt32(record.size);
    output.WriteBytes(record.image.get(), int32_t(record.size));
    output.WriteUInt32(uint32_t(record.references.Count()));
    for (const ResourceReference& reference : record.references) {
        output.WriteUInt32(reference.kind);
        output.WriteString(reference.name);
    }
    output.WriteUInt32(uint32_t(record.fixups.Count()));
    for (const PointerFixup& fixup : record.fixups) {
        output.WriteInt32(fixup.at);
        output.WriteInt32(fixup.target);
    }
}

TuneDataLoader::TuneDataLoader() : ResourceLoader(kTypeId)
{
}

TuneDataLoader::~TuneDataLoader()
{
    // A virtual call made in a destructor stays in this class, so an override of FreeAll in a
    // derived loader is not reached from here.
    FreeAll();
}

RefCount* TuneDataLoader::Load(ResourceInput& input, const Symbol& name)
{
    const String className = String::FromSymbol(name);
    // The first record of a name wins: a second one is dropped without its payload being read.
    // Once Release has taken a record its name is free, and a later Load can register it anew.
    if (m_records.Contains(className))
        return nullptr;
    auto* record = new TuneData;
    if (!TuneData::Read(input, *record)) {
        DebugPrint("TuneDataLoader::Load: the tune record of '%s' claims more than its chunk holds\n",
                   className.CText());
        // Nothing was put in the map, so the class counts as not stored and the half-read record
        // goes with its image.
        delete record;
        return nullptr;
    }
    m_records.Insert(className, record);
    return nullptr;
}

void* TuneDataLoader::Release(const String& className, ResourceReferences& references, int32_t* size)
{
    // Set first, so that every way out with a null image reports size 0.
    if (size)
        *size = 0;
    if (BigFile::LoadingEnabled())
        return ReleaseFromBigFile(className, references, size);
    return BuildFromSource(className, references, size);
}

void TuneDataLoader::FreeAll()
{
    // The map holds plain pointers, so clearing it alone would leak the records.
    for (auto& entry : m_records)
        delete entry.second;
    m_records.Clear();
}

const TuneData* TuneDataLoader::Record(const String& className) const
{
    return m_records.FindValue(className, nullptr);
}

void TuneDataLoader::GatherValues(const String& templateName, TemplateValues& values)
{
    Array<String> chain(AllocKind::TqCommon);
    GatherChain(templateName, values, chain);
}

Array<uint8_t> TuneDataLoader::WriteValuesFile(const TemplateValues& values)
{
    const Array<uint8_t> list = WriteValueList(values);
    // The capacity is the payload plus one chunk header, which is all that is written.
    MemChunkOutput output(ChunkOutput::kBinary, list.Count() + int32_t(ChunkHeader::kSize), AllocKind::TqCommon);
    output.BeginChunk(kValuesChunkId, 0);
    output.WriteBytes(list.begin(), list.Count());
    output.EndChunk();
    const DataBuffer written = output.Written();
    Array<uint8_t> bytes(AllocKind::TqCommon);
    const uint8_t* data = written.Data();
    bytes.AddEach(int32_t(written.Size()), [data](int32_t i) { return data[i]; });
    return bytes;
}

bool TuneDataLoader::ReadValuesFile(const uint8_t* bytes, int32_t length, TemplateValues& values,
                                    const String& source)
{
    MemResourceInput input(bytes, length);
    if (!input.EnterNextChunk()) {
        DebugPrint("TuneDataLoader: the tune values file '%s' holds no chunk\n", source.CText());
        return false;
    }
    // An empty payload is a valid list: it adds no values and answers true.
    const DataBuffer payload = input.ReadChunkData();
    return ReadValueList(payload.Data(), int32_t(payload.Size()), values, source);
}

void* TuneDataLoader::ReleaseFromBigFile(const String& className, ResourceReferences& references, int32_t* size)
{
    auto found = m_records.Find(className);
    if (found == m_records.end())
        return nullptr;
    TuneData* record = found->second;
    // Erasing the entry only drops the pointer; the record lives on until it is deleted below.
    // From here on another request for the class answers null.
    m_records.Erase(found);
    references = record->references;
    if (size)
        *size = int32_t(record->size);
    // The image must be released before the record is deleted, otherwise the record's deleter
    // would free the block being returned.
    void* image = record->image.release();
    delete record;
    return image;
}

void* TuneDataLoader::BuildFromSource(const String& className, ResourceReferences& references, int32_t* size)
{
    EtemplateHeader* headers = EtemplateHeader::Instance();
    if (!headers) {
        DebugPrint("TuneDataLoader::Release: no etemplate headers to build the tune data of '%s' from\n",
                   className.CText());
        return nullptr;
    }
    TemplateValues values;
    GatherValues(className, values);
    TuneData record;
    const StructImage built =
        headers->BuildImage(headers->TunePath(className), values, &record.references, false, &record.fixups);
    // The caller's list is replaced even when no image was built. Without etemplate headers, by
    // contrast, it is left as it was.
    references = record.references;
    if (built.IsNull())
        return nullptr;
    record.size = uint32_t(built.Size());
    // The built image belongs to a local object, so its bytes are copied into a block the caller
    // can free with operator delete.
    record.image = TuneData::AllocateImage(record.size);
    std::memcpy(record.image.get(), built.Bytes(), record.size);
    // The record is written while it still owns the image; after the release at the end its
    // pointer is null.
    if (BigFile::RecordingEnabled()) {
        ResourceBuild build(Symbol::FromString(className), this);
        TuneData::Write(*build.GetOutput(), record);
    }
    if (size)
        *size = int32_t(record.size);
    return record.image.release();
}

} // namespace vyk
