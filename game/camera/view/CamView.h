#pragma once

#include "vykRender/camera/Camera.h"
#include "vykScene/creature/WeakCreature.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>
#include <memory>

class CommonInput;
class GameCamera;
class RegionDBase;

namespace vyk {
class RenderDevice;
class Space;
class Viewport;
struct LastGoodPosition;
} // namespace vyk

// One picture of the world on the screen: a main camera and viewport that draw the common space, an
// orthographic overlay camera that draws this view's overlay space (the 2-D user interface) over it, and
// a culling camera of its own for development. Each frame the main camera takes its placement from a
// camera creature chosen by the view's mode:
//   0: the free-fly camera "flythrough_camera", which the debug keys steer;
//   1: none in a plain view (the mode falls back to 0); a GameCamView's game camera;
//   2: the free-fly camera, standing where it is;
//   3: kept while "Flythru Camera is not the culling camera" is on (the keys steer "debugfly_camera", which
//      places the culling camera); otherwise the mode falls back to 0.
class CamView {
public:
    // The lenses: the main and culling cameras', and the overlay camera's (orthographic).
    static constexpr float kFieldOfView = 1.0471976f;
    static constexpr float kAspect = 1.3333334f;
    static constexpr float kNear = 4.0f;
    static constexpr float kFar = 4000.0f;
    static constexpr float kOverlayFar = 1000.0f;
    // Where the free-fly cameras start.
    static constexpr float kFlyStart[3] = {-200.0f, -40.0f, 150.0f};
    static constexpr float kFlyStartPitch = 0.4712389f;
    // The lines of the "Show camera info" text, on the device's 640 by 480 grid.
    static constexpr int32_t kInfoX = 100;
    static constexpr int32_t kInfoY = 200;

    // With noDebugCameras the view has no free-fly cameras, no debug keys and no camera creature.
    // Otherwise it opens its own debug keys and makes the two free-fly cameras (when their class exists),
    // handing the first the keys. Each view takes the next overlay space of the common space manager.
    explicit CamView(bool noDebugCameras);
    // Schedules the free-fly cameras for deletion and closes the view.
    virtual ~CamView();

    CamView(const CamView&) = delete;
    CamView& operator=(const CamView&) = delete;

    // A GameCamView sets its mode again (the game camera may have come or gone); nothing in a plain view.
    virtual void ReapplyMode() {}
    // Places the main camera (and the culling camera) from the camera creatures and follows the camera
    // from region to region; then the game UI this view made takes the camera's view-projection and
    // updates its tree with dt.
    virtual void Update(float dt);
    // False for a negative mode, which changes nothing. A mode without a camera creature becomes 0. The
    // debug keys go to the free-fly camera the mode steers.
    virtual bool SetMode(int32_t mode);
    // Tells the three camera creatures to hide or show themselves.
    virtual void HideCameras(bool hidden);
    // The camera creature of the mode; null outside 0 to 3.
    virtual Creature* GetCameraCreature(int32_t mode);
    // The mode the debug keys ask for this frame, or -1.
    virtual int32_t PollModeKeys();

    // Draws the view: the world through the main camera, the debug overlays and the user interface; then
    // the game UI this view made, through the overlay camera, over them all.
    void Render(vyk::RenderDevice* device);
    void MarkClosed();

    // The game camera behind the view, or null; only a GameCamView has one.
    GameCamera* GetGameCamera() const;

    int32_t Mode() const { return m_mode; }
    bool IsClosed() const { return m_closed; }
    vyk::Camera* MainCamera() const { return m_mainCamera.Get(); }
    vyk::Camera* OverlayCamera() const { return m_overlayCamera.Get(); }
    vyk::Camera* CullCamera() const { return m_cullCamera.Get(); }
    vyk::Viewport* MainViewport() const { return m_mainViewport.get(); }
    vyk::Viewport* CullViewport() const { return m_cullViewport.get(); }
    vyk::Space* OverlaySpace() const { return m_overlaySpace; }
    Creature* CameraCreature() const { return m_cameraCreature; }
    Creature* FlythroughCreature() const { return m_flythroughCreature; }
    Creature* DebugflyCreature() const { return m_debugflyCreature; }
    CommonInput* DebugInput() const { return m_commonInput.get(); }
    RegionDBase* CurrentRegion() const { return m_currentRegion; }

    // The default view has no main camera: it draws only its overlay.
    void DropMainCamera();
    // Forgets the overlay spaces the views took; for a program (or test) that starts its views afresh.
    static void ResetOverlayCount();

    // What a view draws after the world, once per view and frame: the planner's debug drawing, which the
    // planner installs (null: nothing).
    using AfterWorldDraw = void (*)();
    static void SetAfterWorldDraw(AfterWorldDraw draw) { s_afterWorldDraw = draw; }

protected:
    static inline AfterWorldDraw s_afterWorldDraw = nullptr;

    // The camera creature of a GameCamView's mode 1.
    WeakCreature m_gameCameraCreature;

private:
    // The placement of a camera from a creature's position and Euler angles.
    static void PlaceFrom(vyk::Camera* camera, const Creature* creature);
    void TrackRegion();
    void UpdateGameUI(float dt);
    void DrawGameUI(vyk::RenderDevice* device);
    void DrawViewVolume(vyk::RenderDevice* device) const;

    vyk::RefCountPtr<vyk::Camera> m_mainCamera;
    vyk::RefCountPtr<vyk::Camera> m_overlayCamera;
    vyk::Space* m_space = nullptr;
    vyk::Space* m_overlaySpace = nullptr;
    vyk::Space* m_overlayList = nullptr;
    std::unique_ptr<vyk::Viewport> m_mainViewport;
    vyk::RefCountPtr<vyk::Camera> m_cullCamera;
    std::unique_ptr<vyk::Viewport> m_cullViewport;
    WeakCreature m_flythroughCreature;
    WeakCreature m_debugflyCreature;
    WeakCreature m_cameraCreature;
    bool m_closed = false;
    int32_t m_mode = 0;
    std::unique_ptr<CommonInput> m_commonInput;
    RegionDBase* m_currentRegion = nullptr;
    std::unique_ptr<vyk::LastGoodPosition> m_drawRecord;
};

// The game's view: mode 1 looks through the game camera's creature, or through the fixed "staticCam" at
// the world origin while there is no game camera. Making it makes the game's user interface for it.
class GameCamView : public CamView {
public:
    GameCamView();
    ~GameCamView() override;

    void ReapplyMode() override { SetMode(Mode()); }
    // Also switches the game's input groups: the player's in modes 1 and 2, the debug keys' otherwise.
    bool SetMode(int32_t mode) override;
    Creature* GetCameraCreature(int32_t mode) override;

    // Spawns the "GameCamera" creature; the view keeps its camera creature until the next SetMode.
    void SpawnGameCamera();
    // Schedules the game camera's creature for deletion; mode 1 goes back to "staticCam" at once.
    void DespawnGameCamera();

    Creature* GameCameraCreature() const { return m_gameCameraCreature; }
    Creature* StaticCamera() const { return m_staticCam; }

private:
    WeakCreature m_staticCam;
};
