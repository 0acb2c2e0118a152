/*
 * Turns a model's render data into the tables the software vertex paths read, checking counts and
 * indices from the model along the way. ConvertRenderModel drives it: it releases the old
 * contents, builds the vertex data, reads the model attributes, computes bounds, then builds the
 * joint, skin, batch and run tables. The steps share one vertex-to-material array, which the
 * batches fill and which then feeds the skin vertices or the runs. They also share one BadValues
 * tally, where each repair or dropped group is counted, so a damaged model gives a single message
 * at the end.
 */
#include "vykRender/pc/DeviceGeometry.h"

#include "vykRender/renderdata/ModelKeywords.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// What a model's file got wrong, counted over one conversion and reported in one message.
struct BadValues {
    int32_t vertexValues = 0;  // short vertex elements, uv indices past their set
    int32_t batches = 0;       // groups dropped: material past the entries, index past the vertices, short list
    int32_t jointRanges = 0;   // joint vertex ranges clipped
    int32_t skinValues = 0;    // weights or second joints missing, short or past the joints

    bool Any() const { return vertexValues || batches || jointRanges || skinValues; }
};

// Only ever grows the box, so both corners must already hold a point of the model when it is
// called; corners left at some other value would stay part of the box.
void WidenBox(const RME_Vectors& points, Vec3* boxMin, Vec3* boxMax)
{
    for (const Vec3& p : points.records) {
        *boxMin = {std::min(boxMin->x, p.x), std::min(boxMin->y, p.y), std::min(boxMin->z, p.z)};
        *boxMax = {std::max(boxMax->x, p.x), std::max(boxMax->y, p.y), std::max(boxMax->z, p.z)};
    }
}

// The positions' sphere, merged with the VMO end positions' sphere along the line between the centres so
// that both fit; the box of both.
void ComputeBounds(DeviceGeometry& geometry, const RME_Vectors& positions, const RME_Vectors* endPositions)
{
    ComputeBoundingSphere(positions.Count(), positions.records.begin(), sizeof(Vec3), &geometry.centre,
                          &geometry.radius);
    // The first position seeds both corners, so the caller must have checked that there is at
    // least one.
    geometry.boxMin = geometry.boxMax = positions.records[0];
    WidenBox(positions, &geometry.boxMin, &geometry.boxMax);
    if (!endPositions || endPositions->Count() == 0)
        return;
    Vec3 c2;
    float r2 = 0.0f;
    ComputeBoundingSphere(endPositions->Count(), endPositions->records.begin(), sizeof(Vec3), &c2, &r2);
    const Vec3 offset{c2.x - geometry.centre.x, c2.y - geometry.centre.y, c2.z - geometry.centre.z};
    const float d = std::sqrt(offset.x * offset.x + offset.y * offset.y + offset.z * offset.z);
    // On the line through both centres, measured from the first, the spheres cover -radius to
    // radius and d - r2 to d + r2. With radius 2, d 5 and r2 1, lo is -2 and hi is 6, so the
    // merged radius is 4. A second sphere wholly inside the first changes nothing.
    const float lo = std::min(d - r2, -geometry.radius);
    const float hi = std::max(d + r2, geometry.radius);
    geometry.radius = (hi - lo) * 0.5f;
    // With both centres together the line has no direction, and the centre stays.
    if (d > 0.0f) {
        // The middle of lo and hi as a fraction of the offset: in the example above 2 / 5 = 0.4,
        // which moves the centre 2 units towards the second one.
        const float along = (hi + lo) * 0.5f / d;
        geometry.centre = {geometry.centre.x + offset.x * along, geometry.centre.y + offset.y * along,
                           geometry.centre.z + offset.z * along};
    }
    WidenBox(*endPositions, &geometry.boxMin, &geometry.boxMax);
}

void ReadAttributes(DeviceGeometry& geometry, const KeywordTable& attributes)
{
    // The facade kinds are values of a four-bit field and not separate bits: kDFacade | kZFacade
    // would read as kSpriteFacade. The else chain therefore lets only the first true attribute
    // count, and the flags must be zero on entry.
    if (attributes.GetBool(ModelKeyword::DFacade))
        geometry.geometryFlags |= DeviceGeometry::kDFacade;
    else if (attributes.GetBool(ModelKeyword::ZFacade))
        geometry.geometryFlags |= DeviceGeometry::kZFacade;
    else if (attributes.GetBool(ModelKeyword::SpriteFacade))
        geometry.geometryFlags |= DeviceGeometry::kSpriteFacade;
    if (attributes.GetBool(ModelKeyword::SkySphere))
        geometry.geometryFlags |= DeviceGeometry::kSkySphere;

    float priority = 0.0f;
    attributes.GetFloat(ModelKeyword::RenderPriority, priority);
    // Zero stands for no priority: the model then sorts by its view depth, shifted by its own sort
    // bias. With a priority the sort bias attribute is not read.
    if (priority == 0.0f) {
        geometry.depthFromView = 1;
        float bias = 0.0f;
        attributes.GetFloat(ModelKeyword::SortBias, bias);
        geometry.depthBias = bias;
    } else {
        geometry.depthFromView = 0;
        // Priority 5 gives -100005 and priority -5 gives 99995, so the two signs land at opposite
        // ends of the sort range.
        geometry.depthBias = priority > 0.0f ? -DeviceGeometry::kPriorityBias - priority
                                             : priority + DeviceGeometry::kPriorityBias;
    }
    // Must come after the priority step, because it adds to the bias chosen there and overrides
    // depthFromView. A sky sphere without priority or sort bias ends at 100000, independent of its
    // view depth.
    if (geometry.geometryFlags & DeviceGeometry::kSkySphere) {
        geometry.depthBias += DeviceGeometry::kPriorityBias;
        geometry.depthFromView = 0;
    }
}

// The joints' vertex ranges clipped to the vertices, and each vertex's own joint (the first whose range
// holds it, else 0).
void BuildJoints(DeviceGeometry& geometry, const RME_skeleton& skeleton, int32_t vertexCount, BadValues& bad,
                 Array<int32_t>& ownJoint)
{
    // -1 marks a vertex no joint has claimed yet; 0 could not serve, being a real joint.
    ownJoint.AddEach(vertexCount, [](int32_t) { return -1; });
    geometry.joints.Reserve(skeleton.Count());
    for (int32_t j = 0; j < skeleton.Count(); ++j) {
        const BoneData& bone = skeleton.records[j];
        const int64_t first = std::clamp<int64_t>(bone.firstVertIndex, 0, vertexCount);
        // The sum is taken in 64 bits so that large values from the model cannot overflow. With
        // 100 vertices, a range starting at 90 with 20 vertices becomes 90 to 100 and is counted
        // as clipped; a negative count gives an empty range.
        const int64_t end = std::clamp<int64_t>(int64_t(bone.firstVertIndex) + bone.numVerts, first, vertexCount);
        if (first != bone.firstVertIndex || end - first != bone.numVerts)
            ++bad.jointRanges;
        // Bone index 3 with matrix index 7 gives 0x00030007. The 16-bit casts keep a negative
        // matrix index from spilling its sign bits into the bone half.
        const uint32_t key = uint32_t(uint16_t(bone.boneIdx)) << 16 | uint16_t(bone.currentMatrixIndex);
        // A joint is added even when its range is empty, so positions in this table stay equal to
        // the skeleton's joint numbers, which the second-joint values refer to.
        geometry.joints.Add(SkinJoint{int32_t(first), int32_t(end - first), key});
        for (int64_t v = first; v < end; ++v) {
            if (ownJoint[int32_t(v)] < 0)
                ownJoint[int32_t(v)] = j;
        }
    }
    for (int32_t& joint : ownJoint)
        joint = std::max(joint, 0);
}

// Needs the joints and ownJoint from BuildJoints, since second joints are checked against the
// joint count. Unlike the vertex sources, a missing weight or joint element counts as bad here,
// once for each vertex.
void BuildSkinVertices(DeviceGeometry& geometry, const RenderModelData& data, int32_t vertexCount,
                       const Array<int32_t>& ownJoint, BadValues& bad)
{
    auto* weights = data.GetEffectiveElementAs<RME_floats>(Slot::vtxweigh);
    auto* secondJoints = data.GetEffectiveElementAs<RME_uint16s>(Slot::jointidx);
    const int32_t jointCount = geometry.joints.Count();
    geometry.skinVertices.Reserve(vertexCount);
    for (int32_t v = 0; v < vertexCount; ++v) {
        float weight = 0.0f;
        if (weights && v < weights->Count())
            weight = weights->records[v];
        else
            ++bad.skinValues;
        uint16_t second = uint16_t(ownJoint[v]);
        if (secondJoints && v < secondJoints->Count() && secondJoints->records[v] < jointCount)
            second = secondJoints->records[v];
        else
            ++bad.skinValues;
        // The material is a placeholder; ConvertRenderModel fills it in once the batches are
        // known.
        geometry.skinVertices.Add(SkinVertex{weight, second, 0});
    }
}

// One batch per group whose material and indices are good; each index gives its vertex the batch's
// material (a later batch wins).
void BuildBatches(DeviceGeometry& geometry, const RME_primgroups& prims, int32_t vertexCount,
                  Array<int32_t>& vertexMaterial, BadValues& bad)
{
    const int32_t materialCount = geometry.vertexData.MaterialCount();
    geometry.batches.Reserve(prims.Count());
    for (const PrimGroup& group : prims.records) {
        const int32_t indexCount = 3 * int32_t(group.NTris);
        // The index list may be longer than the triangles need, but not shorter: 4 triangles need
        // 12 indices, and entries after those are ignored. The loop below stops at the first index
        // out of range.
        bool good = group.MaterialIdx < uint32_t(materialCount) && indexCount <= group.indices.Count();
        for (int32_t i = 0; good && i < indexCount; ++i)
            good = group.indices[i] < vertexCount;
        if (!good) {
            ++bad.batches;
            continue;
        }
        const int32_t material = int32_t(group.MaterialIdx);
        uint16_t* indices = nullptr;
        if (indexCount > 0) {
            // The batch owns this copy, and DeviceGeometry::Release deletes it. A good group
            // without triangles still gets a batch, with a null list and a count of 0.
            indices = new (AllocKind::RenderObject) uint16_t[indexCount];
            std::memcpy(indices, group.indices.begin(), indexCount * sizeof(uint16_t));
        }
        geometry.batches.Add(MaterialBatch{material, indices, indexCount});
        for (int32_t i = 0; i < indexCount; ++i)
            vertexMaterial[indices[i]] = material;
    }
}

// Materials 0, 0, 1, 1, 1, 0 give three runs of 2, 3 and 1 vertices. Equal materials are joined
// only when adjacent, because a run stores no start and relies on vertex order.
void BuildRuns(DeviceGeometry& geometry, const Array<int32_t>& vertexMaterial)
{
    for (int32_t v = 0; v < vertexMaterial.Count(); ++v) {
        if (geometry.vertexRuns.Count() > 0 && geometry.vertexRuns.Last().material == vertexMaterial[v])
            ++geometry.vertexRuns.Last().vertexCount;
        else
            geometry.vertexRuns.Add(VertexRun{1, vertexMaterial[v]});
    }
}

void Report(const BadValues& bad, const char* modelName)
{
    DebugPrint("ConvertRenderModel: model '%s' holds bad indices or counts, replaced: %d vertex values took their "
               "defaults, %d primitive groups dropped, %d joint ranges clipped, %d skin values defaulted\n",
               modelName ? modelName : "(unnamed)", bad.vertexValues, bad.batches, bad.jointRanges,
               bad.skinValues);
}

} // namespace

void DeviceGeometry::Release()
{
    vertexData.Release();
    // The index lists must go before the batch array is replaced, as it holds the only pointers to
    // them. A second call finds no batches and deletes nothing.
    for (MaterialBatch& batch : batches)
        delete[] batch.indices;
    batches = Array<MaterialBatch>(AllocKind::RenderObject);
    skinVertices = Array<SkinVertex>(AllocKind::RenderObject);
    vertexRuns = Array<VertexRun>(AllocKind::RenderObject);
    joints = Array<SkinJoint>(AllocKind::RenderObject);
    renderData = nullptr;
}

bool DeviceGeometry::GetBoundingSphere(Vec3* outCentre, float* outRadius) const
{
    *outCentre = centre;
    *outRadius = radius;
    return true;
}

bool DeviceGeometry::GetBoundingBox(Vec3* outMin, Vec3* outMax) const
{
    *outMin = boxMin;
    *outMax = boxMax;
    return true;
}

void ConvertRenderModel(DeviceGeometry& geometry, RenderModelData& data, const char* modelName)
{
    geometry.Release();
    geometry.renderData = &data;
    geometry.geometryFlags = 0;
    geometry.depthFromView = 0;
    geometry.depthBias = 0.0f;

    BadValues bad;
    // Comes first because it creates the materials, whose count decides below whether tables are
    // built and which groups are kept.
    bad.vertexValues = geometry.vertexData.Build(data);

    auto* positions = data.GetEffectiveElementAs<RME_Vectors>(Slot::position);
    auto* prims = data.GetEffectiveElementAs<RME_primgroups>(Slot::prims);
    auto* attributes = data.GetEffectiveElementAs<RME_InputModelAttributes>(Slot::mdlattr);
    auto* skeleton = data.GetEffectiveElementAs<RME_skeleton>(Slot::skeleton);
    // The same test as IsSkinnedData in the vertex data build, which gives such models normals in
    // place of colours. Both must change together.
    geometry.skinned = skeleton && skeleton->Count() >= 2;
    geometry.morphed = RenderModelData::HasVMO(&data);
    if (attributes)
        ReadAttributes(geometry, attributes->table);

    if (positions && positions->Count() > 0 && prims && prims->Count() > 0) {
        ComputeBounds(geometry, *positions, data.GetEffectiveElementAs<RME_Vectors>(Slot::vmopdir));
        // Tables index materials: without entries nothing can be drawn, and nothing is built.
        if (geometry.vertexData.MaterialCount() > 0) {
            const int32_t vertexCount = positions->Count();
            // Vertices that no kept batch uses stay at material 0, which is a valid index because
            // there is at least one material.
            Array<int32_t> vertexMaterial(vertexCount, 0, AllocKind::RenderObject);
            if (geometry.skinned) {
                Array<int32_t> ownJoint(AllocKind::RenderObject);
                BuildJoints(geometry, *skeleton, vertexCount, bad, ownJoint);
                BuildSkinVertices(geometry, data, vertexCount, ownJoint, bad);
            }
            BuildBatches(geometry, *prims, vertexCount, vertexMaterial, bad);
            if (geometry.skinned) {
                // Only now are the vertex materials final, as BuildBatches may overwrite one
                // several times.
                for (int32_t v = 0; v < vertexCount; ++v)
                    geometry.skinVertices[v].material = vertexMaterial[v];
            } else {
                BuildRuns(geometry, vertexMaterial);
            }
        }
    }
    if (bad.Any())
        Report(bad, modelName);
}

} // namespace vyk
