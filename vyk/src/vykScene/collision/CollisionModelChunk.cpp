/*
 * Stores collision models in a chunk and rebuilds them from it. Pointers are written as positions,
 * children as node indices and leaf triangles as byte offsets, and turned back into pointers on
 * reading. Write and ReadBody must go through the fields in the same order and widths, since
 * nothing in the data marks where a field starts. ReadBody loads vertices, triangle words and
 * spheres before it links the nodes, because LinkNode checks each node against them, and a failed
 * check discards the model and with it the chain.
 */
#include "vykFile/chunk/ChunkOutput.h"
#include "vykFile/chunk/ResourceInput.h"
#include "vykRender/renderdata/ModelChunkReader.h"
#include "vykScene/collision/CollisionModel.h"
#include "vykSys/log/DebugLog.h"

#include <cstring>
#include <utility>

namespace vyk {

namespace {

// The fewest bytes a stored model takes: a model without a vertex store, triangles, spheres or nodes.
constexpr uint32_t kMinModelBytes = 48;
// Centre 12 bytes, then radius, kind and attribute at 4 each.
constexpr uint32_t kSphereBytes = 24;
// Two 2-byte corners, two 4-byte children, the leaf mark and triangle count at 2 each, and a
// 4-byte offset. This must follow any change to the fields Write stores for a node.
constexpr uint32_t kNodeBytes = 20;
// The triangle offset of a leaf without triangles.
constexpr int32_t kNoTriangles = -1;

const char* NameOf(const char* sourceName)
{
    return sourceName ? sourceName : "a chunk input";
}

} // namespace

// A node as stored: children and triangles by position.
struct CollisionModel::StoredNode {
    uint16_t minIndex = 0;
    uint16_t maxIndex = 0;
    // Positions in the node array. Leaves store 0 for both, and reading ignores them there.
    int32_t left = 0;
    int32_t right = 0;
    int16_t leaf = 0;
    int16_t triangleCount = 0;
    // Bytes, not words, from the start of the triangle words; kNoTriangles for a leaf that has
    // none.
    int32_t offset = 0;
};

void CollisionModel::WriteChain(const CollisionModel* head, ChunkOutput& output)
{
    // The count goes first so that reading knows where the chain ends. A null head writes just a
    // 0, which ReadChain answers with null.
    int32_t count = 0;
    for (const CollisionModel* model = head; model; model = model->m_next)
        ++count;
    output.WriteInt32(count);
    for (const CollisionModel* model = head; model; model = model->m_next)
        model->Write(output);
}

void CollisionModel::Write(ChunkOutput& output) const
{
    output.WriteInt32(m_vertices ? 1 : 0);
    if (m_vertices) {
        // The number that follows depends on this flag: the size in bytes for a quantised store,
        // the number of vertices for a float one.
        output.WriteBool(m_vertices->IsQuantised());
        if (m_vertices->IsQuantised()) {
            output.WriteUInt32(m_vertices->Size());
            output.WriteBytes(m_vertices->Data(), int32_t(m_vertices->Size()));
        } else {
            output.WriteUInt32(uint32_t(m_vertices->VertexCount()));
            for (int32_t i = 0; i < m_vertices->VertexCount(); ++i)
                output.WriteVec3(m_vertices->Vertex(i));
        }
    }
    output.WriteInt32(m_triangleCount);
    output.WriteUInt32(TriangleBytes());
    output.WriteBytes(TriangleWords(), int32_t(TriangleBytes()));
    output.WriteInt32(m_spheres.Count());
    for (const CollisionSphere& sphere : m_spheres) {
        output.WriteVec3(sphere.centre);
        output.WriteFloat(sphere.radius);
        output.WriteUInt32(uint32_t(sphere.kind));
        output.WriteInt32(sphere.attribute);
    }
    output.WriteUInt32(uint32_t(m_nodes.Count()));
    for (const CollisionBoxNode& node : m_nodes) {
        output.WriteUInt16(node.MinIndex());
        output.WriteUInt16(node.MaxIndex());
        // Subtracting the start of the array turns a child pointer into its index, which stays
        // meaningful wherever the nodes are loaded.
        output.WriteInt32(node.leaf ? 0 : int32_t(node.left - m_nodes.begin()));
        output.WriteInt32(node.leaf ? 0 : int32_t(node.right - m_nodes.begin()));
        output.WriteInt16(node.leaf);
        output.WriteInt16(node.triangleCount);
        // A leaf whose triangles start at word 6 stores 24. A leaf without triangles stores -1,
        // which keeps it apart from one that starts at offset 0.
        output.WriteInt32(!node.leaf ? 0 : node.words ? int32_t((node.words - TriangleWords()) * 4) : kNoTriangles);
    }
    output.WriteInt16(int16_t(m_root ? m_root - m_nodes.begin() : 0));
    output.WriteInt16(m_jointId);
    // Stored in 32 bits although the field has 16; ReadBody narrows it again.
    output.WriteInt32(m_jointIndex);
    output.WriteBool(m_primary != 0);
    output.WriteUInt32(uint32_t(m_modelKind));
    output.WriteUInt32(uint32_t(m_kindWord));
    output.WriteUInt32(m_category);
    output.WriteUInt32(m_mask);
}

CollisionModel* CollisionModel::ReadChain(ResourceInput& input, const KeywordTable* modelAttributes,
                                          const Array<KeywordTable>* primAttributes, const char* sourceName)
{
    ModelChunkReader reader(input, "CollisionModel::ReadChain", sourceName);
    reader.SetChunk("collmodc");
    int32_t count = 0;
    if (!reader.ReadCount(count, kMinModelBytes))
        return nullptr;
    CollisionModel* head = nullptr;
    // Points at the link to fill next, first head and then the m_next of the latest model, so the
    // chain keeps its stored order without a special case for the first model.
    CollisionModel** tail = &head;
    for (int32_t i = 0; i < count; ++i) {
        CollisionModel* model = FromChunk(input, modelAttributes, primAttributes, sourceName);
        if (!model) {
            DebugPrint("CollisionModel::ReadChain: model %d of the %d in '%s' is damaged; the chain is refused\n",
                       i, count, NameOf(sourceName));
            // Frees the models read so far through the chain. The damaged one was never linked and
            // FromChunk has already deleted it.
            delete head;
            return nullptr;
        }
        *tail = model;
        tail = &model->m_next;
    }
    return head;
}

CollisionModel* CollisionModel::FromChunk(ResourceInput& input, const KeywordTable* modelAttributes,
                                          const Array<KeywordTable>* primAttributes, const char* sourceName)
{
    CollisionModel* model = new (AllocKind::CModelMain) CollisionModel;
    // Attributes are made only for a model whose body was read in full, so a refused one is
    // deleted without them.
    if (!model->ReadBody(input, sourceName)) {
        delete model;
        return nullptr;
    }
    model->SetAttributes(modelAttributes, primAttributes);
    return model;
}

bool CollisionModel::ReadBody(ResourceInput& input, const char* sourceName)
{
    ModelChunkReader reader(input, "CollisionModel::FromChunk", sourceName);
    reader.SetChunk("collmodc");
    if (input.ReadInt32() != 0) {
        const bool quantised = input.ReadUInt8() != 0;
        const uint32_t stored = input.ReadUInt32();
        if (quantised) {
            // A partial vertex at the end would leave the store's size and its vertex count in
            // disagreement.
            if (stored % CollisionVertexStore::kQuantisedVertexBytes != 0) {
                DebugPrint("CollisionModel::FromChunk: a quantised vertex store of %u bytes in '%s' is no whole "
                           "number of vertices\n",
                           stored, NameOf(sourceName));
                return false;
            }
            // Sizes and counts from the data are tested before an array is made from them, so a
            // damaged one is refused instead of deciding how much is allocated.
            if (!reader.CountFits(stored, 1))
                return false;
            Array<uint8_t> bytes(int32_t(stored), 0, AllocKind::CModelVert);
            input.Read(bytes.begin(), stored);
            m_vertices = CollisionVertexStore::FromBytes(true, std::move(bytes));
        } else {
            if (!reader.CountFits(stored, CollisionVertexStore::kFloatVertexBytes))
                return false;
            // Three floats per vertex are read into a temporary array first, because the store is
            // made from bytes.
            Array<float> floats(int32_t(stored * 3), 0.0f, AllocKind::CollTemp);
            input.ReadFloats(floats.begin(), stored * 3);
            Array<uint8_t> bytes(int32_t(stored * CollisionVertexStore::kFloatVertexBytes), 0, AllocKind::CModelVert);
            if (stored > 0)
                std::memcpy(bytes.begin(), floats.begin(), bytes.Count());
            m_vertices = CollisionVertexStore::FromBytes(false, std::move(bytes));
        }
    }
    m_triangleCount = input.ReadInt32();
    const uint32_t wordBytes = input.ReadUInt32();
    // The words are addressed as 32-bit units, so 10 bytes, for example, would leave half a word
    // over.
    if (wordBytes % 4 != 0) {
        DebugPrint("CollisionModel::FromChunk: %u bytes of triangle words in '%s' are no whole words\n", wordBytes,
                   NameOf(sourceName));
        return false;
    }
    if (!reader.CountFits(wordBytes, 1))
        return false;
    m_words = Array<uint32_t>(int32_t(wordBytes / 4), 0, AllocKind::CModelFace);
    input.Read(m_words.begin(), wordBytes);

    int32_t sphereCount = 0;
    if (!reader.ReadCount(sphereCount, kSphereBytes))
        return false;
    m_spheres = Array<CollisionSphere>(sphereCount, CollisionSphere(), AllocKind::CModelMisc);
    for (CollisionSphere& sphere : m_spheres) {
        input.ReadVec3(sphere.centre);
        sphere.radius = input.ReadFloat();
        sphere.kind = input.ReadInt32();
        sphere.attribute = input.ReadInt32();
    }

    const uint32_t nodeCount = input.ReadUInt32();
    if (!reader.CountFits(nodeCount, kNodeBytes))
        return false;
    // The nodes are held in stored form until the remaining fields are read, then linked in one
    // go.
    Array<StoredNode> stored(int32_t(nodeCount), StoredNode(), AllocKind::CollTemp);
    for (StoredNode& node : stored) {
        node.minIndex = input.ReadUInt16();
        node.maxIndex = input.ReadUInt16();
        node.left = input.ReadInt32();
        node.right = input.ReadInt32();
        node.leaf = input.ReadInt16();
        node.triangleCount = input.ReadInt16();
        node.offset = input.ReadInt32();
    }
    const int16_t root = input.ReadInt16();
    m_jointId = input.ReadInt16();
    m_jointIndex = int16_t(input.ReadInt32());
    m_primary = input.ReadUInt8() != 0 ? 1 : 0;
    m_modelKind = input.ReadInt32();
    m_kindWord = input.ReadInt32();
    m_category = input.ReadUInt32();
    m_mask = input.ReadUInt32();

    // This also refuses a model with no nodes, since no index is below a count of 0. Later code
    // can so rely on a root being there.
    if (root < 0 || root >= int32_t(nodeCount)) {
        DebugPrint("CollisionModel::FromChunk: root node %d of the %u in '%s' does not exist\n", root, nodeCount,
                   NameOf(sourceName));
        return false;
    }
    // Sized once before linking: nodes point at each other, and growing the array would move them.
    m_nodes = Array<CollisionBoxNode>(int32_t(nodeCount), CollisionBoxNode(), AllocKind::CModelBsp);
    for (int32_t i = 0; i < m_nodes.Count(); ++i) {
        if (!LinkNode(i, stored[i], sourceName))
            return false;
    }
    m_root = m_nodes.At(root);
    return true;
}

bool CollisionModel::LinkNode(int32_t index, const StoredNode& from, const char* sourceName)
{
    CollisionBoxNode& node = m_nodes[index];
    const int32_t vertexCount = m_vertices ? m_vertices->VertexCount() : 0;
    // Without a vertex store the count is 0, so every node is refused.
    if (from.minIndex >= vertexCount || from.maxIndex >= vertexCount) {
        DebugPrint("CollisionModel::FromChunk: node %d in '%s' takes its box from vertices %u and %u of %d\n", index,
                   NameOf(sourceName), from.minIndex, from.maxIndex, vertexCount);
        return false;
    }
    node.box = uint32_t(from.maxIndex) << 16 | from.minIndex;
    node.leaf = from.leaf != 0 ? 1 : 0;
    if (!node.leaf) {
        // Nodes are stored children first: a child at or after its parent would make a loop.
        if (from.left < 0 || from.left >= index || from.right < 0 || from.right >= index) {
            DebugPrint("CollisionModel::FromChunk: node %d in '%s' has children %d and %d, not nodes before it\n",
                       index, NameOf(sourceName), from.left, from.right);
            return false;
        }
        node.left = m_nodes.At(from.left);
        node.right = m_nodes.At(from.right);
        return true;
    }
    node.triangleCount = from.triangleCount;
    // An empty leaf keeps its null word pointer. A negative offset with triangles falls through to
    // the refusal below.
    if (from.offset < 0 && from.triangleCount == 0)
        return true;
    // The order matters: LeafWordsFit indexes the words from the position it is given, so sign,
    // alignment and range are settled first. An offset right at the end passes the range test, but
    // then only a leaf of 0 triangles gets through.
    if (from.triangleCount < 0 || from.offset < 0 || from.offset % 4 != 0 || from.offset / 4 > m_words.Count()
        || !LeafWordsFit(from.offset / 4, from.triangleCount, vertexCount)) {
        DebugPrint("CollisionModel::FromChunk: leaf %d in '%s' has %d triangles at byte %d, not inside the %u bytes "
                   "of triangles over %d vertices\n",
                   index, NameOf(sourceName), from.triangleCount, from.offset, TriangleBytes(), vertexCount);
        return false;
    }
    node.words = m_words.At(from.offset / 4);
    return true;
}

// Walks the triangles one by one, because they differ in length and the start of each is known
// only from the one before.
bool CollisionModel::LeafWordsFit(int32_t firstWord, int32_t triangleCount, int32_t vertexCount) const
{
    int32_t word = firstWord;
    for (int32_t t = 0; t < triangleCount; ++t) {
        // The position is tested before WordCountAt looks at the word there, and the whole
        // triangle must fit before it is unpacked. With 10 words in all, a 3-word triangle at word
        // 8 would end at 11 and is refused.
        if (word >= m_words.Count() || word + CollisionPrimWord::WordCountAt(m_words.At(word)) > m_words.Count())
            return false;
        CollisionPrimWord triangle;
        // Unpack answers where the next triangle starts, which becomes the position for the next
        // round.
        word = int32_t(triangle.Unpack(m_words.At(word)) - m_words.begin());
        for (uint16_t v : triangle.vertex) {
            if (v >= vertexCount)
                return false;
        }
    }
    return true;
}

} // namespace vyk
