/*
 * Turns a vertex list and loose primitives into the arrays a collision model keeps, in one fixed
 * sequence run by BuildGeometry. Each step relies on the ones before it: corners are checked
 * against the copied vertices, welding compares rounded positions, and edge classes need welded
 * indices, because triangles count as neighbours only when they share vertex indices. The tree is
 * first built with indices and word offsets, and these become pointers last, when the arrays they
 * point into no longer grow. Spheres stay out of the tree and only widen the root box.
 */
#include "vykScene/collision/CollisionModelBuilder.h"

#include "vykSys/log/DebugLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

namespace vyk {

namespace {

// Triangles whose doubled area is at most this are dropped.
constexpr float kDegenerateArea = 0.01f;
// A neighbour across an edge whose normal leans further than this out of the edge makes a ridge.
constexpr float kInnerThreshold = 0.00001f;
// Leaves hold at most this many triangles unless a split fails or the tree is this deep.
constexpr int32_t kLeafTriangles = 16;
// Depth starts at 1, so nodes at depths 1 to 9 may split and a node at depth 10 is a leaf whatever
// its size. That caps the tree at 512 leaves and 1023 nodes.
constexpr int32_t kMaxSplitDepth = 9;
// The box of a model without triangles, and the padding of every root box.
constexpr float kEmptyBoxHalf = 0.1f;
constexpr float kRootPadding = 0.01f;
// Room each vertex's triangle list starts with.
constexpr int32_t kVertexListRoom = 10;

float Coordinate(const Vec3& v, int32_t axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// The bits of a coordinate, with -0 and +0 made one: equal bits are equal values for every number.
uint32_t WeldKey(float c)
{
    if (c == 0.0f)
        c = 0.0f;
    // Only equal values have to land next to each other when sorted. The order itself is not
    // numeric: as unsigned bits, negative floats come after positive ones.
    uint32_t bits;
    std::memcpy(&bits, &c, sizeof(bits));
    return bits;
}

// The entries of two sorted lists that both hold, in order.
void Intersect(const Array<int32_t>& a, const Array<int32_t>& b, Array<int32_t>& out)
{
    out.Clear();
    // Steps past the smaller entry each time, so both lists must be ascending: {1, 4, 7} and {2,
    // 4, 7, 9} give {4, 7}.
    for (int32_t i = 0, j = 0; i < a.Count() && j < b.Count();) {
        if (a[i] < b[j]) {
            ++i;
        } else if (b[j] < a[i]) {
            ++j;
        } else {
            out.Add(a[i]);
            ++i;
            ++j;
        }
    }
}

bool IsNumber(const Vec3& v)
{
    return !std::isnan(v.x) && !std::isnan(v.y) && !std::isnan(v.z);
}

} // namespace

// The name is kept as a pointer, not copied, so the caller's string must outlive the builder.
CollisionModelBuilder::CollisionModelBuilder(const char* name)
    : m_name(name ? name : "a collision model"), m_vertices(AllocKind::CollTemp), m_triangles(AllocKind::CollTemp),
      m_spheres(AllocKind::CModelMisc), m_words(AllocKind::CModelFace), m_tree(AllocKind::CollTemp),
      m_nodes(AllocKind::CModelBsp)
{
}

bool CollisionModelBuilder::BuildGeometry(int32_t vertexCount, const Vec3* vertices, int32_t primCount,
                                          const CollisionInputPrim* prims)
{
    // The copy comes before FillPrims, which tests triangle corners against the count of
    // m_vertices.
    for (int32_t i = 0; i < vertexCount; ++i)
        m_vertices.Add(vertices[i]);
    FillPrims(primCount, prims);
    RoundVertices();
    WeldVertices();
    RemoveDegenerateTriangles();
    ClassifyTriangles();
    // BuildNode needs at least one triangle to start a box from. Without any, ComputeBounds
    // supplies a single empty leaf instead.
    if (!m_triangles.IsEmpty())
        BuildBoxTree();
    ComputeBounds();
    // Nodes name their corners, and leaves count their triangles, in 16 bits: wrapped, they would point at
    // other vertices and other triangles.
    if (m_vertices.Count() + 2 * m_tree.Count() > CollisionModel::kMaxVertices) {
        // Each node will add two corners: 65000 vertices and 300 nodes need 65600 and are refused,
        // while exactly 65536 still fits, since the last index is then 65535.
        DebugPrint("CollisionModel::Build: %s needs %d vertices with its box corners, more than 16-bit indices "
                   "reach; it is left out\n",
                   m_name, m_vertices.Count() + 2 * m_tree.Count());
        return false;
    }
    // A leaf can exceed the usual 16 triangles when it sits at the depth limit or when no axis
    // separates its triangles.
    for (const TreeNode& node : m_tree) {
        if (node.triangleCount > INT16_MAX) {
            DebugPrint("CollisionModel::Build: %s has a leaf of %d triangles, more than a 16-bit count holds; it "
                       "is left out\n",
                       m_name, node.triangleCount);
            return false;
        }
    }
    // Corners are added after welding, so they are neither rounded nor merged with the mesh
    // vertices.
    AppendBoxCorners(m_tree.Count() - 1);
    Flatten();
    return true;
}

void CollisionModelBuilder::FillPrims(int32_t primCount, const CollisionInputPrim* prims)
{
    int32_t dropped = 0;
    for (int32_t i = 0; i < primCount; ++i) {
        const CollisionInputPrim& prim = prims[i];
        if (prim.type == CollisionInputPrim::kSphere) {
            const float* data = static_cast<const float*>(prim.data);
            CollisionSphere sphere;
            sphere.centre = {data[0], data[1], data[2]};
            sphere.radius = data[3];
            // Flags of 0x0302 give kind 2 and attribute 3. Only spheres use the flags word here;
            // triangles ignore it.
            sphere.kind = CollisionPrimFlags::Kind(prim.flags);
            sphere.attribute = CollisionPrimFlags::Attribute(prim.flags);
            m_spheres.Add(sphere);
            continue;
        }
        if (prim.type != CollisionInputPrim::kTriangle && prim.type != CollisionInputPrim::kTriangleWithAttribute)
            continue;
        const int16_t* data = static_cast<const int16_t*>(prim.data);
        BuildTriangle triangle;
        for (int32_t k = 0; k < 3; ++k)
            triangle.v[k] = data[k];
        // Only type 3 data has a fourth value, so it must not be read for a plain triangle.
        triangle.attribute = prim.type == CollisionInputPrim::kTriangleWithAttribute ? data[3] : -1;
        // A corner outside the vertex list has no position: the triangle cannot be placed.
        bool inside = true;
        for (int32_t v : triangle.v)
            inside = inside && v >= 0 && v < m_vertices.Count();
        if (!inside) {
            ++dropped;
            continue;
        }
        m_triangles.Add(triangle);
    }
    if (dropped > 0) {
        DebugPrint("CollisionModel::Build: %d triangles of %s name vertices outside its %d; they are left out\n",
                   dropped, m_name, m_vertices.Count());
    }
}

void CollisionModelBuilder::RoundVertices()
{
    // Halves go up, towards positive infinity: 2.5 becomes 3 and -2.5 becomes -2. Corners that
    // differ by a fraction can so become equal and be welded.
    for (Vec3& v : m_vertices)
        v.Set(std::floor(v.x + 0.5f), std::floor(v.y + 0.5f), std::floor(v.z + 0.5f));
}

void CollisionModelBuilder::WeldVertices()
{
    const int32_t count = m_vertices.Count();
    // Sorting by position finds each vertex's first equal; walking in order then numbers the first ones.
    Array<int32_t> order(AllocKind::CollTemp);
    // A position with a NaN is left out of the sort and so stays its own first vertex, merged with
    // nothing.
    for (int32_t i = 0; i < count; ++i) {
        if (IsNumber(m_vertices[i]))
            order.Add(i);
    }
    // The index comes last in the key, so among equal positions the lowest index sorts first and
    // becomes the one the others refer to.
    auto key = [&](int32_t i) {
        const Vec3& v = m_vertices[i];
        return std::make_tuple(WeldKey(v.x), WeldKey(v.y), WeldKey(v.z), i);
    };
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
    Array<int32_t> first(count, 0, AllocKind::CollTemp);
    for (int32_t i = 0; i < count; ++i)
        first[i] = i;
    // Equal positions are neighbours in the order, so passing the first index along from one to
    // the next covers a run of any length.
    for (int32_t k = 1; k < order.Count(); ++k) {
        const Vec3& a = m_vertices[order[k - 1]];
        const Vec3& b = m_vertices[order[k]];
        if (a == b)
            first[order[k]] = first[order[k - 1]];
    }
    Array<int32_t> newIndex(count, 0, AllocKind::CollTemp);
    Array<Vec3> welded(AllocKind::CollTemp);
    // A first equal never has a higher index than its vertex, so its new number is known when a
    // later copy asks for it. Positions A, A, B, A have firsts 0, 0, 2, 0 and get new indices 0,
    // 0, 1, 0. Vertices that no triangle uses are kept too.
    for (int32_t i = 0; i < count; ++i) {
        if (first[i] == i) {
            newIndex[i] = welded.Count();
            welded.Add(m_vertices[i]);
        } else {
            newIndex[i] = newIndex[first[i]];
        }
    }
    m_vertices = std::move(welded);
    for (BuildTriangle& triangle : m_triangles) {
        for (int32_t& v : triangle.v)
            v = newIndex[v];
    }
}

void CollisionModelBuilder::RemoveDegenerateTriangles()
{
    Array<BuildTriangle> kept(AllocKind::CollTemp);
    for (const BuildTriangle& triangle : m_triangles) {
        const Vec3& v0 = m_vertices[triangle.v[0]];
        // The length is twice the triangle's area. With finite whole coordinates it is 0 or at
        // least 1, so this drops triangles whose corners lie on one line or were welded together.
        // A NaN corner makes the comparison false, which drops the triangle as well.
        const Vec3 cross = (m_vertices[triangle.v[2]] - v0).Cross(m_vertices[triangle.v[1]] - v0);
        if (cross.Length() > kDegenerateArea)
            kept.Add(triangle);
    }
    if (kept.Count() != m_triangles.Count())
        m_triangles = std::move(kept);
}

Vec3 CollisionModelBuilder::Normal(const BuildTriangle& triangle) const
{
    const Vec3& v0 = m_vertices[triangle.v[0]];
    return (m_vertices[triangle.v[1]] - v0).Cross(m_vertices[triangle.v[2]] - v0).Normalized();
}

void CollisionModelBuilder::ClassifyTriangles()
{
    // The triangles of each vertex, in triangle order.
    Array<Array<int32_t>> users(AllocKind::CollTemp);
    users.AddEach(m_vertices.Count(), [](int32_t) {
        Array<int32_t> list(AllocKind::CollTemp);
        list.Reserve(kVertexListRoom);
        return list;
    });
    for (int32_t t = 0; t < m_triangles.Count(); ++t) {
        for (int32_t v : m_triangles[t].v) {
            // Triangles are visited in ascending order and none is entered twice, which gives
            // Intersect the sorted lists it needs.
            if (users[v].IsEmpty() || users[v].Last() != t)
                users[v].Add(t);
        }
    }
    Array<int32_t> edges[3] = {Array<int32_t>(AllocKind::CollTemp), Array<int32_t>(AllocKind::CollTemp),
                               Array<int32_t>(AllocKind::CollTemp)};
    for (BuildTriangle& triangle : m_triangles) {
        bool anyOpen = false;
        bool anyCrowded = false;
        for (int32_t e = 0; e < 3; ++e) {
            const Array<int32_t>& a = users[triangle.v[e]];
            const Array<int32_t>& b = users[triangle.v[(e + 1) % 3]];
            // Edge e runs from corner e to the next, so edge 2 joins corners 2 and 0. The result
            // includes the triangle itself: a count of 1 means no neighbour, 2 one neighbour, and
            // more a crowded edge.
            Intersect(a, b, edges[e]);
            anyOpen = anyOpen || edges[e].Count() == 1;
            anyCrowded = anyCrowded || edges[e].Count() > 2;
        }
        // An open edge decides the class only when no edge is crowded; otherwise the neighbours'
        // normals decide.
        if (anyOpen && !anyCrowded)
            triangle.edgeClass = kEdgeClassOpen;
        else
            triangle.edgeClass = IsInnerTriangle(triangle, edges) ? kEdgeClassInner : kEdgeClassRidge;
    }
}

bool CollisionModelBuilder::IsInnerTriangle(const BuildTriangle& triangle, const Array<int32_t> edges[3]) const
{
    const Vec3 normal = Normal(triangle);
    for (int32_t e = 0; e < 3; ++e) {
        const Vec3& start = m_vertices[triangle.v[e]];
        const Vec3& end = m_vertices[triangle.v[(e + 1) % 3]];
        // Lies in the triangle's plane and points away from it across the edge. For corners
        // (0,0,0), (1,0,0), (0,1,0) the normal is +z and edge 0 gives -y. A neighbour there that
        // slopes down has a normal leaning to -y, a positive dot product and thus a ridge; a flat
        // or rising one passes.
        const Vec3 outward = (end - start).Cross(normal).Normalized();
        for (int32_t other : edges[e]) {
            // The triangle is told from its neighbours by address, so the argument must be a
            // reference into m_triangles, not a copy.
            if (&m_triangles[other] != &triangle && outward.Dot(Normal(m_triangles[other])) > kInnerThreshold)
                return false;
        }
    }
    return true;
}

void CollisionModelBuilder::BuildBoxTree()
{
    // The words are counted first so that the array has its full size before BuildNode writes into
    // it by position.
    int32_t words = 0;
    for (const BuildTriangle& triangle : m_triangles)
        words += Packed(triangle).WordCount();
    m_words = Array<uint32_t>(words, 0, AllocKind::CModelFace);
    m_writePosition = 0;
    Array<int32_t> all(AllocKind::CollTemp);
    for (int32_t t = 0; t < m_triangles.Count(); ++t)
        all.Add(t);
    BuildNode(all, 1);
}

CollisionPrimWord CollisionModelBuilder::Packed(const BuildTriangle& triangle)
{
    CollisionPrimWord word;
    for (int32_t k = 0; k < 3; ++k)
        word.vertex[k] = uint16_t(triangle.v[k]);
    word.attribute = triangle.attribute;
    word.edgeClass = triangle.edgeClass;
    return word;
}

void CollisionModelBuilder::ListBox(const Array<int32_t>& list, Vec3& min, Vec3& max) const
{
    // Starts from a real corner, so the list must not be empty. BuildNode ensures this by
    // recursing only when both halves have triangles.
    min = max = m_vertices[m_triangles[list[0]].v[0]];
    for (int32_t t : list) {
        for (int32_t v : m_triangles[t].v) {
            const Vec3& p = m_vertices[v];
            min.Set(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
            max.Set(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
        }
    }
}

// Splits the list at the middle of its box and recurses. The node is held in a local and added
// after its subtrees, because m_tree grows during the recursion and a reference into it could
// dangle.
int32_t CollisionModelBuilder::BuildNode(Array<int32_t>& list, int32_t depth)
{
    TreeNode node;
    ListBox(list, node.min, node.max);
    bool leaf = list.Count() <= kLeafTriangles || depth > kMaxSplitDepth;
    Array<int32_t> left(AllocKind::CollTemp);
    Array<int32_t> right(AllocKind::CollTemp);
    if (!leaf) {
        const Vec3 extent = node.max - node.min;
        // The longest axis is tried first. Ties go to the later axis: equal x and y, both longer
        // than z, pick y.
        int32_t axis = extent.x > extent.y && extent.x > extent.z ? 0 : extent.y > extent.z ? 1 : 2;
        int32_t tried = 0;
        for (; tried < 3; ++tried, axis = (axis + 1) % 3) {
            const float low = Coordinate(node.min, axis);
            const float split = low + (Coordinate(node.max, axis) - low) * 0.5f;
            // The first corner alone decides the side, so each triangle lands in one half and the
            // halves' boxes may overlap. In a box from 0 to 10 the split is 5, and a corner at
            // exactly 5 goes right.
            for (int32_t t : list)
                (Coordinate(m_vertices[m_triangles[t].v[0]], axis) < split ? left : right).Add(t);
            if (!left.IsEmpty() && !right.IsEmpty())
                break;
            left.Clear();
            right.Clear();
        }
        leaf = tried == 3;
    }
    if (leaf) {
        node.leaf = true;
        node.triangleCount = list.Count();
        node.wordOffset = m_writePosition;
        for (int32_t t : list)
            m_writePosition += Packed(m_triangles[t]).Pack(m_words.At(m_writePosition));
    } else {
        // The halves hold all that is still needed, so the parent's list is released before going
        // deeper. The caller's list is used up by this.
        list.FreeStorage();
        node.left = BuildNode(left, depth + 1);
        node.right = BuildNode(right, depth + 1);
    }
    m_tree.Add(node);
    return m_tree.Count() - 1;
}

void CollisionModelBuilder::ComputeBounds()
{
    if (m_tree.IsEmpty()) {
        TreeNode empty;
        empty.leaf = true;
        empty.min.Set(-kEmptyBoxHalf, -kEmptyBoxHalf, -kEmptyBoxHalf);
        empty.max.Set(kEmptyBoxHalf, kEmptyBoxHalf, kEmptyBoxHalf);
        m_tree.Add(empty);
    }
    // Children are added before their parents: the root is the last node made.
    TreeNode& root = m_tree.Last();
    // Spheres widen the root alone, as no node refers to them. Without triangles the small default
    // box is still included: a radius 5 sphere at the origin gives a root of -5.01 to 5.01 after
    // padding.
    for (const CollisionSphere& sphere : m_spheres) {
        const Vec3 reach{sphere.radius, sphere.radius, sphere.radius};
        const Vec3 low = sphere.centre - reach;
        const Vec3 high = sphere.centre + reach;
        root.min.Set(std::min(root.min.x, low.x), std::min(root.min.y, low.y), std::min(root.min.z, low.z));
        root.max.Set(std::max(root.max.x, high.x), std::max(root.max.y, high.y), std::max(root.max.z, high.z));
    }
    const Vec3 padding{kRootPadding, kRootPadding, kRootPadding};
    root.min -= padding;
    root.max += padding;
}

// Adds only to m_vertices, so the reference into m_tree stays valid. With 100 mesh vertices the
// root takes 100 and 101 and its left child 102 and 103.
void CollisionModelBuilder::AppendBoxCorners(int32_t index)
{
    TreeNode& node = m_tree[index];
    node.minIndex = m_vertices.Count();
    m_vertices.Add(node.min);
    node.maxIndex = m_vertices.Count();
    m_vertices.Add(node.max);
    if (!node.leaf) {
        AppendBoxCorners(node.left);
        AppendBoxCorners(node.right);
    }
}

void CollisionModelBuilder::Flatten()
{
    // The build tree is already in post-order: every node was added after both of its children.
    m_nodes = Array<CollisionBoxNode>(m_tree.Count(), CollisionBoxNode(), AllocKind::CModelBsp);
    // The node array has its final size, so pointers to children hold. They point into these very
    // buffers; a copy of the arrays would still refer to the old ones.
    for (int32_t i = 0; i < m_tree.Count(); ++i) {
        const TreeNode& from = m_tree[i];
        CollisionBoxNode& to = m_nodes[i];
        // Corners 102 and 103 pack to 103 << 16 | 102. BuildGeometry has already made sure that
        // both halves and the leaf counts fit.
        to.box = uint32_t(from.maxIndex) << 16 | uint32_t(from.minIndex);
        to.leaf = from.leaf ? 1 : 0;
        if (from.leaf) {
            to.triangleCount = int16_t(from.triangleCount);
            to.words = from.triangleCount > 0 ? m_words.At(from.wordOffset) : nullptr;
        } else {
            to.left = m_nodes.At(from.left);
            to.right = m_nodes.At(from.right);
        }
    }
    m_tree.FreeStorage();
}

} // namespace vyk
