/*
 * Turns a region database into its chunked file and back, and works out the paths for saving,
 * backups and planning files. Writing first gathers names into m_symbols, because chunks refer to
 * names by their position in that table, and Save builds the file in memory before touching the
 * disk. Reading is a state machine: ReadStep handles one sub-chunk at a time and hands the
 * packages chunk to RegionPackagesReader. RegionDBaseLoaderContext drives those steps in time
 * slices and leaves the region in the loader's map for Take. Damage inside a sub-chunk is counted
 * and reported, and reading goes on where it can.
 */
#include "vykScene/region/RegionFile.h"

#include "vykApp/frame/GameBase.h"
#include "vykFile/chunk/ChunkHeader.h"
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/MemChunkOutput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/chunk/ResourceOutput.h"
#include "vykFile/chunk/SymbolTable.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileChunkOutput.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykScene/bigfile/BigFile.h"
#include "vykScene/creature/RegionDBase.h"
#include "vykScene/region/OriginTable.h"
#include "vykScene/region/RegionDemoData.h"
#include "vykScene/region/RegionManager.h"
#include "vykScene/template/ActorData.h"
#include "vykScene/template/ScriptIdentifier.h"
#include "vykScene/world/CellGroup.h"
#include "vykScript/core/ScriptManager.h"
#include "vykScript/package/PackageBinaryLoader.h"
#include "vykScript/package/PackageSourceLoader.h"
#include "vykScript/runtime/Package.h"
#include "vykScript/source/PackageSource.h"
#include "vykSys/debug/Options.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/time/Timer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

using namespace regionfile;

namespace {

// The text of a position of the table; false (nothing changed) for a position outside it.
bool NameAt(const vyk::SymbolTable& table, int32_t position, vyk::String& out)
{
    // Positions come from the file as signed 16-bit values, so a damaged one may be negative as
    // well as too large.
    if (position < 0 || position >= table.Count())
        return false;
    out = vyk::String::FromSymbol(table.SymbolAt(position));
    return true;
}

// The cast to int16 keeps the position only because Writable has refused a table with too many
// names before Write asks for one.
int16_t PositionIn(vyk::SymbolTable& table, const vyk::String& name)
{
    return int16_t(table.IndexOf(vyk::Symbol::FromString(name)));
}

// Whether the names form of a "symlist" payload holds every name it counts, each with its NUL.
bool SymbolListComplete(const vyk::DataBuffer& payload)
{
    // The count is the first two bytes, low byte first, and the names start at byte 4. With a
    // count of 2 and the names "ab" and "c", the scan goes from 4 to the NUL at 6, from 7 to the
    // NUL at 8, and ends at 9. Cut to 8 bytes, the same payload runs out while looking for the
    // second NUL and is incomplete.
    const uint8_t* bytes = payload.Data();
    const uint32_t length = payload.Size();
    if (length < 4)
        return false;
    const uint32_t count = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
    uint32_t position = 4;
    for (uint32_t name = 0; name < count; ++name) {
        while (position < length && bytes[position] != 0)
            ++position;
        if (position >= length)
            return false;
        ++position;
    }
    return true;
}

// Despite the constant's name, this switch permits saving: RegionSavingSuppressed refuses a save
// while the game is quitting only when the switch is absent.
const char* const kSavingOff = "-scriptimport";

} // namespace

// ----------------------------------------------------------------------------------------------------
// Writing.

void RegionDBase::CollectSymbols(vyk::SymbolTable& table) const
{
    // Gathers the names that Write refers to by position: types, packages and their imports, the
    // region and its cell groups. Actor names are not gathered here, as each actor goes out as a
    // self-contained record. A name missed here would join the table only after the table had been
    // written, and its position would mean nothing to a reader.
    for (const auto& group : m_typeGroups) {
        if (group.second)
            table.IndexOf(vyk::Symbol::FromString(group.first));
    }
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    for (const vyk::RefCountPtr<vyk::Package>& package : packages) {
        if (!scripts || !package)
            continue;
        table.IndexOf(vyk::Symbol::FromString(scripts->Names().GetName(package->Name())));
        for (const vyk::RefCountPtr<vyk::Package>& imported : package->Imports())
            table.IndexOf(vyk::Symbol::FromString(scripts->Names().GetName(imported->Name())));
    }
    table.IndexOf(vyk::Symbol::FromString(m_name));
    for (const CellGroupEntry& entry : cellGroups)
        table.IndexOf(vyk::Symbol::FromString(entry.name));
}

bool RegionDBase::Writable() const
{
    // Finds the first count that would not fit its 16-bit field. It must run after CollectSymbols,
    // since that call can still enlarge the table, and before the first chunk is begun, so that a
    // refusal leaves the output untouched.
    const char* what = nullptr;
    int32_t count = 0;
    if (m_symbols.Count() > vyk::SymbolTable::kMaxWritten) {
        what = "names";
        count = m_symbols.Count();
    } else if (cellGroups.Count() > kMaxCountWritten) {
        what = "cell groups";
        count = cellGroups.Count();
    } else if (packages.Count() > kMaxCountWritten) {
        what = "script packages";
        count = packages.Count();
    } else if (m_origins->Count() > kMaxCountWritten) {
        what = "origin markers";
        count = m_origins->Count();
    }
    if (!what)
        return true;
    DebugPrint("RegionDBase::Write: region '%s' has %d %s, more than a region file holds (%d); nothing is "
               "written\n",
               m_name.CText(), count, what, kMaxCountWritten);
    return false;
}

bool RegionDBase::Write(vyk::ChunkOutput& output, bool binaryPackages)
{
    // Names already in m_symbols stay, so the table only grows from one write to the next, even
    // when the write is then refused.
    CollectSymbols(m_symbols);
    if (!Writable())
        return false;
    output.BeginChunk(kFileId, kFileVersion);
    // The table goes ahead of the region chunk because the reader needs it to resolve the first
    // position it meets, the region's own name.
    m_symbols.WriteIfNotEmpty(output);
    output.BeginChunk(kRegionId, kRegionVersion);
    output.WriteInt16(PositionIn(m_symbols, m_name));
    output.WriteInt16(0);

    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // The same flag picks the loader here and is written before each body, so the reader picks the
    // matching loader.
    vyk::ScriptManager::PackageResLoader* bodyLoader =
        !scripts ? nullptr : binaryPackages ? scripts->BinaryPackageLoader() : scripts->SourcePackageLoader();
    output.BeginChunk(kPackagesId, kPackagesVersion);
    output.WriteInt16(int16_t(packages.Count()));
    for (const vyk::RefCountPtr<vyk::Package>& package : packages) {
        // A missing package or script manager still writes an entry, with an empty name and an
        // empty body, because the count above has already included it.
        const vyk::String name = scripts && package ? scripts->Names().GetName(package->Name()) : vyk::String();
        output.WriteSymbol(vyk::Symbol::FromString(name));
        output.WriteUInt16(binaryPackages ? 1 : 0);
        output.BeginChunk(kPackageBodyId, 0);
        if (bodyLoader && package)
            bodyLoader->GetLoader()->Write(package.Get(), output);
        output.EndChunk();
    }
    output.EndChunk();

    for (const auto& group : m_typeGroups) {
        if (!group.second)
            continue;
        // The records are built before any chunk is begun: the count precedes the actors in the
        // file, and records that come out empty must not be counted.
        vyk::Array<vyk::Array<uint8_t>> payloads(vyk::AllocKind::Region);
        for (const auto& actor : *group.second) {
            // The record owns its data, so it gets a copy and the region's actor keeps its own.
            const vyk::ActorRecord record{actor.second ? std::make_unique<vyk::ActorData>(*actor.second) : nullptr,
                                          group.first, actor.first};
            vyk::Array<uint8_t> payload = vyk::WriteActorRecord(record);
            if (!payload.IsEmpty())
                payloads.Add(std::move(payload));
        }
        // A type of more actors than a chunk's count holds goes on in further chunks of the type.
        int32_t first = 0;
        // With 70000 payloads the chunks hold 32767, 32767 and 4466 actors. The test comes last,
        // so a type whose payload list is empty still gets one chunk, with a count of 0.
        do {
            const int32_t count = std::min(payloads.Count() - first, kMaxCountWritten);
            output.BeginChunk(kEntitiesId, 0);
            output.WriteInt16(PositionIn(m_symbols, group.first));
            output.WriteInt16(int16_t(count));
            for (int32_t i = first; i < first + count; ++i) {
                output.BeginChunk(kEntityId, 0);
                output.WriteBytes(payloads[i].begin(), payloads[i].Count());
                output.EndChunk();
            }
            output.EndChunk();
            first += count;
        } while (first < payloads.Count());
    }

    output.BeginChunk(kCellGroupsId, 0);
    output.WriteInt16(int16_t(cellGroups.Count()));
    for (const CellGroupEntry& entry : cellGroups)
        output.WriteInt16(PositionIn(m_symbols, entry.name));
    output.EndChunk();

    output.BeginChunk(kDemoDataId, 0);
    m_demoData->Write(output);
    output.EndChunk();
    output.BeginChunk(kOriginsId, 0);
    WriteOriginMarkers(output);
    output.EndChunk();

    // These two close the region chunk and then the file chunk around it.
    output.EndChunk();
    output.EndChunk();
    return true;
}

// ----------------------------------------------------------------------------------------------------
// Reading.

void RegionDBase::PackagesReaderDeleter::operator()(RegionPackagesReader* reader) const
{
    // Defined here, where the reader's full type is known, so that its destructor runs.
    delete reader;
}

void RegionDBase::ReportBadFile(const char* format, ...)
{
    // Counts a fault and prints it without stopping the read; the caller decides whether to go on.
    // The detail is cut to 255 characters.
    ++m_fileFaults;
    char detail[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof(detail), format, args);
    va_end(args);
    const vyk::String& source = fileName.IsEmpty() ? m_name : fileName;
    DebugPrint("Region file '%s': %s\n", source.CText(), detail);
}

bool RegionDBase::ReadStart(vyk::ResourceInput& input)
{
    // Enters the file chunk and the region chunk and leaves both open on success, for the
    // sub-chunks that follow; ReadStep closes them in its state 3. False means the region cannot
    // be read at all.
    vyk::ChunkHeader header;
    if (!input.ReadHeader(header) || !header.IdEquals(kFileId) || header.version != kFileVersion ||
        !input.EnterChunkHeader(header)) {
        ReportBadFile("not a region file (no \"%s\" chunk of version %u)", kFileId, kFileVersion);
        return false;
    }
    if (!input.ReadHeader(header) || !header.IdEquals(kSymbolsId) || !input.EnterChunkHeader(header)) {
        ReportBadFile("no \"%s\" chunk", kSymbolsId);
        input.LeaveChunk();
        return false;
    }
    // The payload is copied out and its chunk left first, so a damaged list cannot move the
    // input's place in the file. A list cut short is a fault, but the names it does hold are still
    // read.
    const vyk::DataBuffer names = input.ReadChunkData();
    input.LeaveChunk();
    if (!SymbolListComplete(names))
        ReportBadFile("the \"%s\" chunk is cut short", kSymbolsId);
    {
        vyk::MemResourceInput list(names);
        // Names are lowered as they enter the table, which matches the lowering of actor types and
        // names in ReadEntities.
        vyk::DowncaseStringTranslator lower;
        m_symbols.Read(list, &lower, false);
    }
    if (!input.ReadHeader(header) || !header.IdEquals(kRegionId) || header.version != kRegionVersion ||
        !input.EnterChunkHeader(header)) {
        ReportBadFile("no \"%s\" chunk of version %u", kRegionId, kRegionVersion);
        input.LeaveChunk();
        return false;
    }
    const int32_t namePosition = input.ReadInt16();
    input.ReadInt16();
    // A bad name position is only a fault: m_name keeps its earlier text and the rest of the
    // region is still read.
    if (input.Failed() || !NameAt(m_symbols, namePosition, m_name))
        ReportBadFile("the region's name (symbol %d) is not in the symbol table", namePosition);
    return true;
}

void RegionDBase::ReadEntities(vyk::ResourceInput& input, const vyk::ChunkHeader& header)
{
    if (header.version != 0) {
        ReportBadFile("\"%s\" chunk of version %u skipped", kEntitiesId, header.version);
        return;
    }
    // No package has set the id yet, so the region gets a package named after itself before its
    // first actor is added. A packages chunk that comes earlier in the file normally sets the id
    // and makes this step idle.
    if (packageNameId == 0) {
        if (vyk::ScriptManager* scripts = vyk::ScriptManager::Instance()) {
            packageNameId = uint16_t(vyk::ScriptIdentifier(m_name, scripts->Names()).lowerId);
            if (vyk::RefCountPtr<vyk::Package> package = CreateScriptPackage(int32_t(packageNameId)))
                packages.Add(package);
        }
    }
    // The type's position is read only to step over it, because each actor's record carries its
    // own type.
    input.ReadInt16();
    const int32_t count = input.ReadInt16();
    int32_t read = 0;
    // The bytes left are checked as well as the count, so a count larger than the payload ends the
    // loop and is reported below. A negative count reads nothing.
    for (; read < count && input.BytesLeft() > 0; ++read) {
        vyk::ChunkHeader entity;
        if (!input.ReadHeader(entity) || !input.EnterChunkHeader(entity)) {
            ReportBadFile("a damaged \"%s\" chunk header", kEntityId);
            return;
        }
        // The payload is taken whole and the chunk left before anything is judged, so a refused
        // actor costs only itself and the next header is found where it should be.
        const vyk::DataBuffer payload = input.ReadChunkData();
        input.LeaveChunk();
        if (!entity.IdEquals(kEntityId) || entity.version != 0) {
            ReportBadFile("a chunk \"%.8s\" of version %u where an \"%s\" chunk belongs, skipped", entity.id,
                          entity.version, kEntityId);
            continue;
        }
        vyk::ActorRecord record;
        const vyk::String& source = fileName.IsEmpty() ? m_name : fileName;
        // The record and the database report their own refusals.
        if (!vyk::ReadActorRecord(payload.Data(), int32_t(payload.Size()), record, source)) {
            ++m_fileFaults;
            continue;
        }
        record.type.ToLower();
        record.name.ToLower();
        // An empty name back from AddActor means that the region refused the actor.
        if (AddActor(std::move(record)).IsEmpty())
            ++m_fileFaults;
    }
    if (read < count)
        ReportBadFile("an \"%s\" chunk counts %d actors but holds %d", kEntitiesId, count, read);
    else if (input.BytesLeft() > 0)
        ReportBadFile("an \"%s\" chunk holds more than the %d actors it counts", kEntitiesId, count);
}

void RegionDBase::ReadCellGroups(vyk::ResourceInput& input)
{
    const int32_t count = input.ReadInt16();
    // Each group takes two bytes, so a count of 5 with only 8 bytes left is refused before any
    // name is read.
    if (count < 0 || uint32_t(count) * 2 > input.BytesLeft()) {
        ReportBadFile("a \"%s\" chunk counts %d cell groups it cannot hold", kCellGroupsId, count);
        return;
    }
    for (int32_t group = 0; group < count; ++group) {
        const int32_t position = input.ReadInt16();
        vyk::String name;
        if (!NameAt(m_symbols, position, name) || name.IsEmpty()) {
            ReportBadFile("cell group name (symbol %d) is not in the symbol table", position);
            continue;
        }
        // Only the name comes from the file; the entry's second member starts out null.
        cellGroups.Add({name, nullptr});
    }
}

void RegionDBase::ReadSubChunk(vyk::ResourceInput& input)
{
    vyk::ChunkHeader header;
    if (!input.ReadHeader(header) || !input.EnterChunkHeader(header)) {
        ReportBadFile("a damaged chunk header inside \"%s\"", kRegionId);
        // Without a sound header there is no telling where the next chunk starts, so reading goes
        // straight to the closing state.
        m_readState = 3;
        return;
    }
    if (header.IdEquals(kPackagesId)) {
        // The packages chunk stays entered when this returns. ReadStep steps the reader and leaves
        // the chunk once the reader reports that it is finished.
        m_packagesReader.reset(new RegionPackagesReader(*this, input, header.version));
        m_readState = 2;
        return;
    }
    if (header.IdEquals(kEntitiesId)) {
        ReadEntities(input, header);
    } else if (header.IdEquals(kCellGroupsId) || header.IdEquals(kDemoDataId) || header.IdEquals(kOriginsId)) {
        if (header.version != 0) {
            ReportBadFile("\"%.8s\" chunk of version %u skipped", header.id, header.version);
        } else if (header.IdEquals(kCellGroupsId)) {
            ReadCellGroups(input);
        } else if (header.IdEquals(kDemoDataId)) {
            m_demoData->Read(input);
        } else {
            ReadOriginMarkers(input);
        }
    }
    // The failure is cleared so that one short chunk does not make the following chunks look short
    // too. Leaving the chunk then moves on to the next one, whatever was left unread; a chunk with
    // an unknown id is passed over in the same way.
    if (input.Failed()) {
        ReportBadFile("the \"%.8s\" chunk is cut short", header.id);
        input.ClearFailed();
    }
    input.LeaveChunk();
}

bool RegionDBase::ReadStep(vyk::ResourceInput& input)
{
    // State 0 opens the file, 1 takes the next sub-chunk, 2 steps the packages reader, 3 closes
    // the two outer chunks and 4 is the end. The result is false only when there is nothing more
    // to do, so state 3 still returns true and the call after it returns false.
    switch (m_readState) {
    case 0:
        m_fileFaults = 0;
        m_readState = ReadStart(input) ? 1 : 4;
        if (m_readState == 4)
            input.LeaveChunk();
        return m_readState != 4;
    case 1:
        if (input.BytesLeft() == 0)
            m_readState = 3;
        else
            ReadSubChunk(input);
        return true;
    case 2:
        if (m_packagesReader->Step()) {
            input.LeaveChunk();
            m_packagesReader.reset();
            m_readState = 1;
        }
        return true;
    case 3:
        input.LeaveChunk();
        input.LeaveChunk();
        m_readState = 4;
        return true;
    default:
        return false;
    }
}

void RegionDBase::ReadAll(vyk::ResourceInput& input)
{
    // Reads to the end in one go, without the time slices that the bigfile loader uses.
    while (ReadStep(input)) {
    }
}

// ----------------------------------------------------------------------------------------------------
// The packages chunk.

RegionPackagesReader::RegionPackagesReader(RegionDBase& region, vyk::ResourceInput& input, uint32_t version)
    : m_region(region), m_input(input), m_symbols(input.GetSymbolTable()), m_packageNameId(&region.packageNameId),
      m_version(int32_t(version > 0x7FFFFFFF ? 0x7FFFFFFF : version))
{
}

RegionPackagesReader::~RegionPackagesReader() = default;

void RegionPackagesReader::AddPackage(vyk::Package* package)
{
    // Null means the body gave no package, and nothing is added.
    if (!package)
        return;
    m_region.packages.Add(vyk::RefCountPtr<vyk::Package>(package));
    // Clears bit 0 of the source's flags and keeps the others.
    if (vyk::PackageSource* source = package->GetSource())
        source->SetFlags(source->Flags() & ~1);
}

void RegionPackagesReader::StartPackage()
{
    // Counted before anything can fail, so each way out of this method has used up one package.
    --m_left;
    const int32_t position = m_input.ReadInt16();
    vyk::String name;
    if (m_input.Failed() || !m_symbols || !NameAt(*m_symbols, position, name)) {
        m_region.ReportBadFile("package name (symbol %d) is not in the symbol table; the packages are skipped",
                               position);
        // Going to kPreload rather than kDone still preloads the resources of the packages already
        // read.
        m_state = kPreload;
        return;
    }
    vyk::ScriptManager* scripts = vyk::ScriptManager::Instance();
    // Each package overwrites the id, so the last one read decides it.
    if (scripts)
        *m_packageNameId = uint16_t(vyk::ScriptIdentifier(name, scripts->Names()).lowerId);
    // Before version 3 an entry is only its name position. The state stays kNextPackage, so the
    // next step goes on with the following name.
    if (m_version < int32_t(kPackageBodiesVersion))
        return;
    // Version 3 has bodies but no flag, and they are read as source; version 4 reads the flag
    // first.
    const bool binary = m_version >= int32_t(kPackagesVersion) && m_input.ReadInt16() != 0;
    m_input.SetSymbolTableShared(m_symbols);
    vyk::ChunkHeader header;
    if (!m_input.ReadHeader(header) || !m_input.EnterChunkHeader(header)) {
        m_region.ReportBadFile("package '%s' has no body", name.CText());
        m_state = kPreload;
        return;
    }
    m_name = vyk::Symbol::FromString(name);
    vyk::ScriptManager::PackageResLoader* loader =
        !scripts ? nullptr : binary ? scripts->BinaryPackageLoader() : scripts->SourcePackageLoader();
    if (!loader) {
        // Leaving the body unread puts the input at the next package's entry, so a missing loader
        // costs only this package.
        m_input.LeaveChunk();
        return;
    }
    // A source body loads within this one call. A binary body gets a context that Step advances,
    // and its chunk stays entered until kBinaryDone.
    if (!binary) {
        AddPackage(static_cast<vyk::PackageSourceLoader*>(loader->GetLoader())->Load(m_input, m_name));
        m_input.LeaveChunk();
        return;
    }
    m_binary.reset(loader->GetLoader()->CreateContext(m_input, m_name));
    if (!m_binary) {
        m_input.LeaveChunk();
        return;
    }
    m_state = kBinaryBody;
}

bool RegionPackagesReader::Step()
{
    switch (m_state) {
    case kStart:
        m_left = m_input.ReadInt16();
        // Each entry takes at least the two bytes of its name position, so 5 packages need at
        // least 10 bytes.
        if (m_left < 0 || uint32_t(m_left) * 2 > m_input.BytesLeft()) {
            m_region.ReportBadFile("a \"%s\" chunk counts %d packages it cannot hold", kPackagesId, m_left);
            m_state = kPreload;
        } else {
            m_state = kNextPackage;
        }
        return false;
    case kNextPackage:
        if (m_left <= 0)
            m_state = kPreload;
        else
            StartPackage();
        return false;
    case kBinaryBody:
        // One step of the body for each call, so a large package can spread over several time
        // slices.
        if (m_binary->Step() == vyk::ResourceLoaderContext::kDone)
            m_state = kBinaryDone;
        return false;
    case kBinaryDone:
        AddPackage(static_cast<vyk::Package*>(m_binary->GetResult()));
        // The context is dropped before the chunk is left, as it was made on this same input.
        m_binary.reset();
        m_input.LeaveChunk();
        m_state = kNextPackage;
        return false;
    case kPreload:
        // Runs once all packages are in the region, because the types they define name the
        // resources to load.
        m_region.PreloadScriptResources();
        m_state = kDone;
        return true;
    default:
        return true;
    }
}

// ----------------------------------------------------------------------------------------------------
// The bigfile loader.

RegionDBaseLoader* RegionDBaseLoader::s_instance = nullptr;

RegionDBaseLoader::RegionDBaseLoader() : vyk::ResourceLoader(kTypeId) {}

RegionDBaseLoader::~RegionDBaseLoader()
{
    // A loader made apart from Create must not clear the pointer to the shared one.
    if (s_instance == this)
        s_instance = nullptr;
}

void RegionDBaseLoader::Create()
{
    if (!s_instance)
        s_instance = new RegionDBaseLoader();
}

void RegionDBaseLoader::Destroy()
{
    delete s_instance;
    s_instance = nullptr;
}

vyk::ResourceLoaderContext* RegionDBaseLoader::CreateContext(vyk::ResourceInput& input, const vyk::Symbol& name)
{
    return new RegionDBaseLoaderContext(input, name, *this);
}

RegionDBase* RegionDBaseLoader::Take(const vyk::String& name)
{
    auto found = m_regions.Find(name);
    if (found == m_regions.end())
        return nullptr;
    // Released before the entry is erased; otherwise erasing it would destroy the region being
    // handed out.
    RegionDBase* region = found->second.release();
    m_regions.Erase(found);
    return region;
}

void RegionDBaseLoader::Put(const vyk::String& name, std::unique_ptr<RegionDBase> region)
{
    m_regions[name] = std::move(region);
}

RegionDBaseLoaderContext::RegionDBaseLoaderContext(vyk::ResourceInput& input, const vyk::Symbol& name,
                                                   RegionDBaseLoader& loader)
    : m_input(input), m_name(name), m_loader(loader)
{
}

RegionDBaseLoaderContext::~RegionDBaseLoaderContext() = default;

int32_t RegionDBaseLoaderContext::Step()
{
    const vyk::String name = vyk::String::FromSymbol(m_name);
    switch (m_state) {
    case kCheckRegistry:
        // A region of this name already waiting in the map is kept, and the file is not read
        // again.
        m_state = m_loader.Holds(name) ? kDone : kWaitForData;
        break;
    case kWaitForData:
        // Parsing starts only when the rest of the file is available, so ReadStep never has to
        // wait in the middle of a chunk.
        if (uint32_t(m_input.GetAvailable()) < m_input.BytesLeft())
            return ResourceLoaderContext::kWaiting;
        m_state = kCreate;
        break;
    case kCreate:
        m_region.reset(new RegionDBase());
        m_region->fileName = name;
        m_state = kParse;
        break;
    case kParse: {
        const uint32_t start = ReadCycleCounter();
        // Time is checked only between steps, so a single long step can overrun the slice. The
        // inner break ends this loop alone; registering happens on the next call.
        while (ElapsedMicroseconds(start) < kSliceMicroseconds) {
            if (!m_region->ReadStep(m_input)) {
                m_state = kRegister;
                break;
            }
        }
        break;
    }
    case kRegister:
        // Ownership moves to the map here. Faults met while reading do not keep the region out of
        // it.
        m_loader.Put(name, std::move(m_region));
        m_state = kDone;
        break;
    default:
        break;
    }
    return m_state == kDone ? int32_t(ResourceLoaderContext::kDone) : int32_t(kMoreWork);
}

// ----------------------------------------------------------------------------------------------------
// File names, saving.

vyk::String PlanFileName(const vyk::String& regionName)
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    vyk::String path = resources ? resources->ResolvePath(vyk::kResourceRegion, regionName) : regionName;
    // Both extensions have four characters, so "a.rgn" becomes "a.pln". A path without ".rgn" is
    // returned unchanged, and without a resource manager the region name serves as the path.
    const uint32_t found = path.FindCText(".rgn", 0);
    if (found != vyk::String::kNotFound)
        path.ReplaceCText(found, 4, ".pln");
    return path;
}

bool RegionSavingSuppressed()
{
    const vyk::GameBase* game = vyk::GameBase::Instance();
    if (game && game->IsQuitting() && !Args::HasSwitch(vyk::String::FromText(kSavingOff)))
        return true;
    // These three hold at any time, quitting or not, and the command-line switch does not lift
    // them.
    return vyk::RegionManager::NoRegionSwitch() || vyk::BigFile::RecordingEnabled() || vyk::BigFile::LoadingEnabled();
}

bool RegionDBase::Save(const vyk::String& path)
{
    if (RegionSavingSuppressed())
        return false;
    // Written whole before the file is opened: a region the format cannot hold leaves the file as it was.
    vyk::MemChunkOutput memory(vyk::ChunkOutput::kBinary, 4096, vyk::AllocKind::Region);
    {
        // The wrapper shares m_symbols with Write, so names written as symbols use the same table
        // as the positions. Its block ends before the memory is read below.
        vyk::ResourceOutput output(&memory, &m_symbols);
        if (!Write(output, false))
            return false;
    }
    bool opened = false;
    {
        vyk::FileChunkOutput file(path, vyk::ChunkOutput::kBinary, &opened);
        if (opened) {
            file.WriteBuffer(memory.Written());
            // From here the flag means that the file was also finished, so a failed write is
            // returned as false and gets the same message as a failed open.
            opened = file.Finish();
        }
    }
    if (!opened)
        DebugPrint("Unable to open region file for writing\nfilename is %s\n", path.CText());
    return opened;
}

void SaveRegionDatabase(RegionDBase& region)
{
    if (region.Name().IsEmpty() || RegionSavingSuppressed())
        return;
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    const vyk::String path = resources ? resources->ResolvePath(vyk::kResourceRegion, region.Name()) : vyk::String();
    // An empty path is a name the resource manager refused: one that would lead out of the data tree.
    if (path.IsEmpty())
        return;
    // The mark is cleared only after a successful save, so after a failed one NeedsSave still asks
    // for another.
    if (region.Save(path))
        region.modified = false;
}

bool RegionDBase::NeedsSave() const
{
    // Scripts can fall out of date without the region being marked as modified, so both are asked.
    return modified || !ScriptsUpToDate();
}

void RegionDBase::Backup(BackupHook hook, const vyk::String& suffix)
{
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    const vyk::String path = resources ? resources->ResolvePath(vyk::kResourceRegion, m_name) : vyk::String();
    if (path.IsEmpty())
        return;
    // The suffix only lengthens the file's name: a separator in it would put the backup elsewhere.
    if (suffix.FindFirstOfCText("/\\", 0) != vyk::String::kNotFound) {
        DebugPrint("RegionDBase::Backup: refused suffix '%s' of region '%s'\n", suffix.CText(), m_name.CText());
        return;
    }
    // The path is split after its last separator. For "data/region/a.rgn" the separator is at 11
    // and the split at 12, so with the suffix ".1" the backup becomes
    // "data/region/region_backups/a.rgn.1". A path without a separator splits at 0.
    const uint32_t separator = path.FindLastOfCText("/\\", path.Length());
    const uint32_t split = separator == vyk::String::kNotFound ? 0 : separator + 1;
    vyk::String directory = vyk::String::Substring(path, 0, split);
    directory.AppendCText("region_backups/");
    vyk::String backup = directory;
    backup += vyk::String::Substring(path, split, path.Length() - split);
    backup += suffix;
    if (hook)
        hook(directory, backup);
    // Checked after the hook has run, on the very path to be saved. The path must start with the
    // directory, be longer than it and have no ".." after it, so even a file name with two dots in
    // a row is refused.
    const bool inside = backup.Length() > directory.Length() && backup.CompareAt(0, directory.Length(), directory.CText()) == 0 &&
                        backup.FindCText("..", directory.Length()) == vyk::String::kNotFound;
    if (!inside) {
        DebugPrint("RegionDBase::Backup: refused backup path '%s' outside '%s'\n", backup.CText(), directory.CText());
        return;
    }
    // Save leaves the modified mark alone, so a backup does not count as saving the region itself.
    Save(backup);
}

vyk::FileTime RegionDBase::CheckCellGroups() const
{
    vyk::FileTime newest;
    vyk::ResourceManager* resources = vyk::ResourceManager::Instance();
    vyk::FileSystem* files = vyk::FileSystem::Default();
    if (!resources || !files)
        return newest;
    for (const CellGroupEntry& entry : cellGroups) {
        const vyk::String path = resources->ResolvePath(vyk::kResourceCellGroup, entry.name);
        vyk::FileTime time;
        // A group whose file is missing is reported and left out; the others still count towards
        // the newest time.
        if (path.IsEmpty() || !files->FileExists(path) || !files->GetFileTime(path, &time)) {
            DebugPrint("Region %s claims to have a cell group named %s, but it does not appear to exist.",
                       m_name.CText(), entry.name.CText());
            continue;
        }
        // Packs the date with larger units in higher bits, so comparing two numbers compares the
        // dates. A step of one day adds 2 to the power 32, which outweighs any difference in
        // seconds.
        const auto key = [](const vyk::FileTime& t) {
            return (uint64_t(t.year) << 48) | (uint64_t(t.month) << 40) | (uint64_t(t.day) << 32) | t.seconds;
        };
        if (key(time) > key(newest))
            newest = time;
    }
    return newest;
}

// ----------------------------------------------------------------------------------------------------
// Planning files.

void PlanFile::Read(PlanReaders& graph, vyk::ResourceInput& input, std::unique_ptr<PlanRecord>& nodes,
                    std::unique_ptr<PlanRecord>& blocks)
{
    vyk::ChunkHeader header;
    if (!input.ReadHeader(header) || !header.IdEquals(kInfoId) || header.version != kInfoVersion ||
        !input.EnterChunkHeader(header))
        return;
    while (input.BytesLeft() > 0) {
        vyk::ChunkHeader sub;
        if (!input.ReadHeader(sub) || !input.EnterChunkHeader(sub))
            break;
        // The slot stays null for a chunk of another kind, which is then left unread. A slot whose
        // chunk never appears keeps what the caller had in it.
        std::unique_ptr<PlanRecord>* slot = sub.IdEquals(kNodesId) ? &nodes : sub.IdEquals(kBlocksId) ? &blocks : nullptr;
        if (slot) {
            std::unique_ptr<PlanRecord> record = slot == &nodes ? graph.ReadNodes(input, sub.version)
                                                                          : graph.ReadBlocks(input, sub.version);
            // An invalid record is dropped here but still assigned below, so it empties the slot
            // instead of leaving an older record there.
            if (record && !record->Valid())
                record.reset();
            *slot = std::move(record);
        }
        // Leaves the chunk however much of it the reader took, so the next header is read from the
        // right place.
        input.LeaveChunk();
    }
    input.LeaveChunk();
}

std::unique_ptr<vyk::MemResourceInput> OpenFileAsInput(const vyk::String& path)
{
    vyk::FileSystem* files = vyk::FileSystem::Default();
    if (!files)
        return nullptr;
    std::unique_ptr<vyk::File> file(files->Open(path, vyk::File::kRead));
    if (!file)
        return nullptr;
    const int32_t size = file->ReadableSize();
    if (size <= 0)
        return nullptr;
    vyk::Array<uint8_t> bytes(vyk::AllocKind::VykFile);
    vyk::ResizeArray(bytes, size);
    // A short read counts as failure, so a caller never gets part of a file.
    if (file->Read(size, bytes.begin()) != size)
        return nullptr;
    return std::make_unique<vyk::MemResourceInput>(bytes.begin(), size);
}
