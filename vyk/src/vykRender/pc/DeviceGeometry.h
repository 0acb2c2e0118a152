#pragma once

#include "vykRender/pc/DeviceVertex.h"
#include "vykRender/pc/DeviceVertexData.h"
#include "vykRender/renderdata/RenderModelData.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Vec3.h"

#include <cstdint>

namespace vyk {

// The PC form of one drawable model, built once from its render data by ConvertRenderModel and read by the
// software vertex paths every frame: bounds, draw options from the model attributes, one index batch per
// primitive group, the skinning tables and the device vertex data. Each render object embeds one.
//
// What conversion guarantees, so that the vertex paths index without checks (every value read from a file
// is checked here once; a model with bad values gets one message naming it):
// - every batch index is below vertexData.vertexCount, and every batch's index count is a multiple of 3;
// - every batch, run and skin-vertex material is below vertexData.MaterialCount() (a group whose material
//   is past the entries, or that holds an index past the vertices, is dropped whole);
// - the runs cover the vertices exactly, in order, each with at least one vertex;
// - every joint's vertex range lies inside [0, vertexCount) (ranges are clipped), and every skin vertex's
//   second joint is below jointCount (a bad one becomes the joint whose range holds the vertex, else 0),
//   and its weight is 0 where the weight element is short;
// - skinVertices holds vertexCount records when skinned;
// - without material entries, positions or primitive groups there are no batches, runs or skin tables.
// The records hold pointers: they grow on 64-bit, the vertex layouts do not.
struct DeviceGeometry {
    // geometryFlags: the facade kind in bits 0-3, the sky sphere bit.
    static constexpr uint32_t kFacadeMask = 0xF;
    static constexpr uint32_t kNoFacade = 0;
    static constexpr uint32_t kDFacade = 1;
    static constexpr uint32_t kZFacade = 2;
    static constexpr uint32_t kSpriteFacade = 3;
    static constexpr uint32_t kSkySphere = 0x10;
    // Added to (priority > 0: subtracted from) the bias so that prioritised batches sort before or after
    // every depth-sorted one.
    static constexpr float kPriorityBias = 100000.0f;

    DeviceGeometry() = default;
    ~DeviceGeometry() { Release(); }
    DeviceGeometry(const DeviceGeometry&) = delete;
    DeviceGeometry& operator=(const DeviceGeometry&) = delete;

    // Frees the vertex data, the index arrays and the tables, and drops the render data; safe to call again.
    void Release();
    // Always true.
    bool GetBoundingSphere(Vec3* outCentre, float* outRadius) const;
    bool GetBoundingBox(Vec3* outMin, Vec3* outMax) const;

    Vec3 centre;
    float radius = 0.0f;
    Vec3 boxMin;
    Vec3 boxMax;
    uint32_t geometryFlags = 0;
    // A sky placement has scaled the radius to the sky's size; later placements of the model leave it.
    bool skyRadiusScaled = false;
    // 1: depth-sorted batches sort at the view depth plus depthBias; 0: at depthBias alone.
    int32_t depthFromView = 0;
    float depthBias = 0.0f;
    RefCountPtr<RenderModelData> renderData;
    DeviceVertexData vertexData;
    // The skeleton has at least two joints.
    bool skinned = false;
    // The render data held VMO directions at conversion: the vertices are MorphVertex.
    bool morphed = false;
    // Non-skinned models: consecutive vertices of one material, in vertex order.
    Array<VertexRun> vertexRuns{AllocKind::RenderObject};
    // One per kept primitive group, in group order; each owns its index array.
    Array<MaterialBatch> batches{AllocKind::RenderObject};
    // Skinned models: one per skeleton joint. The key is the joint's boneIdx in the high half and its
    // currentMatrixIndex in the low half, as the skeleton instance takes it.
    Array<SkinJoint> joints{AllocKind::RenderObject};
    // Skinned models: one per vertex.
    Array<SkinVertex> skinVertices{AllocKind::RenderObject};

    int32_t VertexRunCount() const { return vertexRuns.Count(); }
    int32_t BatchCount() const { return batches.Count(); }
    int32_t JointCount() const { return joints.Count(); }
};

// Builds the geometry from the render data (taking a reference on it), releasing what the geometry held.
// modelName only names the model in the message about bad values; may be null.
void ConvertRenderModel(DeviceGeometry& geometry, RenderModelData& data, const char* modelName = nullptr);

} // namespace vyk
