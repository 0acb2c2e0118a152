#pragma once

#include "vykScene/collision/CollisionModel.h"
#include "vykSys/containers/Array.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// The geometry of one collision model made from input primitives: vertices rounded to whole units and
// welded, degenerate triangles dropped, every triangle classed by its neighbours, a box tree whose leaves
// hold the packed triangles, and the boxes' corners appended to the vertices. Used once per model; the
// model takes the results.
class CollisionModelBuilder {
public:
    // name: the model or file that messages name; null names none.
    explicit CollisionModelBuilder(const char* name);

    // False, after a message, when the model's indices would not fit 16 bits.
    bool BuildGeometry(int32_t vertexCount, const Vec3* vertices, int32_t primCount, const CollisionInputPrim* prims);

    // The results: every vertex with the box corners, the packed triangles, the spheres and the nodes in
    // post-order (root last), whose pointers point into the words and the nodes themselves.
    Array<Vec3>& Vertices() { return m_vertices; }
    int32_t TriangleCount() const { return m_triangles.Count(); }
    Array<uint32_t>& Words() { return m_words; }
    Array<CollisionSphere>& Spheres() { return m_spheres; }
    Array<CollisionBoxNode>& Nodes() { return m_nodes; }

private:
    struct BuildTriangle {
        int32_t v[3] = {};
        // -1 for none.
        int32_t attribute = -1;
        int32_t edgeClass = kEdgeClassRidge;
    };
    // A node of the build tree; children are indices into the tree, which holds every node after both of
    // its children.
    struct TreeNode {
        Vec3 min;
        Vec3 max;
        bool leaf = false;
        int32_t triangleCount = 0;
        int32_t wordOffset = 0;
        int32_t left = -1;
        int32_t right = -1;
        int32_t minIndex = 0;
        int32_t maxIndex = 0;
    };

    void FillPrims(int32_t primCount, const CollisionInputPrim* prims);
    void RoundVertices();
    void WeldVertices();
    void RemoveDegenerateTriangles();
    void ClassifyTriangles();
    bool IsInnerTriangle(const BuildTriangle& triangle, const Array<int32_t> edges[3]) const;
    Vec3 Normal(const BuildTriangle& triangle) const;
    void BuildBoxTree();
    // Builds the node over the list and its subtree; answers its index in the tree.
    int32_t BuildNode(Array<int32_t>& list, int32_t depth);
    void ListBox(const Array<int32_t>& list, Vec3& min, Vec3& max) const;
    static CollisionPrimWord Packed(const BuildTriangle& triangle);
    void ComputeBounds();
    // The corners of the node's subtree, node first, then its left and its right subtree.
    void AppendBoxCorners(int32_t index);
    void Flatten();

    const char* m_name;
    Array<Vec3> m_vertices;
    Array<BuildTriangle> m_triangles;
    Array<CollisionSphere> m_spheres;
    Array<uint32_t> m_words;
    int32_t m_writePosition = 0;
    Array<TreeNode> m_tree;
    Array<CollisionBoxNode> m_nodes;
};

} // namespace vyk
