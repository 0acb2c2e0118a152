#pragma once

#include "vykSys/containers/Array.h"
#include "vykSys/memory/Service.h"

#include <cstdint>
#include <memory>

class CamView;
class GameCamView;

namespace vyk {
class RenderDevice;
}

// The one owner of the camera views: a default view that draws only the user interface, and the views
// the game adds (one GameCamView per level). It lays their viewports out on the screen, updates them
// each frame after the creatures moved, draws them, and passes the debug mode keys and the two camera
// debug switches on to them. The game makes it after the common space manager.
class CamViewManager : public vyk::Service<CamViewManager, vyk::AllocKind::Camera, "CamViewManager"> {
public:
    ~CamViewManager();

    // Appends the view (null: nothing) and lays the views out again. The manager owns it.
    void AddView(CamView* view);
    // Deletes the closed views, from the last to the first, but never the last one left; then every view
    // sets its mode again and the views are laid out again.
    void RemoveClosedViews();
    // 1 or 2 views are stacked at full width; more fill a grid of ceil(sqrt(n)) cells a side, row by row.
    void Relayout();

    // The frame's placement of every view (not the default view), whose camera positions then go to the
    // creature scheduler (the views' distances from creatures that it, shadows and the AI measure). The
    // first update after creation reads "Flythru Camera is not the culling camera".
    void Update(float dt);
    // Draws every view, then the default view; then makes the last view's viewport current again.
    void Render(vyk::RenderDevice* device);
    // Each view's mode from its debug keys.
    void PollModeKeys();
    void HideCameras(bool hidden);
    // Off clears the device's culling viewport.
    void SetSeparateCulling(bool on);
    bool SeparateCulling() const { return m_separateCulling; }

    int32_t Count() const { return m_views.Count(); }
    CamView* View(int32_t index) const { return m_views[index]; }
    CamView* DefaultView() const { return m_defaultView.get(); }

    // The change functions of the debug flags "Flythru Camera is not the culling camera" and "Don't draw
    // cameras".
    static void OnSeparateCullingFlag(int32_t value, uint32_t flag);
    static void OnHideCamerasFlag(int32_t value, uint32_t flag);

private:
    friend Service;
    CamViewManager();
    // Hands the creature scheduler the positions of the open views' main cameras.
    void PublishViewPositions();

    vyk::Array<CamView*> m_views{vyk::AllocKind::Camera};
    bool m_separateCulling = false;
    bool m_cullingFlagPending = true;
    std::unique_ptr<CamView> m_defaultView;
};

// The manager's only view when it holds exactly one game view; null otherwise (and without a manager).
GameCamView* GetSingleCamView();
