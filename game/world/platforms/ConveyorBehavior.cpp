/*
 * Answers a platform motion request with the belt's velocity, read from the conveyor's script at
 * each request and turned into world space.
 */
#include "game/world/platforms/ConveyorBehavior.h"

#include "game/script/binding/ScriptEvents.h"
#include "vykScene/creature/Creature.h"
#include "vykSys/math/Quat.h"

namespace {

// The answer kind that adds the changes to the rider's transform.
constexpr int32_t kAddedChanges = 1;

} // namespace

vyk::String ConveyorBehavior::Name()
{
    return vyk::String::FromText(kBehaviorName);
}

vyk::Vec3 ConveyorBehavior::BeltVelocity() const
{
    const auto* conveyor = static_cast<const Creature*>(GetCreature());
    const vyk::ScriptObject* script = conveyor ? conveyor->Script() : nullptr;
    // The class is checked before any member is looked up; a belt that is not moving yields zero.
    if (!script || !scriptbind::IsOfClass(*script, kScriptClass) || !scriptbind::BoolMember(*script, kMovingMember))
        return {};
    const uint8_t* slot = scriptbind::MemberSlot(*script, kVelocityMember);
    const vyk::Vec3* own = slot ? vyk::LoadScriptPointer<vyk::Vec3>(slot) : nullptr;
    if (!own)
        return {};
    // The script's velocity is in the conveyor's own frame: on a conveyor turned 90 degrees about
    // z, (2, 0, 0) becomes (0, 2, 0).
    vyk::Quat turn;
    turn.SetEuler(conveyor->Rotation());
    vyk::Vec3 world;
    turn.Rotate(&world, *own);
    return world;
}

bool ConveyorBehavior::HandleGetPlatformMotion(GetPlatformMotionMsg& msg)
{
    const vyk::Vec3 velocity = BeltVelocity();
    msg.answerKind = kAddedChanges;
    msg.rotationChange = {};
    // The change covers this step alone: a speed of 2 over a dt of 0.5 moves the rider by 1.
    msg.translationChange = velocity * msg.dt;
    msg.velocity = velocity;
    return true;
}
