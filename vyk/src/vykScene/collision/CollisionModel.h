#pragma once

#include "vykRender/model/ModelCollisionHook.h"
#include "vykScene/collision/CollisionPrimWord.h"
#include "vykScene/collision/CollisionVertexStore.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

class AnimationInst;
class ChunkOutput;
class CollisionModelAttr;
class CollisionPrimAttr;
class KeywordTable;
class Matrix;
class ResourceInput;

// Kind bits of spheres and models: what a primitive does when something meets it.
enum CollisionKindBits : int32_t {
    kCollisionSolid = 0x1,
    kCollisionDetector = 0x2,
    kCollisionSignal = 0x4,
    kCollisionFourthKind = 0x8,
};

// The primitive flags word of spheres and of the file forms: kind byte in bits 0-7, attribute index in
// bits 8-15.
struct CollisionPrimFlags {
    static int32_t Pack(int32_t kind, int32_t attribute) { return (attribute & 0xFF) << 8 | (kind & 0xFF); }
    static int32_t Kind(int32_t flags) { return flags & 0xFF; }
    static int32_t Attribute(int32_t flags) { return (flags >> 8) & 0xFF; }
};

struct CollisionSphere {
    Vec3 centre;
    float radius = 0.0f;
    int32_t kind = 0;
    // Index into the model's primitive attributes.
    int32_t attribute = 0;
};

// A node of a model's box tree. Its box is two model vertices; a leaf points at its packed triangles, an
// inner node at its two children, which come before it in the node array.
struct CollisionBoxNode {
    // Low half: the vertex of the box's minimum corner; high half: the vertex of its maximum corner.
    uint32_t box = 0;
    int16_t leaf = 0;
    int16_t triangleCount = 0;
    // Leaves: the first packed triangle word, null when the leaf has none.
    const uint32_t* words = nullptr;
    // Inner nodes.
    const CollisionBoxNode* left = nullptr;
    const CollisionBoxNode* right = nullptr;

    uint16_t MinIndex() const { return uint16_t(box & 0xFFFF); }
    uint16_t MaxIndex() const { return uint16_t(box >> 16); }
};

// One primitive handed to the builder. Type 0: data is three int16 vertex indices; type 3: three int16
// vertex indices and an int16 attribute index; type 1: the sphere's centre and radius as four floats.
// Other types are skipped.
struct CollisionInputPrim {
    enum Type : int32_t { kTriangle = 0, kSphere = 1, kTriangleWithAttribute = 3 };

    int32_t type = kTriangle;
    int32_t flags = 0;
    const void* data = nullptr;
};

// The run of input primitives that belongs to one joint of a skeleton.
struct CollisionBoneGroup {
    int16_t jointId = 0;
    int16_t jointIndex = 0;
    int32_t firstPrim = 0;
    int32_t primCount = 0;
};

// The collision geometry of one model or of one joint of it: packed triangles, spheres, a box tree over
// the triangles and the vertices both use, with the attributes that decide what it collides with. Models
// of several joints form a chain through Next(); deleting the head deletes the chain. A model is
// immutable once built or read, and every model has a root node.
class CollisionModel : public CollisionModelChain {
public:
    // The category and mask words of a model without attributes.
    static constexpr uint32_t kDefaultCategory = 0x10002C;
    static constexpr uint32_t kDefaultMask = 0x20;
    // Every vertex, box corners included, must have a 16-bit index.
    static constexpr int32_t kMaxVertices = 0x10000;

    // A sphere of CreateFromSpheres.
    struct SphereDesc {
        Vec3 centre;
        float radius = 0.0f;
        uint8_t kind = 0;
        uint8_t attribute = 0;
    };

    // Builds one model from all primitives, or, given bone groups that are not empty, one model per group
    // with primitives, chained in group order and each given every vertex. The first model with a solid
    // sphere or a triangle is primary. Null when the groups have no primitives, or when every model was
    // refused (one whose vertex indices would pass 16 bits, reported naming the model's name or file).
    static CollisionModel* Build(int32_t vertexCount, const Vec3* vertices, int32_t primCount,
                                 const CollisionInputPrim* prims, const Array<CollisionBoneGroup>* boneGroups,
                                 const KeywordTable* modelAttributes, const Array<KeywordTable>* primAttributes,
                                 const char* name = nullptr);
    // A model of spheres alone, without vertices or attributes; an empty list gives an empty model.
    static CollisionModel* CreateFromSpheres(const Array<SphereDesc>& spheres);
    // A model of no primitives whose kind word says what it meets: the stand-in of records that have no
    // geometry of their own.
    static CollisionModel* CreateEmpty(int32_t kindWord);

    ~CollisionModel() override;
    CollisionModel(const CollisionModel&) = delete;
    CollisionModel& operator=(const CollisionModel&) = delete;

    // Makes the attribute objects through the collision manager's attribute factory (the plain one without
    // a manager): one per primitive table in order, and the model attribute when a model table is given.
    void SetAttributes(const KeywordTable* modelAttributes, const Array<KeywordTable>* primAttributes);
    // The category and mask words from the model attribute.
    void SetFlagsFromAttributes();

    // Draws every model of the chain through the render device: triangle edges coloured by edge class and
    // spheres once per kind bit, each in the space of its joint when an animation instance is given.
    // drawFlags and further are handed on along the chain.
    void DebugDraw(const Matrix& matrix, uint16_t drawFlags, AnimationInst* animation, int32_t further,
                   bool highlight) const;

    // The cooked forms: an int32 model count and each model of the chain, or one model.
    static void WriteChain(const CollisionModel* head, ChunkOutput& output);
    void Write(ChunkOutput& output) const;
    // Reads a chain written by WriteChain; its models get attributes made from the tables. Every index the
    // data turns into a pointer is checked first: a damaged model refuses the whole chain with a message
    // naming sourceName, and null is answered, as it is for a count of 0.
    static CollisionModel* ReadChain(ResourceInput& input, const KeywordTable* modelAttributes,
                                     const Array<KeywordTable>* primAttributes, const char* sourceName);
    // One model; null, after the message, when it is damaged.
    static CollisionModel* FromChunk(ResourceInput& input, const KeywordTable* modelAttributes,
                                     const Array<KeywordTable>* primAttributes, const char* sourceName);

    const CollisionVertexStore* VertexStore() const { return m_vertices; }
    int32_t TriangleCount() const { return m_triangleCount; }
    uint32_t TriangleBytes() const { return uint32_t(m_words.Count()) * 4; }
    const uint32_t* TriangleWords() const { return m_words.IsEmpty() ? nullptr : m_words.begin(); }
    const Array<CollisionSphere>& Spheres() const { return m_spheres; }
    const Array<CollisionBoxNode>& Nodes() const { return m_nodes; }
    const CollisionBoxNode* Root() const { return m_root; }
    CollisionModel* Next() const { return m_next; }
    int16_t JointId() const { return m_jointId; }
    int16_t JointIndex() const { return m_jointIndex; }
    // The joint index in the high half, the joint id in the low half.
    uint32_t BoneKey() const { return uint32_t(uint16_t(m_jointIndex)) << 16 | uint16_t(m_jointId); }
    bool IsPrimary() const { return m_primary != 0; }
    // 1, or 4 for signal objects and models that make fall to death.
    int32_t ModelKind() const { return m_modelKind; }
    int32_t KindWord() const { return m_kindWord; }
    const Array<CollisionPrimAttr*>& PrimAttributes() const { return m_primAttributes; }
    const CollisionModelAttr* ModelAttribute() const { return m_modelAttribute; }
    uint32_t Category() const { return m_category; }
    uint32_t Mask() const { return m_mask; }

private:
    CollisionModel();

    // One model from the primitives; null, after the message, when its indices would not fit 16 bits.
    static CollisionModel* BuildOne(int32_t vertexCount, const Vec3* vertices, int32_t primCount,
                                    const CollisionInputPrim* prims, const KeywordTable* modelAttributes,
                                    const Array<KeywordTable>* primAttributes, const char* name);
    // The model kind and kind word from the attributes and the primitives; no class 1 without the solid bit.
    void SetKinds();
    // Marks the first model that collides solidly as primary and reports a chain where several would.
    static void ChoosePrimary(CollisionModel* head);
    bool HasSolidGeometry() const;
    void DrawOne(const Matrix& matrix, AnimationInst* animation, bool highlight) const;
    struct StoredNode;
    bool ReadBody(ResourceInput& input, const char* sourceName);
    // Makes the node at index from its stored form, after checking every index it turns into a pointer.
    bool LinkNode(int32_t index, const StoredNode& from, const char* sourceName);
    // Whether the triangles from that word lie inside the words and name vertices of the store.
    bool LeafWordsFit(int32_t firstWord, int32_t triangleCount, int32_t vertexCount) const;

    CollisionVertexStore* m_vertices = nullptr;
    int32_t m_triangleCount = 0;
    Array<uint32_t> m_words{AllocKind::CModelFace};
    Array<CollisionSphere> m_spheres{AllocKind::CModelMisc};
    Array<CollisionBoxNode> m_nodes{AllocKind::CModelBsp};
    const CollisionBoxNode* m_root = nullptr;
    CollisionModel* m_next = nullptr;
    int16_t m_jointId = 0;
    int16_t m_jointIndex = 0;
    uint8_t m_primary = 0;
    int32_t m_modelKind = 1;
    int32_t m_kindWord = 0;
    Array<CollisionPrimAttr*> m_primAttributes{AllocKind::CModelAttr};
    CollisionModelAttr* m_modelAttribute = nullptr;
    uint32_t m_category = kDefaultCategory;
    uint32_t m_mask = kDefaultMask;
};

} // namespace vyk
