#pragma once

#include "vykRender/renderdata/RenderModelElements.h"

#include <cstdint>

// The edge elements that shadow volumes find silhouettes with: the model's distinct edges (RME_edges,
// vertex pairs in the direction the first triangle using an edge ran along it) and, per triangle, three
// signed references to them (RME_triedges) in the triangle's vertex order: +(2k + 1) when the triangle runs
// along edge k from its first vertex to its second, -(2k + 1) when it runs the other way.

namespace vyk {

class RenderModelData;
class StackAllocator;

// Models with fewer triangles cast no volume worth its edges.
constexpr int32_t kMinShadowTriangles = 16;
// References are signed 16-bit, edge k referenced as +-(2k + 1): a model keeps at most this many edges
// (the largest reference 32765), and one that needs more gets none rather than references that wrap.
constexpr int32_t kMaxShadowEdges = 16383;

// The vertex a reference starts from: its edge's first vertex for a forward reference, its second for a
// backward one. The caller checks EdgeValueIndex against the edge list first.
inline int32_t EdgeValueIndex(int32_t reference)
{
    return reference > 0 ? reference - 1 : -reference;
}
inline int32_t EdgeOfReference(int32_t reference)
{
    return (reference < 0 ? -reference : reference) / 2;
}

// The edge lists while they are built: edges, users and slots live on a stack allocator, the triangle
// references in the element that is kept. The slots are a hash table of the edges by their two vertices in
// either order, so that finding an edge takes the same time however many the model has.
struct ShadowEdgeBuild {
    uint16_t* edges = nullptr; // pairs: edge k is (edges[2k], edges[2k + 1])
    uint16_t* users = nullptr; // triangles that use each edge
    uint16_t* slots = nullptr; // k + 1 for edge k, 0 for an empty slot
    uint32_t slotMask = 0;     // the slot count, a power of two at least twice capacity, less one
    int32_t count = 0;
    int32_t capacity = 0;
    RME_triedges* triEdges = nullptr;
};

// Builds the edge elements (slots 48 and 49) of data once: when neither data nor its parent holds triangle
// edges and data has at least kMinShadowTriangles triangles. A model over kMaxShadowEdges gets empty
// elements, so that the refusal is reported once.
void EnsureShadowEdges(RenderModelData& data);
// Builds and stores both elements for the triangleCount triangles of data's primitive groups, taking the
// working lists from the stack under a mark that is released before the answer. False, storing nothing,
// when the stack has no room; false, storing empty elements after one message, past kMaxShadowEdges.
bool BuildShadowEdges(RenderModelData& data, StackAllocator& stack, int32_t triangleCount);
// The reference of edge (a, b), appending it when neither (a, b) nor (b, a) is there yet; 0 when it is
// new and the lists are full.
int32_t FindOrAddEdge(ShadowEdgeBuild& build, uint16_t a, uint16_t b);
// Adds triangle (a, b, c): its three references, and one user on each of its edges. A triangle with an
// edge that two triangles use already is skipped (its new edges stay). False only when the edges do not
// fit.
bool AddShadowTriangle(ShadowEdgeBuild& build, uint16_t a, uint16_t b, uint16_t c);

} // namespace vyk
