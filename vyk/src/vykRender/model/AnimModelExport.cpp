/*
 * Turns the skeleton and render data of one animated model into numbered text lines. The vertex
 * arrays are checked first, then the weights are cut to four decimals, and the vertices are
 * renumbered in two passes: the unweighted ones first, in their old order, then the weighted ones
 * in groups that become virtual joints. The passes share an order list (new number to old vertex)
 * and a working copy of the joints, whose vertex ranges shrink along the way. Joints, virtual
 * joints, quads and vertices are written only after both passes, since they all use the new
 * numbers.
 */
#include "vykRender/model/AnimModelExport.h"

#include "vykFile/fs/FileChunkOutput.h"
#include "vykRender/model/EditModel.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/text/String.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace vyk {

namespace {

using Slot = RenderModelElementIndex;

// The longest line piece written; joint names are far shorter.
constexpr uint32_t kMaxPiece = 4096;

// The converter reads weights to four decimals, cut toward zero; a weight that cuts to 0 counts as none.
float TruncatedWeight(float weight)
{
    // The cut lets weights be compared exactly later: 0.33337 and 0.33339 both become 3333 steps
    // and so the same float, and share a virtual joint if owner and second joint agree too.
    // 0.00009 becomes 0 steps, so its vertex is treated as unweighted.
    return static_cast<float>(std::trunc(weight * 10000.0f) * 0.0001);
}

// What the export reads of the model's render data: one weight and one second joint per position.
struct AnimatedData {
    // Borrowed from the render data of the first model, so the model must outlive this struct.
    // Positions and prims may be null; weights and secondJoints are set and hold at least
    // vertexCount entries once ReadAnimatedData has returned true.
    const RME_Vectors* positions = nullptr;
    const RME_primgroups* prims = nullptr;
    const RME_floats* weights = nullptr;
    const RME_uint16s* secondJoints = nullptr;
    int32_t vertexCount = 0;
};

// A vertex weighted to a second joint, and the joint whose range held it.
struct WeightedVertex {
    int32_t owner;
    int32_t vertex;
    // Set once an earlier vertex's group has absorbed this one, so that it does not start a group
    // of its own.
    bool taken;
};

// The vertices of one joint with the same weight of the same second joint, numbered first .. last.
struct VirtualJoint {
    int32_t joint;
    int32_t secondJoint;
    float weight;
    int32_t first;
    int32_t last;
};

// Free text lines: a piece without a line end is continued by the next one; no line is indented.
class TextLines {
public:
    explicit TextLines(ChunkOutput& output) : m_output(output) {}

    void Piece(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        Write(ChunkOutput::kNoIndent | ChunkOutput::kNoNewline | ChunkOutput::kNoSpace, format, args);
        va_end(args);
    }
    void Line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        Write(ChunkOutput::kNoIndent, format, args);
        va_end(args);
    }

private:
    void Write(int32_t flags, const char* format, va_list args)
    {
        String text;
        text.FormatV(kMaxPiece, format, args);
        m_output.WriteTextLine(text.CText(), flags);
    }

    ChunkOutput& m_output;
};

void Progress(const char* text)
{
    std::fputs(text, stdout);
}

bool ReadAnimatedData(const char* path, const Array<RefCountPtr<EditModel>>& models, AnimatedData* data)
{
    const RenderModelData* renderData = models.IsEmpty() || !models[0] ? nullptr : models[0]->renderData.Get();
    if (!renderData) {
        DebugPrint("WriteVYAniModel: no model to write to '%s'\n", path);
        return false;
    }
    data->positions = renderData->GetEffectiveElementAs<RME_Vectors>(Slot::position);
    data->prims = renderData->GetEffectiveElementAs<RME_primgroups>(Slot::prims);
    data->weights = renderData->GetEffectiveElementAs<RME_floats>(Slot::vtxweigh);
    data->secondJoints = renderData->GetEffectiveElementAs<RME_uint16s>(Slot::jointidx);
    // A model without positions counts zero vertices and still passes the check below if it has
    // both the weights and the second joints; the positions are then never read, because the order
    // list stays empty.
    data->vertexCount = data->positions ? data->positions->Count() : 0;
    if (!data->weights || !data->secondJoints || data->weights->Count() < data->vertexCount
        || data->secondJoints->Count() < data->vertexCount) {
        DebugPrint("WriteVYAniModel: the model for '%s' has no second-joint weight and index for each vertex; "
                   "only animated models are written\n",
                   path);
        return false;
    }
    return true;
}

// Unweighted vertices keep their order and shrink the joint ranges past the weighted ones taken out; each
// weighted vertex leaves the range that held it, which becomes its owner (-1 when none did).
void OrderUnweightedVertices(const Array<float>& weights, int32_t vertexCount, Array<BoneData>& joints,
                             Array<int32_t>& order, Array<WeightedVertex>& weighted)
{
    for (int32_t i = 0; i < vertexCount; ++i) {
        if (weights[i] == 0.0f) {
            order.Add(i);
            continue;
        }
        // The index this vertex has once the weighted ones before it are gone, which is the
        // numbering the shrunken ranges use. Take joint A with 0..3 and joint B with 4..6,
        // vertices 2 and 5 weighted. Vertex 2 gives d = 2: A drops to 3 vertices and B starts at
        // 3. Vertex 5 gives d = 4: it lies in B's 3..5, so B drops to 2. A ends as 0..2, B as
        // 3..4, and the order is 0, 1, 3, 4, 6.
        int32_t d = i - weighted.Count();
        int32_t owner = -1;
        for (int32_t j = 0; j < joints.Count(); ++j) {
            BoneData& joint = joints[j];
            if (joint.numVerts == 0)
                continue;
            int32_t first = joint.firstVertIndex;
            if (d < first) {
                --joint.firstVertIndex;
            } else if (d < first + joint.numVerts) {
                --joint.numVerts;
                // No break here: joints that start beyond this vertex must still move down by one,
                // wherever they stand in the array.
                owner = j;
            }
        }
        weighted.Add(WeightedVertex{owner, i, false});
    }
}

// Groups the weighted vertices by owner, weight and second joint, each group numbered after the one before.
void OrderWeightedVertices(const Array<float>& weights, const Array<uint16_t>& secondJoints,
                           Array<WeightedVertex>& weighted, Array<int32_t>& order, Array<VirtualJoint>& virtuals)
{
    int32_t next = order.Count();
    for (int32_t p = 0; p < weighted.Count(); ++p) {
        const WeightedVertex& group = weighted[p];
        if (group.taken)
            continue;
        float weight = weights[group.vertex];
        uint16_t secondJoint = secondJoints[group.vertex];
        order.Add(group.vertex);
        int32_t first = next;
        for (int32_t q = p + 1; q < weighted.Count(); ++q) {
            WeightedVertex& other = weighted[q];
            if (other.taken || other.owner != group.owner || weights[other.vertex] != weight
                || secondJoints[other.vertex] != secondJoint)
                continue;
            order.Add(other.vertex);
            other.taken = true;
            // next stays on the number of the vertex added last, so it is the group's inclusive
            // end when the loop is done. Three vertices from 5 give 5..7, and the increment after
            // the group is stored makes the next one start at 8.
            ++next;
        }
        virtuals.Add(VirtualJoint{group.owner, secondJoint, weight, first, next});
        ++next;
    }
}

// An owner of -1 or a second joint past the array yields a default Vec3 instead of an access out
// of range.
Vec3 PivotOf(const Array<BoneData>& joints, int32_t index)
{
    return index >= 0 && index < joints.Count() ? joints[index].Pivot_Vec : Vec3();
}

// Needs the joints as OrderUnweightedVertices left them, so the ranges cover unweighted vertices
// only. A firstVertIndex of 3 with 2 vertices is written as 3 4; a joint without vertices gets the
// count -1 and the range 0 -1, where the last lies before the first.
void WriteJoints(TextLines& lines, const Array<BoneData>& joints)
{
    for (const BoneData& joint : joints) {
        lines.Piece("joint: %4d %15s %4d", joint.currentMatrixIndex, joint.name.CText(), joint.parentMatrixIndex);
        lines.Piece(" %15.8f %15.8f %15.8f", joint.Pivot_Vec.x, joint.Pivot_Vec.y, joint.Pivot_Vec.z);
        lines.Piece(" %4d", 0);
        lines.Piece(" %4d", joint.numVerts != 0 ? joint.numVerts : -1);
        if (joint.numVerts != 0)
            lines.Line(" %4d %4d", joint.firstVertIndex, joint.firstVertIndex + joint.numVerts - 1);
        else
            lines.Line(" %4d %4d", 0, -1);
    }
}

void WriteVirtualJoints(TextLines& lines, const Array<BoneData>& joints, const Array<VirtualJoint>& virtuals)
{
    for (int32_t v = 0; v < virtuals.Count(); ++v) {
        const VirtualJoint& virtualJoint = virtuals[v];
        Vec3 pivot = PivotOf(joints, virtualJoint.joint) - PivotOf(joints, virtualJoint.secondJoint);
        // Virtual joints are numbered on from the real ones: with 20 joints the first virtual one
        // is 20.
        lines.Piece("vjnt:  %4d %4d %4d", joints.Count() + v, virtualJoint.joint, virtualJoint.secondJoint);
        lines.Piece(" %15.8f %15.8f %15.8f", pivot.x, pivot.y, pivot.z);
        lines.Piece(" %10.4f", virtualJoint.weight);
        lines.Line(" %d %d", virtualJoint.first, virtualJoint.last);
    }
}

// Each corner is written as its vertex's new number, the one its vertex line carries (-1 for a corner past
// the vertices).
void WriteQuads(TextLines& lines, const AnimatedData& data, const Array<int32_t>& newIndex)
{
    lines.Line("#quad index vertexl1index vertex2index vertex3index vertex4index");
    if (!data.prims)
        return;
    auto number = [&](uint16_t vertex) { return vertex < newIndex.Count() ? newIndex[vertex] : -1; };
    int32_t quad = 0;
    for (const PrimGroup& group : data.prims->records) {
        // The second test ends the group early when its index list is shorter than NTris calls
        // for: with 8 indices, t = 1 needs index 5 and passes, t = 2 needs index 8 and stops.
        for (int32_t t = 0; t < group.NTris && 3 * t + 2 < group.indices.Count(); ++t) {
            const uint16_t* corner = group.indices.At(3 * t);
            // A triangle becomes a quad by repeating its first corner as the fourth.
            lines.Line("quad:%8d %8d %8d %8d %8d", quad++, number(corner[0]), number(corner[1]), number(corner[2]),
                       number(corner[0]));
        }
    }
}

void WriteLimits(TextLines& lines, const Array<BoneData>& joints)
{
    lines.Line("#constraint index rotOrder rxMinEnabled rxMaxEnabled rxMin rxMax ryMinEnabled ryMaxEnabled ryMin "
               "ryMax rzMinEnabled rzMaxEnabled rzMin rzMax");
    for (int32_t j = 0; j < joints.Count(); ++j) {
        // The three entries are written as the x, y and z limits, the order the heading line
        // names.
        const BoneRotationLimit* limits = joints[j].rotationLimits;
        lines.Piece("constraint: %8d %2d %4d %4d %12.4f %12.4f ", j, joints[j].rotOrder, limits[0].minEnabled,
                    limits[0].maxEnabled, limits[0].min, limits[0].max);
        lines.Piece("%4d %4d %12.4f %12.4f ", limits[1].minEnabled, limits[1].maxEnabled, limits[1].min,
                    limits[1].max);
        lines.Line("%4d %4d %12.4f %12.4f", limits[2].minEnabled, limits[2].maxEnabled, limits[2].min,
                   limits[2].max);
    }
}

} // namespace

bool WriteVYAniModel(const char* path, ChunkOutput::Mode mode, const Array<RefCountPtr<EditModel>>& models)
{
    AnimatedData data;
    if (!ReadAnimatedData(path, models, &data))
        return false;
    bool opened = false;
    FileChunkOutput file(String::FromText(path), mode, &opened);
    if (!opened)
        return false;
    TextLines lines(file);

    lines.Line("# WriteVYAniModel %s", path);
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    // asctime's text ends the line.
    lines.Piece("# Maya scene file to QMTR model file converter Version 1.0 on %s", local ? std::asctime(local) : "\n");
    Progress("Header...\n");
    lines.Line("settings: hierarchical");
    lines.Piece("#joint index name pivot: x y z parentIndex");
    lines.Line(" firstQuadIndex lastQuadIndex firstVertexIndex lastVertexIndex");

    // A copy, because the reordering rewrites the vertex ranges and the model must keep its own.
    Array<BoneData> joints = models[0]->skeleton;
    Progress("Truncate weights...\n");
    Array<float> weights(AllocKind::Model);
    weights.AddEach(data.weights->Count(), [&data](int32_t i) { return TruncatedWeight(data.weights->records[i]); });

    Progress("Reorder verts...\n");
    Array<int32_t> order(AllocKind::Model);
    Array<WeightedVertex> weighted(AllocKind::Model);
    OrderUnweightedVertices(weights, data.vertexCount, joints, order, weighted);
    Progress("Setup virtual Bones...\n");
    Array<VirtualJoint> virtuals(AllocKind::Model);
    OrderWeightedVertices(weights, data.secondJoints->records, weighted, order, virtuals);
    // The inverse of order, which the quads need: order maps new to old, newIndex old to new. Each
    // vertex enters order once, so no -1 is left in it. With the order 0, 1, 3, 4, 6, 2, 5, old
    // vertex 2 gets number 5.
    Array<int32_t> newIndex(data.vertexCount, -1, AllocKind::Model);
    for (int32_t v = 0; v < order.Count(); ++v)
        newIndex[order[v]] = v;

    Progress("Joints...\n");
    WriteJoints(lines, joints);
    Progress("V Joints...\n");
    WriteVirtualJoints(lines, joints, virtuals);
    Progress("Quads...\n");
    WriteQuads(lines, data, newIndex);
    Progress("Verts...\n");
    lines.Line("#vertex index x y z");
    for (int32_t v = 0; v < order.Count(); ++v) {
        const Vec3& p = data.positions->records[order[v]];
        lines.Line("vertex:%8d %15.8f %15.8f %15.8f", v, p.x, p.y, p.z);
    }
    Progress("Limits...\n");
    WriteLimits(lines, joints);

    std::printf("Finished writing %s\n", path);
    std::fflush(stdout);
    return file.Finish();
}

} // namespace vyk
