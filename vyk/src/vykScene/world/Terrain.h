#pragma once

#include "vykRender/device/RenderItem.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykRender/vmo/VMOTerrain.h"
#include "vykScene/collision/Collideable.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class Cell;
class Matrix;
class Model;
class RenderModelData;
class ResourceInput;
class StaticModelInst;
class Terrain;
class TerrainGroup;
struct Box;

// A terrain's collideable: it stands where its terrain stands and never moves. It leaves the collision
// manager when it is destroyed.
class TerrainCollideable final : public Collideable {
public:
    explicit TerrainCollideable(Terrain* terrain) : m_terrain(terrain) {}
    virtual ~TerrainCollideable();

    void GetTransform(Matrix* out, int16_t jointId) override;
    void GetVelocities(uint32_t boneKey, Vec3* velocity, Vec3* angularVelocity, const Matrix& previous,
                       float dt) override;
    CollideableKind GetKind() const override { return kCollideableTerrain; }

    Terrain* GetTerrain() const { return m_terrain; }

private:
    Terrain* m_terrain;
};

// What a cell hands the render device to draw one terrain: its render instance, culled by the instance's
// world sphere.
class TerrainDrawItem final : public RenderItem {
public:
    explicit TerrainDrawItem(StaticModelInst& instance);
    void Draw() override;

private:
    StaticModelInst& m_instance;
};

// One placed piece of a cell group's static geometry: a model at a world matrix, drawn through a render
// instance that carries its static lighting, and registered with the collision manager through its own
// collideable from construction to destruction. A model without a render object gives no render instance,
// and the terrain keeps its matrix itself; a sky sphere gets no collideable; a model without collision
// models gets an unregistered one. The matrix never changes. Counted; the last release hands the terrain
// to the deferred deleter.
class Terrain : public TaggedRefCount<AllocKind::Terrain>, public PlacementTerrain, public VMOTerrain {
public:
    static constexpr uint32_t kSkySphere = 0x1;
    static constexpr uint32_t kVMOActive = 0x2;

    // world places the terrain; renderTransform and ambientSource (null: none) are the render instance's.
    // data is the terrain's own render data from its cell group, or null. geometryIndex names the terrain's
    // lightmap geometry. Takes the lighting filed under the lower-cased name.
    Terrain(const Symbol& name, const Matrix& world, const Matrix& renderTransform, RenderModelData* data,
            Model* model, const float* ambientSource, int32_t geometryIndex);
    ~Terrain() override;
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;

    // Deleted now, or later while deletion is deferred.
    void Destroy() override;

    Symbol GetName() const override { return m_name; }
    Model* GetModel() const { return m_model.Get(); }
    // The render instance's matrix, or the terrain's own without one.
    const Matrix& GetTransform() const;
    StaticModelInst* GetRenderInst() const { return m_renderInstance.get(); }
    // The render instance as the cells draw it; null without a render instance.
    RenderItem* GetDrawItem() const { return m_drawItem.get(); }
    TerrainCollideable* GetCollideable() const { return m_collideable.get(); }
    uint32_t Flags() const { return m_flags; }
    int32_t GeometryIndex() const { return m_geometryIndex; }

    // The render instance's world box; false without a render instance or a box.
    bool GetBox(Box* out) const;
    bool GetInstanceBox(Box* out) const { return GetBox(out); }
    // The cell the terrain belongs to, for its ambient colour; nothing without a render instance.
    void SetCell(Cell* cell);
    // The terrain group of the cells that list the terrain; its draw counters go to the render instance.
    void SetTerrainGroup(TerrainGroup* group);
    TerrainGroup* GetTerrainGroup() const { return m_terrainGroup; }
    // The render instance's result; 0 without one.
    int32_t ReadVertexLighting(ResourceInput& input);
    // The render instance's result minus 1. Without one the record is read and dropped, and the result is -1.
    int32_t ReadLightmaps(ResourceInput& input);
    // Builds the lightmap geometry of the geometry index; true without a render instance.
    bool RebuildGeometry();
    bool IsVMOActive() const { return (m_flags & kVMOActive) != 0; }
    // The texture frames and transforms of the render instance's render data; nothing (or -1) without one.
    int32_t GetTextureFrame(int32_t key, int32_t layer) const;
    bool SetTextureFrame(int32_t key, int32_t frame, int32_t layer);
    bool SetTextureTransform(int32_t key, const Matrix& matrix, int32_t layer);

    // What the terrain override manager asks.
    RefCountPtr<RenderModelData> GetRenderData() const override;
    void SetRenderData(RenderModelData* data) override;
    // Hands the value to the render instance's render-state hook; nothing without one.
    void SetRenderState(int32_t value) override;
    void SetVMOActive(bool on) override;

    // The terrain of a collideable of the terrain kind; null for any other.
    static Terrain* FromCollideable(Collideable* collideable);

private:
    // Takes the static lighting filed under the lower-cased name into data, merged into the given data or
    // in place of it; answers the data the render instance is to be made with.
    RefCountPtr<RenderModelData> TakeLighting(RenderModelData* data, const Symbol& lowerCaseName);
    void CreateRenderInstance(RenderModelData* data, const Matrix& renderTransform, const float* ambientSource);

    Symbol m_name;
    RefCountPtr<Model> m_model;
    std::unique_ptr<StaticModelInst> m_renderInstance;
    std::unique_ptr<TerrainDrawItem> m_drawItem;
    std::unique_ptr<TerrainCollideable> m_collideable;
    // Without a render instance.
    std::unique_ptr<Matrix> m_matrix;
    TerrainGroup* m_terrainGroup = nullptr;
    uint32_t m_flags = 0;
    int32_t m_geometryIndex;
};

} // namespace vyk
