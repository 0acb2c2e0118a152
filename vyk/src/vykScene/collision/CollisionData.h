#pragma once

#include "vykFile/tables/KeywordTable.h"
#include "vykRender/model/ModelCollisionHook.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/math/Vec3.h"
#include "vykSys/text/String.h"

#include <cstdint>

namespace vyk {

class Matrix;

// The editable collision geometry of a model source: vertices, spheres and triangles with attributes,
// the model's attribute table and one table per primitive attribute index. Its primitives are the
// builder's input records and point into the two stores, whose records never move once added; only
// spheres (type 1) and triangles with attributes (type 3) are kept.
class CollisionData final : public CollisionSourceData {
public:
    // The source body versions read; the writer writes the first.
    static constexpr uint32_t kVersion = 2;
    static constexpr uint32_t kOldVersion = 0x10000;

    CollisionData();
    ~CollisionData() override = default;
    CollisionData(const CollisionData&) = delete;
    CollisionData& operator=(const CollisionData&) = delete;

    int32_t PrimitiveCount() const override { return m_prims.Count(); }
    const KeywordTable& DefaultAttributes() const override { return m_modelAttributes; }
    const Array<KeywordTable>& PrimitiveAttributes() const override { return m_primAttributes; }
    void SetModelAttributes(const KeywordTable& attributes) override { m_modelAttributes = attributes; }
    uint32_t Version() const override { return kVersion; }
    // The source body: vertices, primitives, then the model's and the primitives' attribute tables. True
    // when a table could not be written or a primitive is neither a sphere nor a triangle; what was
    // written stays.
    bool Write(ChunkOutput& output) const override;

    // Reads a source body of version 2 or 0x10000 (which has no attribute tables). True on failure: for
    // another version the data stays as it was; for a damaged body it is emptied. sourceName names the
    // file in messages and in the builder's.
    bool Read(ResourceInput& input, uint32_t version, const char* sourceName = nullptr);
    // A copy of the other data: vertices, attribute tables and the spheres and triangles, in their own
    // stores; no source indices.
    void Assign(const CollisionData& other);
    // Moves every sphere centre by the matrix; the caller moves the vertices itself.
    void Transform(const Matrix& matrix);
    // Append a primitive with the index of what it was made from; answer the new primitive count.
    int32_t AddSphere(const Vec3& centre, float radius, int32_t flags, int32_t sourceIndex);
    int32_t AddTriangle(int16_t v0, int16_t v1, int16_t v2, int16_t attribute, int32_t flags, int32_t sourceIndex);
    // Appends the table; answers its attribute index.
    int32_t AddPrimAttribute(const KeywordTable& table);
    // Empties everything.
    void Clear();

    Array<Vec3>& Vertices() { return m_vertices; }
    const Array<Vec3>& Vertices() const { return m_vertices; }
    const Array<CollisionInputPrim>& Primitives() const { return m_prims; }
    const Array<int32_t>& SourceIndices() const { return m_sourceIndices; }
    // The file the data was read from, or empty.
    const String& SourceName() const { return m_sourceName; }

    // The chain of collision models of the data: one model, or one per joint that has primitives.
    CollisionModel* Build(const Array<CollisionBoneGroup>* boneGroups) const;

private:
    struct SphereRecord {
        float centreAndRadius[4];
    };
    struct TriangleRecord {
        // Three vertex indices, then the attribute index.
        int16_t values[4];
    };

    void AddPrim(int32_t type, int32_t flags, const void* data);
    bool ReadPrims(ResourceInput& input, const char* sourceName);
    bool ReadAttributes(ResourceInput& input, const char* sourceName);

    Array<Vec3> m_vertices;
    Array<CollisionInputPrim> m_prims;
    Array<int32_t> m_sourceIndices;
    KeywordTable m_modelAttributes;
    Array<KeywordTable> m_primAttributes;
    List<SphereRecord> m_spheres;
    List<TriangleRecord> m_triangles;
    String m_sourceName;
};

} // namespace vyk
