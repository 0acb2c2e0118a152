#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/math/Vec3.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vyk {

class PlacementCell;
class Model;
struct DrawStats;
class RenderModelData;
class ResourceInput;
class StaticLightingData;
class PlacementTerrain;
struct Box;
struct PrimGroup;

// What the cell group loader knows of one placement when it asks the rigid render object for the
// instance (RigidRenderModel::CreateInstance). The instance takes over the placement's own render data;
// CreateInstance drops the record's reference to it once the instance holds it.
struct StaticModelInstRecord {
    Model* model = nullptr;
    PlacementTerrain* terrain = nullptr;
    Matrix transform;
    // The first four floats give the initial ambient colour; null: no ambient colour yet.
    const float* ambientSource = nullptr;
    // Non-zero: a sky sphere; bit 0 becomes the geometry's sky flag.
    uint8_t sky = 0;
    int32_t lightingMode = 0;
    bool placementFlag = false;
    // Per-placement render data merged into the instance's own, or null.
    RefCountPtr<RenderModelData> renderData;
};

// One placement of a rigid model in a cell, with its precomputed lighting. The platform's subclass owns
// the render context the placement draws with and supplies the transform, the render data and drawing.
// The world box is filled by ComputeBounds, which the subclass runs once its transform and data are in
// place; before that, and for a model with neither positions nor a box, it is empty (GetWorldBox answers
// false).
class StaticModelInst {
public:
    // flags
    static constexpr uint32_t kFlag0 = 0x1;
    static constexpr uint32_t kMayReleaseLightmaps = 0x4;
    static constexpr uint32_t kPlacementFlag = 0x8;
    static constexpr uint32_t kLightmapGeometryBuilt = 0x10;
    static constexpr uint32_t kTranslucentTexture = 0x20;
    static constexpr uint32_t kSkySphere = 0x40;

    // lightingMode, as the rigid model's
    static constexpr int32_t kUnlit = 0;
    static constexpr int32_t kVertexLighting = 1;
    static constexpr int32_t kLightmaps = 2;

    // A box below this on every axis is small: its placement gets no lightmaps.
    static constexpr float kSmallExtent = 100.0f;

    // ambientSource may be null (ambient -1 in each component until SetCell). The transform is the
    // subclass's to keep.
    StaticModelInst(Model* model, PlacementTerrain* terrain, const Matrix& transform, const float* ambientSource,
                    bool skySphere, int32_t lightingMode, bool placementFlag);
    virtual ~StaticModelInst();

    StaticModelInst(const StaticModelInst&) = delete;
    StaticModelInst& operator=(const StaticModelInst&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The virtual operations keep the order the placement code was laid out in.

    // Takes the cell's ambient colour.
    virtual void SetCell(PlacementCell* cell);
    // Builds the lightmap geometry of the geometry index on the render data's parent, discarding the
    // render data's own geometry: bit kLightmapGeometryBuilt when the build answers 0; a failure under
    // lightmaps falls back to vertex lighting. True unless the build failed.
    virtual bool BuildLightmapGeometry(int32_t geometryIndex);
    virtual void OnLightmapGeometryBuilt();
    virtual Model* GetModel() const;
    virtual PlacementTerrain* GetTerrain() const;
    // The instance's render data, no reference added; null in the base.
    virtual RenderModelData* GetRenderData() const;
    virtual void SetRenderData(RenderModelData* data);
    // The world transform.
    virtual const Matrix& GetTransform() const = 0;
    // Version-1 lighting (vertex colours) into the lighting record; the read's result.
    virtual int32_t ReadVertexLighting(ResourceInput& input);
    virtual void ApplyLighting();
    // Version-2 lighting into the lighting record; a failed read leaves the instance unlit. The read's
    // result.
    virtual int32_t ReadLighting(ResourceInput& input);
    virtual bool GetFlag0() const;
    virtual bool Draw() = 0;
    // A platform query that follows Draw; false here.
    virtual bool DrawQuery();
    // Drops the render data's source elements once the device data is built; nothing in the base.
    virtual void ReleaseSourceElements(int32_t value);
    virtual void SetUserValue(uint32_t value);
    // The world box; false when the render data has no positions.
    virtual bool GetWorldBox(Box* out) const;
    // With kMayReleaseLightmaps set, lets go of the lighting record's lightmap pixmaps.
    virtual void ReleaseLightmapPixmaps();
    // A platform query that follows ReleaseLightmapPixmaps; 0 here.
    virtual int32_t PixmapQuery();
    // Counts the distance of every position from the model origin in the model manager's smallest and
    // largest (VertexRadiusRange); nothing is counted without the manager.
    virtual void AccumulateVertexRadii();
    // Sets kTranslucentTexture when a layer-0 texture frame has translucent texels.
    virtual void DetectTranslucentTextures();
    // Below kSmallExtent on all three axes, strictly.
    virtual bool IsSmall() const;

    // The haze band: a translucent copy of the geometry that fades in with the elevation of its
    // vertices, for sky spheres and distant scenery. Built once, when the device has a band in force.
    virtual void BuildHazeBand(RenderModelData* data);
    virtual void UpdateHazeBand();
    // Splits the triangle list of group into out at the band's bounds (t 0 and 1), appending new vertices
    // to the positions and, when given, the normals.
    virtual void BuildClipped(PrimGroup& out, const PrimGroup& group, Array<Vec3>& positions,
                              Array<Vec3>* normals, float lo, float invRange);

    // Lightmaps in force and the placement is not small.
    virtual bool NeedsLightmaps() const;
    // Sizes the lighting record for a lighting build; false under lightmaps when the render data has no
    // texture coordinate set 1 (the arrays resized before stay so).
    virtual bool PrepareLighting(int32_t uvCount, int32_t vertexCount, int32_t groupCount);
    virtual void OnLightingPrepared(int32_t groupCount);
    // Platform queries; 0 here.
    virtual int32_t LightingQuery();
    virtual int32_t LightingQuery2();

    // The sphere, and the box of the positions under the transform, from the render data's positions. A
    // rigid render object drops the model's positions once it has converted them, so without positions the
    // model box (the geometry's, when the caller has one) stands in: its eight corners under the
    // transform; nothing without either. A rigid model whose render object carries a user value gets the
    // cube around the sphere as its box.
    void ComputeBounds(const Vec3* modelBoxMin = nullptr, const Vec3* modelBoxMax = nullptr);
    // Gives the data its own copies of the elements the haze band changes; 0 without positions or
    // colours.
    int32_t MakePrivateElements(RenderModelData& data);

    // The smallest and largest distance from the model origin that AccumulateVertexRadii has seen: FLT_MAX
    // and 0 while it has seen none, or without the model manager.
    static void VertexRadiusRange(float* smallest, float* largest);

    const Vec3& Centre() const { return m_centre; }
    float Radius() const { return m_radius; }
    PlacementCell* GetCell() const { return m_cell; }
    const float* Ambient() const { return m_ambient; }
    const float* AmbientSource() const { return m_ambientSource; }
    int32_t LightingMode() const { return m_lightingMode; }
    void SetLightingMode(int32_t mode) { m_lightingMode = mode; }
    uint32_t Flags() const { return m_flags; }
    void SetFlags(uint32_t mask, bool on) { m_flags = on ? m_flags | mask : m_flags & ~mask; }
    uint32_t UserValue() const { return m_userValue; }
    StaticLightingData& Lighting() const { return *m_lighting; }
    const Vec3& WorldBoxMin() const { return m_worldBoxMin; }
    // The draw counters of the terrain group the placement belongs to; null while it belongs to none.
    DrawStats* GetDrawStats() const { return m_drawStats; }
    void SetDrawStats(DrawStats* stats) { m_drawStats = stats; }
    const Vec3& WorldBoxMax() const { return m_worldBoxMax; }

protected:
    void SetBoundingSphere(const Vec3& centre, float radius)
    {
        m_centre = centre;
        m_radius = radius;
    }

private:
    Vec3 m_centre;
    float m_radius = 0.0f;
    PlacementTerrain* m_terrain;
    Model* m_model;
    const float* m_ambientSource;
    PlacementCell* m_cell = nullptr;
    float m_ambient[4];
    int32_t m_lightingMode;
    uint32_t m_flags;
    uint32_t m_userValue = 0;
    std::unique_ptr<StaticLightingData> m_lighting;
    Vec3 m_worldBoxMin;
    Vec3 m_worldBoxMax;
    bool m_hasWorldBox = false;
    DrawStats* m_drawStats = nullptr;
};

} // namespace vyk
