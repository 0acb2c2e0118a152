#include "game/world/platforms/PlatformMoveBehavior.h"

#include "game/messages/CollideableFlags.h"
#include "vykAnim/lookup/AnimTables.h"
#include "vykRender/renderdata/AnimationInst.h"
#include "vykScene/creature/Creature.h"
#include "vykScene/utility/AnimatedBehavior.h"
#include "vykScene/utility/UtilityBehaviors.h"
#include "vykScript/runtime/ScriptObject.h"
#include "vykSys/log/DebugLog.h"
#include "vykSys/math/Geometry.h"
#include "vykSys/math/Matrix.h"
#include "vykSys/text/Symbol.h"

namespace {

// Runs the event of the creature's platform script in its current state; nothing for a creature whose
// script is of another class or that has none.
void RaisePlatformEvent(Creature& creature, int32_t event)
{
    vyk::ScriptObject* script = creature.Script();
    if (!script || !RunsPlatformScript(creature))
        return;
    if (const vyk::ScriptMethod* method = script->GetMethod(script->CurrentState(), event))
        script->CallMethod(method, 0, nullptr, nullptr);
}

vyk::Matrix Placement(const vyk::Vec3& rotation, const vyk::Vec3& position)
{
    vyk::Matrix placement;
    vyk::ComposeTransform({1.0f, 1.0f, 1.0f}, rotation, position, &placement);
    return placement;
}

} // namespace

vyk::String PlatformMoveBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

void PlatformMoveBehavior::Init(const void* initData)
{
    Creature* creature = CreatureOf(*this);
    if (!creature) {
        Finish();
        return;
    }
    m_position = creature->Position();
    m_rotation = creature->Rotation();
    if (!initData) {
        DebugPrint("PlatformMoveBehavior::Init: platform '%s' was given no animation\n", creature->Name().CText());
        Finish();
        return;
    }
    const auto& record = *static_cast<const PlatformMoveInitData*>(initData);
    vyk::AnimationInst* animation = creature->GetAnimationInst();
    if (!animation) {
        DebugPrint("PlatformMoveBehavior::Init: platform '%s' has no animation to play '%s'\n",
                   creature->Name().CText(), record.animationName.CText());
        Finish();
        return;
    }
    // The request names a missing state itself.
    if (animation->RequestStateByName(vyk::Symbol::FromString(record.animationName), creature, 0) == 0)
        Finish();
}

bool PlatformMoveBehavior::HandleMsg(vyk::Msg& msg)
{
    // The question has no id, so it is told by its name; a moving platform answers it by handling it.
    if (msg.TypeId() < 0 && msg.Name() == IsPlatformMsg::ClassName())
        return true;
    return ZR2CreatureBehavior::HandleMsg(msg);
}

void PlatformMoveBehavior::HandleProcess(vyk::ProcessMsg& msg)
{
    Creature* creature = CreatureOf(*this);
    if (!creature || IsFinished())
        return;
    CheckDisplacement(*creature);
    Move(*creature, msg.dt);
}

void PlatformMoveBehavior::CheckDisplacement(Creature& creature)
{
    const bool displaced = (creature.Position() - m_position).Length() > kDisplacedDistance;
    const bool was = m_displaced;
    // Kept before the script runs, which may move the platform again or stop this behaviour.
    m_displaced = displaced;
    if (displaced && !was)
        RaisePlatformEvent(creature, kDisplacedEvent);
    else if (!displaced && was)
        RaisePlatformEvent(creature, kReplacedEvent);
}

void PlatformMoveBehavior::Move(Creature& creature, float dt)
{
    float step = dt;
    vyk::AnimMotion motion;
    const int32_t ended = creature.AdvanceAnimation(step, &motion);
    const vyk::Vec3 fromRotation = m_rotation;
    const vyk::Vec3 fromPosition = m_position;
    motion.Apply(&m_rotation, &m_position, nullptr);
    creature.SetPosRot(m_position, m_rotation);

    // The change carries anything placed relative to the old placement to the same place relative to
    // the new one: the old placement undone, then the new one.
    vyk::Matrix undo;
    Placement(fromRotation, fromPosition).Inverted(&undo);
    vyk::Matrix change;
    change.Multiply(Placement(m_rotation, m_position), undo);
    vyk::Vec3 scale;
    vyk::DecomposeTransform(change, &scale, &m_rotationChange, &m_translationChange);
    m_velocity = dt > 0.0f ? (m_position - fromPosition) * (1.0f / dt) : vyk::Vec3{};
    if (uint32_t(ended) & vyk::AnimatedBehavior::kClipEnded)
        Finish();
}

bool PlatformMoveBehavior::HandleGetPlatformMotion(GetPlatformMotionMsg& msg)
{
    msg.answerKind = 0;
    msg.rotationChange = m_rotationChange;
    msg.translationChange = m_translationChange;
    msg.velocity = m_velocity;
    return true;
}
