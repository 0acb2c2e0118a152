#pragma once

// A closed mesh for the shadow-volume tests, with the silhouette a light should find on it worked out apart
// from the edge elements.

#include "vykRender/renderdata/RenderModelData.h"
#include "vykRender/renderdata/ShadowEdges.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace shadowtest {

using DirectedEdge = std::pair<int, int>;

// The cube from -1 to 1 with every face cut into 2 x 2 squares of two triangles: 26 vertices, 48 triangles,
// every edge shared by two triangles, wound counter-clockwise seen from outside. It remembers which face
// (axis, side) each triangle lies on.
struct GridCube {
    GridCube()
    {
        std::map<std::vector<int>, uint16_t> numbers;
        auto vertex = [&](std::vector<int> p) {
            auto found = numbers.find(p);
            if (found != numbers.end())
                return found->second;
            uint16_t number = static_cast<uint16_t>(positions.size());
            numbers[p] = number;
            positions.push_back({float(p[0]), float(p[1]), float(p[2])});
            return number;
        };
        for (int axis = 0; axis < 3; ++axis) {
            for (int side : {-1, 1}) {
                // u x v points out of the face.
                int u = (axis + 1) % 3, v = (axis + 2) % 3;
                if (side < 0)
                    std::swap(u, v);
                for (int i = -1; i <= 0; ++i) {
                    for (int j = -1; j <= 0; ++j) {
                        uint16_t c[4];
                        const int corners[4][2] = {{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
                        for (int k = 0; k < 4; ++k) {
                            std::vector<int> p(3);
                            p[axis] = side;
                            p[u] = corners[k][0];
                            p[v] = corners[k][1];
                            c[k] = vertex(p);
                        }
                        for (uint16_t index : {c[0], c[1], c[2], c[0], c[2], c[3]})
                            indices.push_back(index);
                        faces.push_back({axis, side});
                        faces.push_back({axis, side});
                    }
                }
            }
        }
    }

    vyk::RefCountPtr<vyk::RenderModelData> Data() const
    {
        vyk::RefCountPtr<vyk::RenderModelData> data = new vyk::RenderModelData;
        auto* points = new vyk::RME_Vectors;
        for (const vyk::Vec3& p : positions)
            points->records.Add(p);
        auto* prims = new vyk::RME_primgroups;
        vyk::PrimGroup group;
        for (uint16_t index : indices)
            group.indices.Add(index);
        group.NTris = static_cast<uint16_t>(indices.size() / 3);
        prims->records.Add(group);
        data->SetElementMarked(vyk::RenderModelElementIndex::position, points);
        data->SetElementMarked(vyk::RenderModelElementIndex::prims, prims);
        vyk::EnsureShadowEdges(*data);
        return data;
    }

    // The edges between the triangles whose face the light sees and those whose face it does not, in the
    // direction the lit triangle runs along them.
    std::set<DirectedEdge> Silhouette(const vyk::Vec3& light) const
    {
        std::set<DirectedEdge> lit;
        for (size_t t = 0; t < faces.size(); ++t) {
            const float coordinates[3] = {light.x, light.y, light.z};
            auto [axis, side] = faces[t];
            if (side * (coordinates[axis] - float(side)) <= 0.0f)
                continue;
            for (int k = 0; k < 3; ++k)
                lit.insert({indices[3 * t + k], indices[3 * t + (k + 1) % 3]});
        }
        std::set<DirectedEdge> boundary;
        for (const DirectedEdge& e : lit) {
            if (!lit.count({e.second, e.first}))
                boundary.insert(e);
        }
        return boundary;
    }

    std::vector<vyk::Vec3> positions;
    std::vector<uint16_t> indices;
    std::vector<std::pair<int, int>> faces;
};

} // namespace shadowtest
