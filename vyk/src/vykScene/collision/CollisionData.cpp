/*
 * Edits, stores and reloads collision geometry, then hands it to the model builder. Each primitive
 * is an entry in m_prims whose data pointer leads into m_spheres or m_triangles, so the two sides
 * have to be added, copied and cleared together. The adding methods, Assign and Read fill these
 * containers; Write puts them out in the order in which Read takes them back, and Build passes
 * them on. Write and Read return true on failure, while the private read steps return true on
 * success.
 */
#include "vykScene/collision/CollisionData.h"

#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykSys/math/Matrix.h"

namespace vyk {

namespace {

// The fewest bytes a stored primitive takes (a triangle: type, indices, flags), and a stored vertex.
constexpr uint32_t kMinSourcePrimBytes = 16;
constexpr uint32_t kSourceVertexBytes = 12;
// The fewest bytes a stored keyword table takes: its chunk header.
constexpr uint32_t kMinAttributeTableBytes = ChunkHeader::kSize;

} // namespace

CollisionData::CollisionData()
    : m_vertices(AllocKind::CModelVert), m_prims(AllocKind::CModelMisc), m_sourceIndices(AllocKind::CModelMisc),
      m_primAttributes(AllocKind::CModelAttr)
{
}

// Primitives go together with the records they point at; m_sourceName stays, so it survives a
// failed Read.
void CollisionData::Clear()
{
    m_vertices.Clear();
    m_prims.Clear();
    m_sourceIndices.Clear();
    m_modelAttributes.Clear();
    m_primAttributes.Clear();
    m_spheres.Clear();
    m_triangles.Clear();
}

// Keeps only the pointer, so data must already be the stored record, not a caller's temporary. It
// adds no source index: only AddSphere and AddTriangle do, which leaves m_sourceIndices empty
// after Read or Assign.
void CollisionData::AddPrim(int32_t type, int32_t flags, const void* data)
{
    CollisionInputPrim prim;
    prim.type = type;
    prim.flags = flags;
    prim.data = data;
    m_prims.Add(prim);
}

int32_t CollisionData::AddSphere(const Vec3& centre, float radius, int32_t flags, int32_t sourceIndex)
{
    m_spheres.PushBack({{centre.x, centre.y, centre.z, radius}});
    AddPrim(CollisionInputPrim::kSphere, flags, m_spheres.Back().centreAndRadius);
    m_sourceIndices.Add(sourceIndex);
    // The count is one past the new primitive's index: the first sphere added to empty data
    // returns 1 and sits at index 0.
    return m_prims.Count();
}

int32_t CollisionData::AddTriangle(int16_t v0, int16_t v1, int16_t v2, int16_t attribute, int32_t flags,
                                   int32_t sourceIndex)
{
    m_triangles.PushBack({{v0, v1, v2, attribute}});
    AddPrim(CollisionInputPrim::kTriangleWithAttribute, flags, m_triangles.Back().values);
    m_sourceIndices.Add(sourceIndex);
    return m_prims.Count();
}

int32_t CollisionData::AddPrimAttribute(const KeywordTable& table)
{
    m_primAttributes.Add(table);
    // The third table added gets index 2, the value to pass as a triangle's attribute.
    return m_primAttributes.Count() - 1;
}

void CollisionData::Assign(const CollisionData& other)
{
    // Without this check, Clear would empty the very data about to be copied.
    if (&other == this)
        return;
    Clear();
    m_vertices = other.m_vertices;
    m_modelAttributes = other.m_modelAttributes;
    m_primAttributes = other.m_primAttributes;
    // Copying m_prims directly would leave pointers into the other object's lists, so the record
    // is copied first and the new primitive made to point at the copy.
    for (const CollisionInputPrim& prim : other.m_prims) {
        if (prim.type == CollisionInputPrim::kSphere) {
            m_spheres.PushBack(*static_cast<const SphereRecord*>(prim.data));
            AddPrim(prim.type, prim.flags, m_spheres.Back().centreAndRadius);
        } else if (prim.type == CollisionInputPrim::kTriangleWithAttribute) {
            m_triangles.PushBack(*static_cast<const TriangleRecord*>(prim.data));
            AddPrim(prim.type, prim.flags, m_triangles.Back().values);
        }
    }
}

// Primitives see the new centres at once because they point at these records. Triangles hold
// vertex indices, so they follow the vertices the caller moves; the radius, the fourth float, is
// unchanged.
void CollisionData::Transform(const Matrix& matrix)
{
    for (SphereRecord& sphere : m_spheres) {
        Vec3 centre{sphere.centreAndRadius[0], sphere.centreAndRadius[1], sphere.centreAndRadius[2]};
        centre.TransformBy(matrix);
        sphere.centreAndRadius[0] = centre.x;
        sphere.centreAndRadius[1] = centre.y;
        sphere.centreAndRadius[2] = centre.z;
    }
}

bool CollisionData::Write(ChunkOutput& output) const
{
    output.WriteTextLine("# CollisionData Version 2");
    output.WriteTextLine("# CollisionData Verts");
    output.WriteInt32(m_vertices.Count());
    for (const Vec3& v : m_vertices)
        output.WriteFloat(v.x).WriteFloat(v.y).WriteFloat(v.z);
    output.WriteTextLine("# CollisionData Prims");
    output.SetLabel("nPrims").WriteInt32(m_prims.Count());
    for (const CollisionInputPrim& prim : m_prims) {
        // The field order is type, body, flags, as ReadPrims expects; a sphere's body is four
        // floats, a triangle's four 16-bit values.
        output.SetLabel("PrimType").WriteInt16(int16_t(prim.type));
        if (prim.type == CollisionInputPrim::kSphere) {
            const float* sphere = static_cast<const SphereRecord*>(prim.data)->centreAndRadius;
            output.SetLabel("CenterPos").WriteVec3({sphere[0], sphere[1], sphere[2]});
            output.SetLabel("Radius").WriteFloat(sphere[3]);
        } else if (prim.type == CollisionInputPrim::kTriangleWithAttribute) {
            const int16_t* triangle = static_cast<const TriangleRecord*>(prim.data)->values;
            output.SetLabel("VertIndex[0]").WriteUInt16(uint16_t(triangle[0]));
            output.SetLabel("VertIndex[1]").WriteUInt16(uint16_t(triangle[1]));
            output.SetLabel("VertIndex[2]").WriteUInt16(uint16_t(triangle[2]));
            output.SetLabel("AttrIndex").WriteUInt16(uint16_t(triangle[3]));
        } else {
            return true;
        }
        output.SetLabel("PrimFlags").WriteUInt32(uint32_t(prim.flags));
    }
    output.WriteTextLine("# CollisionData Model Attributes");
    // Save returns true on success, the reverse of this method's own result.
    if (!m_modelAttributes.Save(output))
        return true;
    output.WriteTextLine("# CollisionData Prim Attributes");
    output.SetLabel("nPrimAttrs").WriteInt32(m_primAttributes.Count());
    for (const KeywordTable& table : m_primAttributes) {
        if (!table.Save(output))
            return true;
    }
    return false;
}

bool CollisionData::Read(ResourceInput& input, uint32_t version, const char* sourceName)
{
    if (version != kVersion && version != kOldVersion)
        return true;
    Clear();
    m_sourceName = String::FromText(sourceName ? sourceName : "");
    ModelChunkReader reader(input, "CollisionData::Read", sourceName);
    reader.SetChunk("collmodl");
    int32_t vertexCount = 0;
    bool read = reader.ReadCount(vertexCount, kSourceVertexBytes);
    if (read) {
        m_vertices = Array<Vec3>(vertexCount, Vec3(), AllocKind::CModelVert);
        for (Vec3& v : m_vertices)
            input.ReadVec3(v);
        // The old version ends after the primitives, so ReadAttributes is skipped and both
        // attribute containers stay as Clear left them.
        read = ReadPrims(input, sourceName) && (version == kOldVersion || ReadAttributes(input, sourceName));
    }
    if (!read)
        Clear();
    return !read;
}

bool CollisionData::ReadPrims(ResourceInput& input, const char* sourceName)
{
    ModelChunkReader reader(input, "CollisionData::Read", sourceName);
    reader.SetChunk("collmodl");
    int32_t count = 0;
    if (!reader.ReadCount(count, kMinSourcePrimBytes))
        return false;
    m_prims.Reserve(count);
    for (int32_t i = 0; i < count; ++i) {
        const int16_t type = input.ReadInt16();
        if (type == CollisionInputPrim::kSphere) {
            SphereRecord sphere;
            input.ReadFloats(sphere.centreAndRadius, 4);
            m_spheres.PushBack(sphere);
            // The flags follow the body in the stream, so 0 holds the place until the read below
            // sets them.
            AddPrim(type, 0, m_spheres.Back().centreAndRadius);
        } else if (type == CollisionInputPrim::kTriangleWithAttribute) {
            TriangleRecord triangle;
            input.ReadInt16s(triangle.values, 4);
            m_triangles.PushBack(triangle);
            AddPrim(type, 0, m_triangles.Back().values);
        } else {
            // The length of an unknown body can't be told, so the primitives after it could not be
            // found either.
            return false;
        }
        m_prims.Last().flags = input.ReadInt32();
    }
    return true;
}

bool CollisionData::ReadAttributes(ResourceInput& input, const char* sourceName)
{
    if (!m_modelAttributes.Load(input, sourceName))
        return false;
    ModelChunkReader reader(input, "CollisionData::Read", sourceName);
    reader.SetChunk("collmodl");
    int32_t count = 0;
    if (!reader.ReadCount(count, kMinAttributeTableBytes))
        return false;
    m_primAttributes = Array<KeywordTable>(count, KeywordTable(), AllocKind::CModelAttr);
    for (KeywordTable& table : m_primAttributes) {
        if (!table.Load(input, sourceName))
            return false;
    }
    return true;
}

// The primitives handed over still point into this object's lists, so it must stay alive and
// unchanged during the call. Empty arrays and a missing name are passed as null.
CollisionModel* CollisionData::Build(const Array<CollisionBoneGroup>* boneGroups) const
{
    return CollisionModel::Build(m_vertices.Count(), m_vertices.IsEmpty() ? nullptr : m_vertices.begin(),
                                 m_prims.Count(), m_prims.IsEmpty() ? nullptr : m_prims.begin(), boneGroups,
                                 &m_modelAttributes, &m_primAttributes,
                                 m_sourceName.IsEmpty() ? nullptr : m_sourceName.CText());
}

} // namespace vyk
