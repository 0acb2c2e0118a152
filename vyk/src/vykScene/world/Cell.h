#pragma once

#include "vykRender/device/FogSettings.h"
#include "vykRender/placement/PlacementWorld.h"
#include "vykScene/world/LightSet.h"
#include "vykSys/containers/Array.h"
#include "vykSys/containers/List.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Box.h"
#include "vykSys/math/Vec4.h"
#include "vykSys/text/Symbol.h"

#include <cstdint>
#include <memory>

namespace vyk {

class CellManager;
class CellPortal;
class Drawable;
class RenderItem;
class RigidRenderModel;
class Terrain;
class TerrainGroup;

// One closed region of the level: its portals out, the terrains in it, the drawables that stand in it
// now, the lights that reach it and its own fog, background and far clip. A cell belongs to the group
// that holds it and, while registered, to the cell manager's registry by name. Each drawable in the cell
// lists the cell back; a destroyed cell leaves its drawables' lists and unlinks the portals that lead to
// it. Counted: its group's array holds it.
class Cell : public TaggedRefCount<AllocKind::Cell>, public PlacementCell {
public:
    // The far clip of a cell whose attributes switch the far clip on without giving a distance.
    static constexpr float kDefaultClipFar = 3333.3333f;
    // The draw flags and level of detail of the debug model's frame render context.
    static constexpr uint32_t kDebugModelDrawFlags = 0x0FFFFFFF;

    explicit Cell(const Symbol& name);
    ~Cell() override;
    Cell(const Cell&) = delete;
    Cell& operator=(const Cell&) = delete;

    // Draws the cell for the view: the lights' debug shapes while "Draw Lights" is on, the drawables,
    // then the terrains in one device call, whose time and count go to the frame's render counters.
    void Draw(int32_t viewStamp);
    // Clears the drawn flag and every portal's seen flag.
    void ResetDrawn();

    void GetAmbient(float out[4]) const override;
    // Only drawables call these, as they move between cells.
    void AddDrawable(Drawable* drawable) override { m_drawables.PushBack(drawable); }
    void RemoveDrawable(Drawable* drawable) override;
    const List<Drawable*>& GetDrawables() const { return m_drawables; }

    // Not checked: index in 0..count-1.
    int32_t GetPortalCount() const { return m_portals.Count(); }
    CellPortal* GetPortal(int32_t index) const { return m_portals[index].Get(); }
    // The first portal of that name, or null; the cell's portals without names say so.
    CellPortal* GetPortalByName(const Symbol& name) const;
    // The first portal toward the cell of that name, or null.
    CellPortal* GetPortalToCell(const Symbol& cellName) const;
    // Appends the portal, counted, and makes the cell its owner; a registered cell files it with the manager.
    void AddPortal(CellPortal* portal);

    // The first terrain of that name, or null.
    Terrain* FindTerrain(const Symbol& name) const;
    // Appends to out every terrain whose instance box overlaps the box and whose presence in the filter
    // (sorted by pointer) equals include.
    void CollectTerrainsInVolume(const Box& box, Array<Terrain*>& out, const Array<Terrain*>& filter,
                                 bool include) const;
    int32_t GetTerrainCount() const { return m_terrains.Count(); }
    Terrain* GetTerrain(int32_t index) const { return m_terrains[index].Get(); }
    void AddTerrain(Terrain* terrain);
    // The render items of the cell's terrains, drawn in one call; set once by the builder.
    void SetTerrainDrawables(RenderItem* const* items, int32_t count);
    int32_t GetTerrainDrawableCount() const { return m_terrainDrawables.Count(); }
    const Array<TerrainGroup*>& GetTerrainGroups() const { return m_terrainGroups; }
    void AddTerrainGroup(TerrainGroup* group) { m_terrainGroups.Add(group); }

    LightSet& GetLightSet() { return m_lightSet; }
    const OptionalBox& GetBounds() const { return m_bounds; }
    void SetBounds(const Box& box);
    const Symbol& GetName() const { return m_name; }
    CellManager* GetManager() const { return m_manager; }

    // The environment, as the builder, the environment blend and the level keeper set it.
    bool HasFog() const { return m_fogPresent; }
    void SetHasFog(bool present) { m_fogPresent = present; }
    const FogSettings& GetFogRecord() const { return m_fog; }
    void SetFogRecord(const FogSettings& fog) { m_fog = fog; }
    bool GetBackgroundEnable() const { return m_backgroundEnable; }
    void SetBackgroundEnable(bool enable) { m_backgroundEnable = enable; }
    const Vec4& GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const Vec4& color) { m_backgroundColor = color; }
    bool GetClipEnable() const { return m_clipEnable; }
    void SetClipEnable(bool enable) { m_clipEnable = enable; }
    float GetClipFar() const { return m_clipFar; }
    void SetClipFar(float distance) { m_clipFar = distance; }

    // Set by the portal walk while the cell is on its path.
    bool IsOnWalk() const { return m_onWalk; }
    void SetOnWalk(bool onWalk) { m_onWalk = onWalk; }
    bool IsDrawn() const { return m_drawn; }
    bool IsDrawing() const { return m_drawing; }

    // Files the cell with the manager by name, which links its portals.
    void Register(CellManager* manager);

    // The render object of the cell's outline geometry, drawn while "Draw cells" is on; taken over, and
    // destroyed with the cell. Null removes it.
    void SetDebugModel(std::unique_ptr<RigidRenderModel> model);
    // Draws the debug model when its sphere is in view.
    void DrawDebugModel();

private:
    Array<RenderItem*> m_terrainDrawables{AllocKind::Cell};
    CellManager* m_manager = nullptr;
    bool m_onWalk = false;
    bool m_drawn = false;
    List<Drawable*> m_drawables;
    LightSet m_lightSet;
    bool m_fogPresent = false;
    FogSettings m_fog;
    bool m_backgroundEnable = false;
    Vec4 m_backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_clipEnable = false;
    float m_clipFar = 0.0f;
    Array<RefCountPtr<CellPortal>> m_portals{AllocKind::Cell};
    Array<RefCountPtr<Terrain>> m_terrains{AllocKind::Cell};
    Array<TerrainGroup*> m_terrainGroups{AllocKind::Cell};
    OptionalBox m_bounds;
    Symbol m_name;
    std::unique_ptr<RigidRenderModel> m_debugModel;
    bool m_drawing = false;
};

} // namespace vyk
