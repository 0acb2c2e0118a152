#include "game/camera/flythrough/FlythroughCameraBehavior.h"

#include "game/camera/GameCamera.h"
#include "game/camera/exported/ExportedCamera.h"
#include "game/camera/flythrough/CameraMsgs.h"
#include "vykApp/frame/GameSpecificBase.h"
#include "vykInput/channels/ChannelSource.h"
#include "vykScene/behavior/BehaviorManager.h"
#include "vykScene/creature/CreatureTick.h"
#include "vykScene/message/CommonMsgs.h"
#include "vykSys/debug/CommonDebugFlags.h"
#include "vykSys/math/Matrix.h"

#include <algorithm>
#include <numbers>

namespace {

float DeadZone(float v)
{
    using B = FlythroughCameraBehavior;
    if (v > B::kDeadZone)
        return (v - B::kDeadZone) * B::kDeadZoneScale;
    if (v < -B::kDeadZone)
        return (v + B::kDeadZone) * B::kDeadZoneScale;
    return 0.0f;
}

// The damped change of a velocity: a constant deceleration along it, which never takes it past zero.
vyk::Vec3 Damping(const vyk::Vec3& velocity, float deceleration, float dt)
{
    const float speed = velocity.Length();
    if (deceleration * dt > speed)
        return velocity * (-1.0f / dt);
    return velocity.Normalized() * -deceleration;
}

} // namespace

vyk::Behavior* CreateFlythroughCamera()
{
    return new (vyk::AllocKind::Behaviors) FlythroughCameraBehavior;
}

bool FlythroughCameraBehavior::HandleMsg(vyk::Msg& msg)
{
    if (dynamic_cast<vyk::ProcessMsg*>(&msg) && !dynamic_cast<vyk::EndOfTickProcessMsg*>(&msg))
        return true;
    const vyk::String name = msg.Name();
    if (name == SetCameraInputMsg::ClassName())
        return OnSetCameraInput(msg);
    if (name == SetCameraPosMsg::ClassName())
        return OnSetCameraPos(msg);
    if (name == HideCameraMsg::ClassName()) {
        if (Creature* creature = Own())
            creature->SetHidden(static_cast<HideCameraMsg&>(msg).hidden != 0);
        return true;
    }
    return vyk::CreatureBehavior::HandleMsg(msg);
}

bool FlythroughCameraBehavior::OnSetCameraInput(vyk::Msg& msg)
{
    m_input = static_cast<SetCameraInputMsg&>(msg).input;
    return true;
}

bool FlythroughCameraBehavior::OnSetCameraPos(vyk::Msg& msg)
{
    const auto& place = static_cast<SetCameraPosMsg&>(msg);
    if (Creature* creature = Own())
        creature->SetPosRot(place.position, place.rotation);
    return true;
}

bool FlythroughCameraBehavior::IsChannelDown(int32_t channel)
{
    auto down = [&](int32_t c) { return m_input && (m_input->Digital(c) & vyk::DigitalDown) != 0; };
    switch (channel) {
    case 28:
    case 29:
    case 34:
    case 35:
        return down(channel) || down(channel + 2);
    default:
        return down(channel);
    }
}

void FlythroughCameraBehavior::Init(const void*)
{
    Creature* creature = Own();
    if (!creature)
        return;
    if (vyk::CreatureTick* tick = vyk::CreatureTick::Instance())
        tick->SubscribeCreatureToMsg(vyk::CreatureTick::EndOfTickProcessMsgName(), creature);
    m_input = nullptr;
    m_velocity.Zero();
    m_angularVelocity.Zero();
    creature->SetFlags(Creature::kUpdateRateAlways | Creature::kUpdateRateOption);
    const bool shown = DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DrawHelperCreatures) &&
                       !DebugFlags::IsSet(kDebugCommon, CommonDebugFlag::DontDrawCameras);
    creature->SetHidden(!shown);
}

void FlythroughCameraBehavior::HandleEndOfTickProcess(vyk::EndOfTickProcessMsg& msg)
{
    Step(msg.dt);
}

void FlythroughCameraBehavior::Step(float dt)
{
    Creature* creature = Own();
    // The damping divides by dt: a step without time moves nothing.
    if (!m_input || !creature || !(dt > 0.0f))
        return;

    if ((m_input->Digital(38) & vyk::DigitalPressed) != 0) {
        vyk::Vec3 position;
        vyk::Vec3 rotation;
        GameSpecificBase* hook = GameSpecificBase::Instance();
        if (hook && hook->GetCameraFocus(position, rotation))
            creature->SetPosRot(position, rotation);
    }

    float turn = 0.0f;
    float pitch = 0.0f;
    const bool turnDown = IsChannelDown(24) || IsChannelDown(25);
    if (IsChannelDown(24))
        turn = -1.0f;
    else if (IsChannelDown(25))
        turn = 1.0f;
    if (IsChannelDown(27))
        pitch = -1.0f;
    else if (IsChannelDown(26))
        pitch = 1.0f;
    else if (!turnDown) {
        turn = DeadZone(m_input->Analog(4));
        pitch = DeadZone(m_input->Analog(5));
    }

    const vyk::Vec3 input{0.0f, -kTurnAcceleration * pitch, -kTurnAcceleration * turn};
    m_angularVelocity += (Damping(m_angularVelocity, kTurnDamping, dt) + input) * dt;
    m_angularVelocity.z = std::clamp(m_angularVelocity.z, -kHeadingRateLimit, kHeadingRateLimit);
    m_angularVelocity.y = std::clamp(m_angularVelocity.y, -kPitchRateLimit, kPitchRateLimit);
    vyk::Vec3 rotation = creature->Rotation() + m_angularVelocity * dt;
    rotation.y = std::clamp(rotation.y, -kPitchLimit, kPitchLimit);
    rotation.x = 0.0f;

    const bool boost = IsChannelDown(39);
    const float thrust = boost ? kThrust * kBoost : kThrust;
    vyk::Vec3 local;
    if (IsChannelDown(34))
        local.x = thrust;
    else if (IsChannelDown(35))
        local.x = -thrust;
    if (IsChannelDown(28))
        local.y = thrust;
    else if (IsChannelDown(29))
        local.y = -thrust;
    if (IsChannelDown(32))
        local.z = thrust;
    else if (IsChannelDown(33))
        local.z = -thrust;
    local.RotateY(rotation.y);
    local.RotateZ(rotation.z);

    m_velocity += (Damping(m_velocity, kDrag * thrust, dt) + local) * dt;
    const float top = boost ? kTopSpeed * kBoost : kTopSpeed;
    const float speed = m_velocity.Length();
    if (speed > top)
        m_velocity *= top / speed;
    creature->SetPosRot(creature->Position() + m_velocity * dt, rotation);
}

CameraMark::CameraMark(const vyk::Matrix& transform, vyk::Model* model, const vyk::String& name)
    : Creature([&] {
          CreatureCreateInfo info;
          info.model = model;
          info.name = &name;
          return info;
      }())
{
    SetTransform(transform);
}

void RegisterCameraBehaviors()
{
    if (vyk::BehaviorManager* behaviors = vyk::BehaviorManager::Instance()) {
        behaviors->Register(GameCamera::kBehaviorName, CreateGameCamera);
        behaviors->Register(FlythroughCameraBehavior::kBehaviorName, CreateFlythroughCamera);
        behaviors->Register(ExportedCamera::kBehaviorName, CreateExportedCamera);
    }
}
