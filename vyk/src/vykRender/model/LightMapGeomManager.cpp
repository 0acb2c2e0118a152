/*
 * Turns built lightmap geometry into bytes and back, and puts it onto render data whose vertices
 * still add up to the recorded checksum. Reading goes from ReadDatabase through ReadRecord to
 * ReadPrimGroups, and a record then either enters one of two owning maps or is applied to a loaded
 * model. ReadDatabase must run first on an input: it leaves the cell group records unread and sets
 * the count that ApplyNextCellGroupRecord and ReadCellGroupRecords work down. Applying goes
 * through ApplyRecord whichever way the render data is reached. Writing walks both maps into one
 * buffer, writes it in a single call and empties the database.
 */
#include "vykRender/model/LightMapGeomManager.h"

#include "vykFile/chunk/ResourceInput.h"
#include "vykFile/chunk/MemResourceInput.h"
#include "vykFile/fs/File.h"
#include "vykFile/fs/FileSystem.h"
#include "vykFile/resource/ResourceManager.h"
#include "vykRender/device/RenderObject.h"
#include "vykRender/model/AnimModelInst.h"
#include "vykRender/model/Model.h"
#include "vykRender/model/ModelManager.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/TextTools.h"

#include <bit>
#include <cstring>
#include <memory>

namespace vyk {

static_assert(std::endian::native == std::endian::little, "the .geo file is read in place as little-endian");
static_assert(sizeof(Vec3) == 12 && sizeof(TexCoord) == 8, "positions and coordinates are read in place");

namespace {

using Slot = RenderModelElementIndex;

// The smallest stored record and prim group: their fixed fields.
constexpr uint32_t kMinRecordBytes = 4 * 4 + 4 + 4;
// An empty group takes 8 bytes: a 4-byte index count and two 2-byte sides. Multiplied by a stored
// count, this shows before anything is allocated whether the input could hold that many groups.
constexpr uint32_t kMinPrimGroupBytes = 4 + 2 + 2;

template <typename T>
bool ReadRaw(ResourceInput& input, T& out)
{
    return input.Read(&out, sizeof(T)) == sizeof(T);
}

// count records of T straight into the array's storage; false when the input holds fewer bytes.
template <typename T>
bool ReadRawArray(ResourceInput& input, Array<T>& out, uint32_t count)
{
    // The product is taken in 64 bits so that a huge stored count cannot wrap to a small number,
    // and it is compared before the array grows, so a bad count never leads to a large allocation.
    if (uint64_t(count) * sizeof(T) > input.BytesLeft())
        return false;
    // A count of zero is a success and leaves the array empty.
    if (count == 0)
        return true;
    // The input holds every byte asked for: the elements are overwritten whole.
    T* first = out.AddForOverwrite(int32_t(count));
    return input.Read(first, count * uint32_t(sizeof(T))) == count * sizeof(T);
}

// The value's bytes are copied with memcpy because the end of the buffer can be at any alignment,
// for example after a name of five characters.
template <typename T>
void AppendRaw(Array<uint8_t>& out, const T& value)
{
    std::memcpy(out.AddUninitialized(int32_t(sizeof(T))), &value, sizeof(T));
}

// count records from the element's array, zeros past its end.
template <typename T, typename Element>
void AppendRecords(Array<uint8_t>& out, const Element* element, int32_t count)
{
    if (count <= 0)
        return;
    // Positions, normals and vertex indices share one stored vertex count, so each must fill
    // exactly that many places or the reader loses step. With 10 vertices and only 6 normals, 6
    // are copied and the last 4 become 48 zero bytes.
    const int32_t have = element ? (element->Count() < count ? element->Count() : count) : 0;
    uint8_t* place = out.AddUninitialized(int32_t(count * sizeof(T)));
    if (have > 0)
        std::memcpy(place, element->records.begin(), size_t(have) * sizeof(T));
    std::memset(place + size_t(have) * sizeof(T), 0, size_t(count - have) * sizeof(T));
}

bool ValidLightmapSize(uint32_t width, uint32_t height)
{
    // Callers pass 16-bit sides, so the product is at most 65535 * 65535 and fits in 32 bits. 1024
    // by 64 gives 65536 texels and passes; 512 by 256 gives 131072 and fails, though both sides
    // are within the limit. Zero sides pass.
    return width * height <= LightMapGeomManager::kMaxLightmapTexels && width <= LightMapGeomManager::kMaxLightmapSide &&
           height <= LightMapGeomManager::kMaxLightmapSide;
}

// Answers 0 or -1. The group array is put into the record before it is filled, so after a failure
// the record holds groups that are only partly read.
int32_t ReadPrimGroups(ResourceInput& input, LightMapGeomRecord& record, uint32_t vertexCount)
{
    uint32_t groupCount = 0;
    if (!ReadRaw(input, groupCount) || uint64_t(groupCount) * kMinPrimGroupBytes > input.BytesLeft())
        return -1;
    RefCountPtr<RME_primgroups> groups(new RME_primgroups);
    record.primGroups = groups;
    groups->records.AddEach(int32_t(groupCount), [](int32_t) { return PrimGroup(); });
    for (PrimGroup& group : groups->records) {
        uint32_t indexCount = 0;
        // The conditions run left to right, so the indices are read only once their count is
        // accepted. The count must be whole triangles, and at most 65535 of them (196605 indices),
        // because NTris is 16 bits wide.
        if (!ReadRaw(input, indexCount) || indexCount % 3 != 0 || indexCount / 3 > 0xFFFF ||
            !ReadRawArray(input, group.indices, indexCount))
            return -1;
        group.NTris = uint16_t(indexCount / 3);
        // Every triangle index must name one of the record's own vertices; otherwise drawing the
        // group would read past the vertex elements.
        for (uint16_t vertex : group.indices) {
            if (vertex >= vertexCount)
                return -1;
        }
        uint16_t width = 0;
        uint16_t height = 0;
        if (!ReadRaw(input, width) || !ReadRaw(input, height) || !ValidLightmapSize(width, height))
            return -1;
        group.rebuildData.lightmapWidth = width;
        group.rebuildData.lightmapHeight = height;
    }
    return 0;
}

// Clearing the map drops only the pointers, so the records have to be deleted before it.
void DeleteAll(Map<int32_t, LightMapGeomRecord*>& records)
{
    for (auto& entry : records)
        delete entry.second;
    records.Clear();
}

void DeleteAll(Map<Symbol, LightMapGeomRecord*>& records)
{
    for (auto& entry : records)
        delete entry.second;
    records.Clear();
}

} // namespace

// Being a plain sum, the result does not depend on the order of the vertices. A single position
// (1, 0, 0) adds the bit pattern 0x3F800000 and gives 0xBF800000. The fixed top bit means the
// answer is never 0.
uint32_t ComputeGeometryChecksum(const RenderModelData& data)
{
    const RenderModelData* source = &data;
    if (const RenderModelData* parent = data.GetParent()) {
        source = parent;
        // The search goes up two levels at most. Once there is a parent, the render data's own
        // positions are not looked at, even when neither ancestor has any.
        if (!parent->GetElement(Slot::position) && parent->GetParent())
            source = parent->GetParent();
    }
    const RME_Vectors* positions = source->GetElementAs<RME_Vectors>(Slot::position);
    uint32_t sum = 0;
    if (positions) {
        for (const Vec3& p : positions->records)
            sum += std::bit_cast<uint32_t>(p.x) + std::bit_cast<uint32_t>(p.y) + std::bit_cast<uint32_t>(p.z);
    }
    return sum | 0x80000000u;
}

LightMapGeomManager::~LightMapGeomManager()
{
    Clear();
}

void LightMapGeomManager::AddCellGroupRecord(LightMapGeomRecord* record)
{
    auto found = m_cellGroupRecords.Find(record->index);
    if (found != m_cellGroupRecords.end()) {
        DebugPrint("LightMapGeomManager:: adding cellgroup data index %d already in db\n", record->index);
        // The old record dies here, so a pointer obtained earlier from FindCellGroupRecord must
        // not be used after adding the same index again.
        delete found->second;
        found->second = record;
        return;
    }
    m_cellGroupRecords.Insert(record->index, record);
}

void LightMapGeomManager::AddModelRecord(LightMapGeomRecord* record)
{
    // Names are compared as stored, so a record made by hand needs a lower-case name to meet the
    // one ReadRecord would produce.
    auto found = m_modelRecords.Find(record->name);
    if (found != m_modelRecords.end()) {
        DebugPrint("LightMapGeomManager:: adding model data %s already in db\n", record->name.CText());
        delete found->second;
        found->second = record;
        return;
    }
    m_modelRecords.Insert(record->name, record);
}

void LightMapGeomManager::AddRecord(LightMapGeomRecord* record)
{
    if (!record)
        return;
    // The sign of the index alone chooses the map; a cell group record's name plays no part in its
    // key.
    if (record->index < 0)
        AddModelRecord(record);
    else
        AddCellGroupRecord(record);
}

LightMapGeomRecord* LightMapGeomManager::FindCellGroupRecord(int32_t index) const
{
    return m_cellGroupRecords.FindValue(index, nullptr);
}

LightMapGeomRecord* LightMapGeomManager::FindModelRecord(const Symbol& name) const
{
    return m_modelRecords.FindValue(name, nullptr);
}

int32_t LightMapGeomManager::ApplyRecord(const LightMapGeomRecord& record, RenderModelData* data, int32_t index,
                                         const Symbol& name)
{
    if (!data)
        return 0;
    if (index != record.index)
        return -1;
    // Only cell group records are held to the name, and an empty name skips the test. For a model
    // record the caller is responsible for picking the right model.
    if (index >= 0 && !name.IsEmpty() && name != record.name)
        return -2;
    RME_primgroups* groups = data->GetEffectiveElementAs<RME_primgroups>(Slot::prims);
    const int32_t groupCount = groups ? groups->Count() : 0;
    const int32_t recordCount = record.primGroups ? record.primGroups->Count() : 0;
    if (groupCount != recordCount)
        return -2;
    // A record whose triangles are not the group's would leave the group drawing a part of them, or
    // reading past them.
    for (int32_t g = 0; g < groupCount; ++g) {
        const PrimGroup& group = groups->records[g];
        const int32_t listIndices = 3 * group.NTris;
        // A group of 10 triangles needs exactly 30 stored indices and at least 30 places of its
        // own. A longer group array is accepted, and the copy below leaves its tail alone.
        if (record.primGroups->records[g].indices.Count() != listIndices || group.indices.Count() < listIndices)
            return -2;
    }
    const uint32_t checksum = ComputeGeometryChecksum(*data);
    data->SetGeometrySignature(checksum);
    // Only the first group's width decides whether a changed model counts as already lightmapped;
    // without groups the answer is -3.
    if (checksum != record.checksum)
        return index < 0 && groupCount > 0 && groups->records[0].rebuildData.lightmapWidth != 0 ? 2 : -3;
    // From here on nothing can fail. The elements are handed over by pointer, so no vertex data is
    // copied; only the triangle lists and lightmap sizes are copied, group by group.
    data->SetElementMarked(Slot::position, record.positions.Get());
    data->SetElementMarked(Slot::normals, record.normals.Get());
    data->SetElementMarked(Slot::textures, record.vertexIndices.Get());
    data->SetElementMarked(Slot::uvs0, record.texCoords.Get());
    data->SetElementMarked(Slot::uvs0 + 1, record.lightmapCoords.Get());
    for (int32_t g = 0; g < groupCount; ++g) {
        PrimGroup& group = groups->records[g];
        const PrimGroup& stored = record.primGroups->records[g];
        // The record can share the very prim groups the render data draws with, and copying a list
        // onto itself with memcpy is not allowed.
        if (&group == &stored)
            continue;
        // The counts checked above guarantee room in the group's list. Indices are two bytes each.
        if (!stored.indices.IsEmpty())
            std::memcpy(group.indices.begin(), stored.indices.begin(), size_t(stored.indices.Count()) * 2);
        group.rebuildData.lightmapWidth = stored.rebuildData.lightmapWidth;
        group.rebuildData.lightmapHeight = stored.rebuildData.lightmapHeight;
    }
    return 0;
}

int32_t LightMapGeomManager::ApplyToModel(const LightMapGeomRecord& record, Model* model, int32_t index)
{
    if (!model)
        return kNoModel;
    RigidModel* rigid = model->AsRigidModel();
    if (!rigid)
        return kNotRigid;
    RigidRenderModel* object = rigid->GetRenderObject();
    RenderModelData* data = object ? object->GetRenderData() : nullptr;
    if (!data)
        return kNoRenderData;
    // The name is lowered because record names are lower case; a mixed-case name would make a cell
    // group record answer -2.
    return ApplyRecord(record, data, index, model->GetName().Lowered());
}

int32_t LightMapGeomManager::ApplyToModelInstance(const LightMapGeomRecord& record, AnimModelInst* instance,
                                                  int32_t index)
{
    Model* model = instance ? instance->GetModel() : nullptr;
    if (!model)
        return kNoModel;
    // The counted pointer keeps the instance's render data alive until the record is applied. On
    // this path the model need not be rigid; that is asked only when falling back to ApplyToModel.
    RefCountPtr<RenderModelData> data = instance->GetRenderData();
    if (!data)
        return ApplyToModel(record, model, index);
    return ApplyRecord(record, data.Get(), index, model->GetName().Lowered());
}

int32_t LightMapGeomManager::ReadRecord(ResourceInput& input, LightMapGeomRecord& record)
{
    const uint32_t start = input.Position();
    uint32_t nameLength = 0;
    // Limiting the length to kMaxNameLength is what lets the name and its closing zero fit the
    // buffer below.
    if (!ReadRaw(input, record.index) || !ReadRaw(input, record.checksum) || !ReadRaw(input, nameLength) ||
        nameLength > kMaxNameLength || nameLength > input.BytesLeft())
        return -1;
    char name[kMaxNameLength + 1];
    input.Read(name, nameLength);
    name[nameLength] = 0;
    record.name = Symbol::FromString(LowerCased(String::FromText(name)));

    uint32_t vertexCount = 0;
    if (!ReadRaw(input, vertexCount))
        return -1;
    RefCountPtr<RME_Vectors> positions(new RME_Vectors);
    RefCountPtr<RME_Vectors> normals(new RME_Vectors);
    // Each element is attached to the record before it is filled, so the record owns whatever was
    // read when a later step fails.
    record.positions = positions;
    record.normals = normals;
    if (!ReadRawArray(input, positions->records, vertexCount) || !ReadRawArray(input, normals->records, vertexCount))
        return -1;
    int32_t texCoordCount = 0;
    if (!ReadRaw(input, texCoordCount) || texCoordCount < 0 || texCoordCount > kMaxTexCoords)
        return -1;
    RefCountPtr<RME_uint16s> vertexIndices(new RME_uint16s);
    RefCountPtr<RME_texcoords> texCoords(new RME_texcoords);
    RefCountPtr<RME_texcoords> lightmapCoords(new RME_texcoords);
    record.vertexIndices = vertexIndices;
    record.texCoords = texCoords;
    record.lightmapCoords = lightmapCoords;
    if (!ReadRawArray(input, vertexIndices->records, vertexCount) ||
        !ReadRawArray(input, texCoords->records, uint32_t(texCoordCount)) ||
        !ReadRawArray(input, lightmapCoords->records, uint32_t(texCoordCount)))
        return -1;
    // Prim groups come last in a record, when the vertex count that their indices are checked
    // against is known.
    if (ReadPrimGroups(input, record, vertexCount) < 0)
        return -1;
    return int32_t(input.Position() - start);
}

// A record with a 5-character name, 3 vertices, 4 texture coordinates and one triangle in one
// group takes 185 bytes: 17 up to the name, 76 for positions and normals with their count, 74 for
// vertex indices and coordinates with their count, and 18 for the groups. Any change of order or
// width here must be made in ReadRecord too.
void LightMapGeomManager::WriteRecord(const LightMapGeomRecord& record, Array<uint8_t>& out)
{
    const int32_t vertexCount = record.positions ? record.positions->Count() : 0;
    const int32_t texCoordCount = record.texCoords ? record.texCoords->Count() : 0;
    const char* name = record.name.CText();
    const uint32_t nameLength = uint32_t(std::strlen(name));
    AppendRaw(out, record.index);
    AppendRaw(out, record.checksum);
    AppendRaw(out, nameLength);
    if (nameLength > 0)
        std::memcpy(out.AddUninitialized(int32_t(nameLength)), name, nameLength);
    AppendRaw(out, uint32_t(vertexCount));
    AppendRecords<Vec3>(out, record.positions.Get(), vertexCount);
    AppendRecords<Vec3>(out, record.normals.Get(), vertexCount);
    AppendRaw(out, texCoordCount);
    AppendRecords<uint16_t>(out, record.vertexIndices.Get(), vertexCount);
    AppendRecords<TexCoord>(out, record.texCoords.Get(), texCoordCount);
    AppendRecords<TexCoord>(out, record.lightmapCoords.Get(), texCoordCount);
    const int32_t groupCount = record.primGroups ? record.primGroups->Count() : 0;
    AppendRaw(out, uint32_t(groupCount));
    for (int32_t g = 0; g < groupCount; ++g) {
        const PrimGroup& group = record.primGroups->records[g];
        // The smaller of the two counts is written, so spare entries are left out and the list is
        // never read past its end: 4 triangles with 15 entries write 12.
        const int32_t listIndices = 3 * group.NTris < group.indices.Count() ? 3 * group.NTris : group.indices.Count();
        AppendRaw(out, uint32_t(listIndices));
        if (listIndices > 0)
            std::memcpy(out.AddUninitialized(listIndices * 2), group.indices.begin(), size_t(listIndices) * 2);
        AppendRaw(out, group.rebuildData.lightmapWidth);
        AppendRaw(out, group.rebuildData.lightmapHeight);
    }
}

int32_t LightMapGeomManager::ReadDatabase(ResourceInput& input, bool keepAll)
{
    const uint32_t start = input.Position();
    uint32_t tag = 0;
    if (!ReadRaw(input, tag) || tag != kFileTag)
        return -6;
    int32_t modelCount = 0;
    // Each record takes at least 24 bytes, so a count the remaining input cannot hold is refused
    // before the first record is read.
    if (!ReadRaw(input, modelCount) || modelCount < 0 || uint64_t(modelCount) * kMinRecordBytes > input.BytesLeft())
        return -1;
    ModelManager* models = ModelManager::Instance();
    for (int32_t i = 0; i < modelCount; ++i) {
        std::unique_ptr<LightMapGeomRecord> record(new (AllocKind::RModel) LightMapGeomRecord);
        // The records are back to back: after a bad one the rest of the input is out of step.
        if (ReadRecord(input, *record) < 0)
            return -1;
        // A record goes either to a loaded model or to the map, never both. Only the map takes
        // ownership through release; an applied record is deleted at the end of the pass.
        Model* loaded = keepAll || !models ? nullptr : models->Models().FindValue(record->name, nullptr);
        if (loaded)
            ApplyToModel(*record, loaded, -1);
        else
            AddRecord(record.release());
    }
    int32_t cellGroupCount = 0;
    if (!ReadRaw(input, cellGroupCount) || cellGroupCount < 0 ||
        uint64_t(cellGroupCount) * kMinRecordBytes > input.BytesLeft())
        return -1;
    // The input now stands at the first cell group record, so the calls that use up this count
    // must be given the same input.
    m_cellGroupRecordsLeft = cellGroupCount;
    return int32_t(input.Position() - start);
}

// Indices must be asked for in ascending order. With records 2 and 5 left, index 0 reads record 2,
// keeps it and returns its size; index 1 returns 0; index 2 applies it, returns 0 and leaves a
// count of 1. The next call reads record 5.
int32_t LightMapGeomManager::ApplyNextCellGroupRecord(ResourceInput& input, Model* model, int32_t index)
{
    if (m_cellGroupRecordsLeft <= 0)
        return 0;
    int32_t read = 0;
    if (!m_pending) {
        m_pending = new (AllocKind::RModel) LightMapGeomRecord;
        read = ReadRecord(input, *m_pending);
        if (read < 0) {
            delete m_pending;
            m_pending = nullptr;
            // Without a good record there is no way to find where the next one starts, so later
            // calls return 0.
            m_cellGroupRecordsLeft = 0;
            return -1;
        }
    }
    if (m_pending->index != index)
        return read;
    // The record is used up whatever the answer, so a failed apply is not tried again and the next
    // call moves on to the following record.
    const int32_t applied = ApplyToModel(*m_pending, model, index);
    delete m_pending;
    m_pending = nullptr;
    --m_cellGroupRecordsLeft;
    // A terrain whose geometry no longer matches its record must be built again, with the whole cache.
    return applied < 0 ? applied : read;
}

bool LightMapGeomManager::ReadGeoFile(const Symbol& cellGroupName)
{
    ResourceManager* resources = ResourceManager::Instance();
    FileSystem* files = FileSystem::Default();
    const String path = resources ? resources->ResolvePath(kResourceLightmapGeometry, String::FromSymbol(cellGroupName))
                                  : String();
    Array<uint8_t> bytes(AllocKind::RModel);
    bool read = files && !path.IsEmpty() && files->ReadFile(path, bytes);
    // The input reads straight from bytes, which must therefore outlive it.
    MemResourceInput input(bytes.begin(), bytes.Count());
    // The order matters: ReadDatabase sets the count that ReadCellGroupRecords uses. Passing true
    // keeps the records of loaded models as well, instead of applying them.
    read = read && ReadDatabase(input, true) >= 0 && ReadCellGroupRecords(input);
    if (!read)
        DebugTrace("Old GEO format or bad data");
    return read;
}

bool LightMapGeomManager::ReadCellGroupRecords(ResourceInput& input)
{
    bool read = true;
    while (read && m_cellGroupRecordsLeft > 0) {
        std::unique_ptr<LightMapGeomRecord> record(new (AllocKind::RModel) LightMapGeomRecord);
        read = ReadRecord(input, *record) >= 0;
        if (read)
            AddRecord(record.release());
        --m_cellGroupRecordsLeft;
    }
    // Zero also after a bad record, so that ApplyNextCellGroupRecord does not go on reading an
    // input that is out of step.
    m_cellGroupRecordsLeft = 0;
    return read;
}

bool LightMapGeomManager::WriteDatabase(File& output)
{
    Array<uint8_t> bytes(AllocKind::RModel);
    AppendRaw(bytes, kFileTag);
    AppendRaw(bytes, int32_t(m_modelRecords.Count()));
    for (const auto& entry : m_modelRecords)
        WriteRecord(*entry.second, bytes);
    AppendRaw(bytes, int32_t(m_cellGroupRecords.Count()));
    // ApplyNextCellGroupRecord relies on these records being written in ascending index.
    for (const auto& entry : m_cellGroupRecords)
        WriteRecord(*entry.second, bytes);
    const bool written = output.Write(bytes.Count(), bytes.begin()) == bytes.Count();
    // The database is emptied whether or not the write succeeded, so no pointer from the Find
    // methods may be used after this call.
    Clear();
    return written;
}

void LightMapGeomManager::Clear()
{
    DeleteAll(m_cellGroupRecords);
    DeleteAll(m_modelRecords);
    // The pending record is in neither map, so it needs its own delete.
    delete m_pending;
    m_pending = nullptr;
    m_cellGroupRecordsLeft = 0;
}

} // namespace vyk
