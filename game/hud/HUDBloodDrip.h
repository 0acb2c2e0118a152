#pragma once

#include "vykApp/frame/GameSpecificBase.h"
#include "vykSys/containers/GenericEntity.h"
#include "vykSys/containers/GenericNotifier.h"
#include "vykSys/containers/RefCountPtr.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/time/Runnable.h"

#include <cstdint>
#include <memory>

namespace vyk {
class CellGroup;
class CellMarker;
class Sound;
} // namespace vyk

class Component;
class HUDBloodDrip;
class HUDBloodDrop;
class RigidModelComponent;

// One state of the drip's machine. The trigger is the player being hurt; the update runs each frame.
class HUDBloodDripState : public vyk::GenericState<HUDBloodDrip> {
public:
    using GenericState::GenericState;
    virtual void Trigger() {}
    virtual void Update(float /*dt*/) {}
};

// Nothing swells; a trigger starts a swelling.
class IdleHUDBloodDripState : public HUDBloodDripState {
public:
    using HUDBloodDripState::HUDBloodDripState;
    void Trigger() override;
};

// The drop swells through the drip texture's frames at 10 a second and lets a drop fall at its fourth
// frame; a trigger starts it again. Made on entry, it deletes itself on exit.
class SwellingHUDBloodDripState : public HUDBloodDripState {
public:
    static constexpr float kFramesPerSecond = 10.0f;
    // The frame step whose frame lets the drop fall.
    static constexpr int32_t kDropStep = 3;

    // The drip's model gets its own copy of the swelling texture's material layer.
    explicit SwellingHUDBloodDripState(HUDBloodDrip* drip);
    void Enter() override;
    void Exit() override;
    void Trigger() override;
    void Update(float dt) override;

    float Time() const { return m_time; }
    bool Dropped() const { return m_dropped; }

private:
    float m_time = 0.0f;
    bool m_dropped = false;
};

// A pause of a second after a swelling before the drip rests; triggers are ignored. Deletes itself on exit.
class WaitingHUDBloodDripState : public HUDBloodDripState {
public:
    static constexpr float kSeconds = 1.0f;

    using HUDBloodDripState::HUDBloodDripState;
    void Enter() override;
    void Exit() override;
    void Update(float dt) override;

private:
    float m_time = 0.0f;
};

// Told of each drop that falls from the drip.
class HUDBloodDripListener {
public:
    virtual ~HUDBloodDripListener() = default;
    virtual void DropSpawned(HUDBloodDrip* drip, HUDBloodDrop* drop) = 0;
};

// The drop of blood that swells at the health vial's spout when the player is hurt, and lets a drop fall
// with a dripping sound. It runs in the vial's runnables while attached; its drops fall in the HUD's drop
// layer. A level change sends it back to rest.
class HUDBloodDrip : public vyk::Runnable,
                     public vyk::GenericEntity<HUDBloodDripState>,
                     public vyk::GenericNotifier<HUDBloodDripListener>,
                     public GameSpecificListener {
public:
    static constexpr const char* kDripMarker = "ui_hud_blood_drip";
    static constexpr const char* kDropMarker = "ui_hud_blood_drop";
    static constexpr const char* kDripSound = "sfx/ScriptedSND/General/GN_drip";
    // The texture that shows the swelling: key 0, layer 0.
    static constexpr int32_t kTextureKey = 0;
    static constexpr int32_t kTextureLayer = 0;

    // The drip's model and the drop's marker from the group (either missing: nothing built for it).
    explicit HUDBloodDrip(const vyk::CellGroup* group);
    ~HUDBloodDrip() override;

    // Follows the vial: runs in its runnables, draws as its child, rests, and hears of level changes.
    void AttachTo(Component* vial);
    void Detach();
    // The player was hurt: the current state decides.
    void Trigger();
    // One frame: follow the vial, enter a pending state, update the current one. The argument points at
    // the frame time.
    void Run(uintptr_t argument) override;
    void OnLevelChange() override;

    // The drip's texture frame, committed; nothing without a model.
    void ShowFrame(int32_t frame);
    // The number of frames of the swelling texture, read from the model when it is built.
    int32_t FrameCount() const { return m_frameCount; }
    void SetFrameCount(int32_t count) { m_frameCount = count; }
    // Lets a drop fall from the vial into the HUD's drop layer, with the sound; the listeners hear of it.
    void SpawnDrop();
    // Gives the drip's model its own copy of the swelling texture's layer.
    void OverrideTexture();

    IdleHUDBloodDripState* IdleState() const { return m_idle.get(); }
    Component* Vial() const { return m_vial; }
    RigidModelComponent* DripComponent() const { return m_drip.get(); }
    int32_t ShownFrame() const { return m_shownFrame; }

private:
    Component* m_vial = nullptr;
    std::unique_ptr<RigidModelComponent> m_drip;
    vyk::RefCountPtr<vyk::CellMarker> m_dropMarker;
    vyk::RefCountPtr<vyk::Sound> m_sound;
    std::unique_ptr<IdleHUDBloodDripState> m_idle;
    int32_t m_frameCount = 0;
    int32_t m_shownFrame = 0;
};

// A drop of blood falling down the screen: faster and faster (500 units a second more each second, at
// most 1000), for three seconds; then it leaves its layer and deletes itself, as it does on a level
// change and when its layer goes.
class HUDBloodDrop : public vyk::Runnable, public GameSpecificListener {
public:
    static constexpr float kLifetime = 3.0f;
    static constexpr float kAcceleration = 500.0f;
    static constexpr float kMaxSpeed = 1000.0f;

    // The drop's model at the marker (none without one).
    explicit HUDBloodDrop(const vyk::CellMarker* marker);
    ~HUDBloodDrop() override;
    HUDBloodDrop(const HUDBloodDrop&) = delete;
    HUDBloodDrop& operator=(const HUDBloodDrop&) = delete;

    // Starts falling from the transform in the layer: its runnable and child; the hook's listener.
    void Fall(Component* layer, const vyk::Matrix& from);
    void Run(uintptr_t argument) override;
    void OnLevelChange() override { End(); }
    // Leaves the layer and the hook and deletes itself.
    void End();

    // Ends every drop falling in the layer; the HUD calls it before its drop layer goes.
    static void EndAllIn(const Component* layer);
    static int32_t LiveCount();

    RigidModelComponent* DropComponent() const { return m_drop.get(); }
    float Age() const { return m_age; }

private:
    std::unique_ptr<RigidModelComponent> m_drop;
    Component* m_layer = nullptr;
    float m_age = 0.0f;
};
