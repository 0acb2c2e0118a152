#pragma once

#include "vykScene/behavior/CreatureBehavior.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/Vec3.h"

namespace vyk {
class ChannelSource;
class Matrix;
class Model;
} // namespace vyk

// The free-fly debug camera: the top-level behaviour "flythrough_camera" of a camera creature that a
// developer steers through the level with an input source, with damped turning and damped thrust. The
// camera's position and orientation are its creature's (rotation: roll, pitch, heading). Without a source
// it stands still.
//
// Channels of the source: 4 and 5 analog turn and pitch; 24/25 turn, 26/27 pitch; 28 or 30 / 29 or 31
// thrust along local +y / -y; 32/33 along +z / -z; 34 or 36 / 35 or 37 along +x / -x; 38 pressed jumps
// to the game's camera focus; 39 held gives ten times the thrust and the top speed.
class FlythroughCameraBehavior : public vyk::CreatureBehavior {
public:
    static constexpr const char* kBehaviorName = "flythrough_camera";
    static constexpr float kDeadZone = 0.3f;
    static constexpr float kDeadZoneScale = 1.4285715f;
    static constexpr float kTurnAcceleration = 30.0f;
    static constexpr float kTurnDamping = 15.0f;
    static constexpr float kHeadingRateLimit = 4.0f;
    static constexpr float kPitchRateLimit = 2.0f;
    static constexpr float kPitchLimit = 1.5393804f;
    static constexpr float kThrust = 3200.0f;
    static constexpr float kDrag = 0.5f;
    static constexpr float kTopSpeed = 800.0f;
    static constexpr float kBoost = 10.0f;

    bool HandleMsg(vyk::Msg& msg) override;
    vyk::String Name() override { return vyk::String::FromText(kBehaviorName); }
    // Subscribes the creature to the end-of-tick message, clears the motion, marks the creature as a
    // camera and hides it unless helper creatures and cameras are drawn.
    void Init(const void* initData) override;
    // The frame's step.
    void HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg) override;

    virtual bool OnSetCameraInput(vyk::Msg& msg);
    virtual bool OnSetCameraPos(vyk::Msg& msg);
    // Down this frame; 28, 29, 34 and 35 also through their second channels.
    virtual bool IsChannelDown(int32_t channel);

    // One step of dt seconds; nothing without a source, or for a dt that is not positive.
    void Step(float dt);

    vyk::ChannelSource* GetInput() const { return m_input; }
    const vyk::Vec3& Velocity() const { return m_velocity; }
    const vyk::Vec3& AngularVelocity() const { return m_angularVelocity; }
    void SetVelocity(const vyk::Vec3& velocity) { m_velocity = velocity; }
    void SetAngularVelocity(const vyk::Vec3& velocity) { m_angularVelocity = velocity; }

private:
    Creature* Own() const { return static_cast<Creature*>(GetCreature()); }

    vyk::ChannelSource* m_input = nullptr;
    vyk::Vec3 m_velocity;
    vyk::Vec3 m_angularVelocity;
};

// The creator of the behaviour "flythrough_camera".
vyk::Behavior* CreateFlythroughCamera();

// A plain creature standing where a camera is: an exported camera's shot keeps one at its camera.
class CameraMark : public Creature {
public:
    CameraMark(const vyk::Matrix& transform, vyk::Model* model, const vyk::String& name);
};

// Registers the camera creatures' behaviours, "GameCamera", "flythrough_camera" and "ExportedCamera", with
// the behaviour manager; before the engine's own names, which would otherwise take them without a creator.
void RegisterCameraBehaviors();
